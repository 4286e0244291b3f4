// The web page's figures, measured in headless Chromium (not a test: it
// prints numbers and asserts nothing):
//   - the bytes of a first visit, as served and gzipped;
//   - the time from Start to the first picture on the canvas (less
//     wavemesh's own 3 s pause);
//   - each run's length against its ideal;
//   - the main thread's busy time over each run;
//   - Lighthouse's scores in its mobile mode (goals: performance 0.95,
//     accessibility, best practices and SEO 1).
//
//   node measure.mjs SITE_DIR [SCREENSHOT.png]
//
// With SCREENSHOT, saves a picture of the whole page at the end of a
// bobtrail run (the README's).
import { gzipSync } from 'node:zlib';
import { launchChromium } from './chromium.mjs';
import { lighthouseScores } from './lighthouse.mjs';
import { serve } from './serve.mjs';

const [siteDir, screenshot] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node measure.mjs SITE_DIR [SCREENSHOT.png]');
  process.exit(2);
}

// Ideal lengths: wavemesh's 3 s pause and 301 refreshes at 70.086 Hz;
// bobtrail's 5000 waits of 3 ms (its drawing takes no emulated time).
const ideal = { wavemesh: 3 + 301 / (25_175_000 / (800 * 449)), bobtrail: 15.0 };
const pause = { wavemesh: 3000, bobtrail: 0 };

// Times, in the page's own clock, of the Start click, the first picture
// put on the canvas, and the end of the run.
function instrument() {
  window.vgademosTimes = { start: null, firstPicture: null, ended: null, putMs: 0, puts: 0 };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const t = performance.now();
    if (window.vgademosTimes.start !== null && window.vgademosTimes.firstPicture === null) {
      window.vgademosTimes.firstPicture = t;
    }
    const result = put.apply(this, args);
    window.vgademosTimes.putMs += performance.now() - t;
    ++window.vgademosTimes.puts;
    return result;
  };
  document.addEventListener('click', (event) => {
    if (event.target.id === 'start') window.vgademosTimes.start = performance.now();
  }, true);
}

// True once the run has ended, noting when (checked on every change of
// the page, so the time is exact).
function runEnded() {
  if (document.body.dataset.state !== 'ended') return false;
  if (window.vgademosTimes.ended === null) window.vgademosTimes.ended = performance.now();
  return true;
}

const { server, url } = await serve(siteDir);
const chromium = await launchChromium();
const rows = [];
try {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 1000, height: 1000, deviceScaleFactor: 1 });
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await page.evaluateOnNewDocument(instrument);

  // A first visit: every file the page loads, gzipped as a server would.
  const files = [];
  page.on('response', async (response) => {
    if (response.request().method() !== 'GET') return;
    const body = await response.buffer();
    files.push({ name: response.url().replace(url, ''), raw: body.length, gzip: gzipSync(body, { level: 9 }).length });
  });
  await page.goto(`${url}/index.html`, { waitUntil: 'networkidle0' });
  await page.waitForFunction(() => document.body.dataset.state === 'idle');
  let raw = 0;
  let gzip = 0;
  for (const f of files) {
    console.log(`file ${f.name.padEnd(22)} ${String(f.raw).padStart(8)} B  gzipped ${String(f.gzip).padStart(7)} B`);
    raw += f.raw;
    gzip += f.gzip;
  }
  console.log(`first visit: ${files.length} files, ${raw} B, gzipped ${gzip} B (${(gzip / 1024).toFixed(1)} KiB)`);

  for (const name of ['wavemesh', 'bobtrail']) {
    await page.click(`input[value="${name}"]`);
    await page.evaluate(() => {
      window.vgademosTimes = { start: null, firstPicture: null, ended: null, putMs: 0, puts: 0 };
    });
    const before = await page.metrics();
    await page.click('#start');
    await page.waitForFunction(runEnded, { timeout: 60_000, polling: 'mutation' });
    const after = await page.metrics();
    const times = await page.evaluate(() => window.vgademosTimes);
    const status = await page.evaluate(() => document.body.dataset.status);
    const wall = (times.ended - times.start) / 1000;
    const busy = after.TaskDuration - before.TaskDuration;
    const row = {
      name,
      status,
      firstPictureMs: times.firstPicture - times.start - pause[name],
      wall,
      ideal: ideal[name],
      offPercent: ((wall - ideal[name]) / ideal[name]) * 100,
      busy,
      busyPercent: (busy / wall) * 100,
    };
    rows.push(row);
    console.log(`${name}: status ${row.status}; first picture ${row.firstPictureMs.toFixed(1)} ms after Start` +
      `${pause[name] ? ` less the ${pause[name]} ms pause` : ''}; run ${wall.toFixed(3)} s against ${row.ideal.toFixed(3)} s` +
      ` (${row.offPercent >= 0 ? '+' : ''}${row.offPercent.toFixed(2)} %); main thread busy ${busy.toFixed(2)} s` +
      ` (${row.busyPercent.toFixed(1)} %), of which ${times.puts} putImageData calls ${(times.putMs / 1000).toFixed(2)} s`);
  }
  const { scores, failing } = await lighthouseScores(chromium.browser, `${url}/index.html`);
  console.log(`lighthouse (mobile): ${Object.entries(scores).map(([k, v]) => `${k} ${v}`).join(', ')}`);
  if (failing.length) console.log(`lighthouse audits below full marks: ${failing.join(', ')}`);
  if (screenshot) {
    await page.screenshot({ path: screenshot });
    console.log(`the page: ${screenshot}`);
  }
} finally {
  await chromium.close();
  server.kill();
}
