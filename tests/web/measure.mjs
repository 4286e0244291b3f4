// The web page's figures, measured in headless Chromium (not a test: it
// prints numbers and asserts nothing):
//   - the bytes of a first visit, as served and gzipped;
//   - the time from Start to the first picture on the canvas (less
//     wavemesh's own 3 s pause);
//   - each run's length against its ideal;
//   - the main thread's busy time over each run;
//   each with the machine in its worker, then on the page's thread;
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
const poster = { wavemesh: 5, bobtrail: 9 };  // the moments the page's posters show, in s

// Times of the Start click, the first picture put on the canvas, and the
// end of the run, in ms since the epoch (performance.timeOrigin + now()),
// so that the page's clock and its worker's compare. The pictures are put
// on the page's thread or in the worker (OffscreenCanvas): both counted.
function instrument() {
  const now = () => performance.timeOrigin + performance.now();
  self.vgademosTimes = { start: null, firstPicture: null, ended: null, putMs: 0, puts: 0 };
  for (const context of [self.CanvasRenderingContext2D, self.OffscreenCanvasRenderingContext2D]) {
    if (!context) continue;
    const put = context.prototype.putImageData;
    context.prototype.putImageData = function (...args) {
      const t = now();
      if (self.vgademosTimes.start !== null && self.vgademosTimes.firstPicture === null &&
        (self.document || self.vgademosTimes.start > 0)) {
        self.vgademosTimes.firstPicture = t;
      }
      const result = put.apply(this, args);
      self.vgademosTimes.putMs += now() - t;
      ++self.vgademosTimes.puts;
      return result;
    };
  }
  // In the worker, the new run's pictures are those after its run message
  // (the run it replaces may put its last picture while it stops).
  if (!self.document && self.onmessage) {
    const handle = self.onmessage;
    self.onmessage = (event) => {
      if (event.data.type === 'run' && self.vgademosTimes.start !== null) self.vgademosTimes.start = now();
      return handle(event);
    };
  }
  if (self.document) {
    document.addEventListener('click', (event) => {
      if (event.target.id === 'start') self.vgademosTimes.start = now();
    }, true);
  }
}

// True once the run has ended, noting when (checked on every change of
// the page, so the time is exact).
function runEnded() {
  if (document.body.dataset.state !== 'ended') return false;
  if (window.vgademosTimes.ended === null) window.vgademosTimes.ended = performance.timeOrigin + performance.now();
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
  const workers = new Set();
  page.on('workercreated', (worker) => {
    workers.add(worker);
    worker.evaluate(instrument).catch(() => {});
  });
  page.on('workerdestroyed', (worker) => workers.delete(worker));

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

  // The machine in its worker (the page's default), then on the page's own
  // thread (?worker=0, the path of browsers without OffscreenCanvas).
  for (const [query, index] of [['', 0], ['?worker=0', 1]]) for (const name of ['wavemesh', 'bobtrail']) {
    if (index > 0 && name === 'wavemesh') {
      await page.goto(`${url}/index.html${query}`, { waitUntil: 'networkidle0' });
      await page.waitForFunction(() => document.body.dataset.state === 'idle');
    }
    await page.click(`input[value="${name}"]`);
    // Its poster shown first, and put on the canvas (by a worker, a frame
    // or so after the page knows of it).
    await page.waitForFunction((at) => window.vgademos.position() === at &&
      !document.getElementById('save').disabled, {}, poster[name]);
    await new Promise((r) => setTimeout(r, 300));
    // The worker's first picture counts from a moment just before Start.
    const arm = (armed) => {
      self.vgademosTimes = { start: armed, firstPicture: null, ended: null, putMs: 0, puts: 0 };
    };
    await page.evaluate(arm, null);
    for (const worker of workers) await worker.evaluate(arm, 0);
    const before = await page.metrics();
    await page.click('#start');
    await page.waitForFunction(runEnded, { timeout: 60_000, polling: 'mutation' });
    const after = await page.metrics();
    const times = await page.evaluate(() => window.vgademosTimes);
    for (const worker of workers) {
      const inWorker = await worker.evaluate(() => self.vgademosTimes);
      times.firstPicture = times.firstPicture ?? inWorker.firstPicture;
      times.putMs += inWorker.putMs;
      times.puts += inWorker.puts;
    }
    const machine = await page.evaluate(() => document.body.dataset.machine);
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
    console.log(`${name} (machine in the ${machine}): status ${row.status}; first picture ${row.firstPictureMs.toFixed(1)} ms after Start` +
      `${pause[name] ? ` less the ${pause[name]} ms pause` : ''}; run ${wall.toFixed(3)} s against ${row.ideal.toFixed(3)} s` +
      ` (${row.offPercent >= 0 ? '+' : ''}${row.offPercent.toFixed(2)} %); main thread busy ${busy.toFixed(2)} s` +
      ` (${row.busyPercent.toFixed(1)} %); ${times.puts} putImageData calls ${(times.putMs / 1000).toFixed(2)} s`);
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
