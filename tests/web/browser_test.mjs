// The page in headless Chromium, through its hooks, as a person would use
// it: each demo run in real time through ?run=, its saved picture equal to
// the capture tool's final picture, Stop and Esc ending a run with 130, the
// failure path when the display cannot start, and screenshots whose colours
// show the demos' pictures. Nothing may be fetched from another host.
//
//   node browser_test.mjs SITE_DIR REFERENCE_DIR OUT_DIR
//
// REFERENCE_DIR holds wavemesh.final.png and bobtrail.final.png from
// `vgacap NAME --final`; OUT_DIR gets the screenshots. CHROMIUM names the
// browser (default /usr/bin/chromium).
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium } from './chromium.mjs';
import { decodeIndexedPng } from './png.mjs';
import { serve } from './serve.mjs';

const [siteDir, referenceDir, outDir] = process.argv.slice(2);
if (!siteDir || !referenceDir || !outDir) {
  console.error('usage: node browser_test.mjs SITE_DIR REFERENCE_DIR OUT_DIR');
  process.exit(2);
}

let passed = 0;
let failed = 0;
function check(name, ok, detail = '') {
  if (ok) {
    ++passed;
    console.log(`ok: ${name}`);
  } else {
    ++failed;
    console.log(`FAILED: ${name}${detail ? `: ${detail}` : ''}`);
  }
}

// A page that records every request; any not to `origin` is a failure.
async function openPage(browser, origin, foreign) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 960, deviceScaleFactor: 1 });
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(origin) && !url.startsWith('data:') && !url.startsWith('blob:')) foreign.push(url);
  });
  page.on('pageerror', (error) => foreign.push(`page error: ${error.message}`));
  return page;
}

const state = (page) => page.evaluate(() => [document.body.dataset.state, document.body.dataset.status]);

async function waitForState(page, wanted, timeoutMs) {
  await page.waitForFunction((s) => document.body.dataset.state === s, { timeout: timeoutMs, polling: 20 }, wanted);
}

async function savedPicture(page) {
  const bytes = await page.evaluate(() => Array.from(window.vgademos.savePicture()));
  return Uint8Array.from(bytes);
}

function samePicture(saved, reference) {
  if (saved.width !== reference.width || saved.height !== reference.height) return 'sizes differ';
  if (saved.depth !== reference.depth) return `bit depths differ (${saved.depth}, ${reference.depth})`;
  if (saved.palette.join() !== reference.palette.join()) return 'palettes differ';
  const differing = saved.indices.findIndex((v, i) => v !== reference.indices[i]);
  return differing < 0 ? '' : `pixel ${differing} differs`;
}

// Counts the screenshot's pixels by colour class.
function colourCounts(png) {
  const counts = { black: 0, green: 0, blue: 0, other: 0 };
  for (let i = 0; i < png.pixels.length; i += png.channels) {
    const [r, g, b] = [png.pixels[i], png.pixels[i + 1], png.pixels[i + 2]];
    if (r < 16 && g < 16 && b < 16) ++counts.black;
    else if (g > 120 && g > r + 60 && g > b + 60) ++counts.green;
    else if (b > 120 && b > r + 40 && b > g + 40) ++counts.blue;
    else ++counts.other;
  }
  return counts;
}

async function stageShot(page, file) {
  const stage = await page.$('#stage');
  const bytes = await stage.screenshot({ path: join(outDir, file) });
  return decodeIndexedPng(bytes);
}

const { server, url } = await serve(siteDir);
const chromium = await launchChromium();
const browser = chromium.browser;
const foreign = [];
try {
  const page = await openPage(browser, url, foreign);

  for (const name of ['wavemesh', 'bobtrail']) {
    await page.goto(`${url}/index.html?run=${name}`);
    await waitForState(page, 'running', 10_000);
    const started = Date.now();
    await waitForState(page, 'ended', 60_000);
    const seconds = (Date.now() - started) / 1000;
    const [, status] = await state(page);
    check(`${name} runs to its end with status 0 (${seconds.toFixed(2)} s)`, status === '0', `status ${status}`);
    const reference = decodeIndexedPng(readFileSync(join(referenceDir, `${name}.final.png`)));
    const saved = await savedPicture(page);
    writeFileSync(join(outDir, `${name}.saved.png`), saved);
    const why = saved.length ? samePicture(decodeIndexedPng(saved), reference) : 'nothing saved';
    check(`${name}'s saved picture equals the capture tool's final picture`, why === '', why);
    await page.screenshot({ path: join(outDir, `${name}.page.png`) });
    const counts = colourCounts(await stageShot(page, `${name}.screenshot.png`));
    const total = counts.black + counts.green + counts.blue + counts.other;
    if (name === 'wavemesh') {
      check('wavemesh shows light-green lines on black', counts.black > total * 0.5 && counts.green > total * 0.02 &&
        counts.blue === 0, JSON.stringify(counts));
    } else {
      check('bobtrail shows its blue trail', counts.blue > total * 0.02, JSON.stringify(counts));
    }
  }

  // Stop in the middle of bobtrail's trail; Esc in wavemesh's pause, while
  // the program is waiting with no display open.
  await page.goto(`${url}/index.html?run=bobtrail`);
  await waitForState(page, 'running', 10_000);
  await new Promise((r) => setTimeout(r, 3000));
  const counts = colourCounts(await stageShot(page, 'bobtrail.running.png'));
  check('bobtrail draws while it runs', counts.blue > 0, JSON.stringify(counts));
  await page.click('#stop');
  await waitForState(page, 'ended', 2_000);
  check('Stop ends a bobtrail run with status 130', (await state(page))[1] === '130', (await state(page))[1]);
  check('the button then offers to run again', await page.$eval('#start', (b) => b.textContent) === 'Run again');

  await page.goto(`${url}/index.html?run=wavemesh`);
  await waitForState(page, 'running', 10_000);
  await new Promise((r) => setTimeout(r, 500));
  await page.keyboard.press('Escape');
  await waitForState(page, 'ended', 1_500);
  check('Esc ends wavemesh in its pause at once, status 130', (await state(page))[1] === '130',
    (await state(page))[1]);

  // Run again from the page itself, then the failure path.
  await page.click('#start');
  await waitForState(page, 'running', 1_000);
  await page.click('#stop');
  await waitForState(page, 'ended', 5_000);
  check('Run again starts and stops a second run', (await state(page))[1] === '130', (await state(page))[1]);

  await page.goto(`${url}/index.html?run=wavemesh&display=none`);
  await waitForState(page, 'ended', 10_000);
  const text = await page.$eval('#console', (e) => (e.hidden ? '' : e.textContent));
  check('with no display, wavemesh ends with status 1', (await state(page))[1] === '1', (await state(page))[1]);
  check('and the page shows its two lines', text === 'Graphics error: Graphics hardware not detected\nProgram aborted.\n',
    JSON.stringify(text));
  check('and there is no picture to save', (await savedPicture(page)).length === 0);

  await page.goto(`${url}/index.html?run=nosuchdemo`);
  await waitForState(page, 'idle', 10_000);
  check('an unknown ?run= leaves the page idle and says so',
    (await page.$eval('#status', (e) => e.textContent)).includes('nosuchdemo'));

  // A high-density screen: the canvas has a device pixel for each of the
  // screen's, and in fullscreen (F) it stays 4:3, letterboxed.
  const dense = await openPage(browser, url, foreign);
  await dense.setViewport({ width: 800, height: 800, deviceScaleFactor: 2 });
  await dense.goto(`${url}/index.html?run=bobtrail`);
  await waitForState(dense, 'running', 10_000);
  await new Promise((r) => setTimeout(r, 500));
  const canvasBox = () => dense.evaluate(() => {
    const c = document.getElementById('screen');
    return { width: c.width, height: c.height, cssWidth: parseFloat(c.style.width), top: parseFloat(c.style.top),
      fullscreen: document.fullscreenElement !== null };
  });
  const inPage = await canvasBox();
  check('on a 2x screen the canvas has twice the pixels of its size in the page',
    inPage.width === 2 * inPage.cssWidth && inPage.width * 3 === inPage.height * 4, JSON.stringify(inPage));
  await dense.keyboard.press('f');
  await dense.waitForFunction(() => document.getElementById('screen').width === 1600, { timeout: 5_000 });
  const full = await canvasBox();
  check('F shows the picture fullscreen, 4:3 and letterboxed', full.fullscreen && full.height === 1200 &&
    full.top === 100, JSON.stringify(full));
  await dense.keyboard.press('Escape');  // the Stop button is under the fullscreen stage
  await waitForState(dense, 'ended', 2_000);
  await dense.close();

  check('nothing was fetched from another host', foreign.length === 0, foreign.join(', '));
} catch (error) {
  check('every step finished in time', false, error.message);
} finally {
  await chromium.close();
  server.kill();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
