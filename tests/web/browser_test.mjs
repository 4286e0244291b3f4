// The page in headless Chromium, through its hooks, as a person would use
// it: each demo run in real time through ?run=, its saved picture equal to
// the capture tool's final picture, Stop and Esc ending a run with 130, the
// failure path when the display cannot start, and screenshots whose colours
// show the demos' pictures; the player: dragging the timeline shows the
// capture tool's picture of each moment, a link opens paused at its moment,
// bad links say so, keys a focused control uses stay its own, and one
// drawing loop whatever the sequence of Stop and Start. Nothing may be
// fetched from another host.
//
//   node browser_test.mjs SITE_DIR REFERENCE_DIR OUT_DIR
//
// REFERENCE_DIR holds wavemesh.final.png and bobtrail.final.png from
// `vgacap NAME --final`, and each demo's pictures from `vgacap NAME
// --png-dir REFERENCE_DIR/NAME`; OUT_DIR gets the screenshots. CHROMIUM
// names the browser (default /usr/bin/chromium).
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium } from './chromium.mjs';
import { lighthouseScores } from './lighthouse.mjs';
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
  const bytes = await page.evaluate(async () => Array.from(await window.vgademos.savePicture()));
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

// The display's retraces (70.086 Hz): the start of retrace k in ns, and the
// first retrace that starts after `ns`.
const retraceStartNs = (k) => Math.floor(k * 14_368_000_000 / 1007);
function retraceAfter(ns) {
  let k = Math.floor(ns * 1007 / 14_368_000_000);
  while (retraceStartNs(k) <= ns) ++k;
  return k;
}

// The capture tool's picture on screen at `seconds`: its PNGs are one per
// retrace from the first after the program switched to graphics (wavemesh
// after its 3 s pause, bobtrail at once). Null inside the pause.
const graphicsFromNs = { wavemesh: 3_000_000_000, bobtrail: 0 };
// `folder` NAME-4x3 has them as seen on screen (vgacap --size).
function capturedPictureAt(name, seconds, folder = name) {
  const frame = retraceAfter(Math.round(seconds * 1e9)) - retraceAfter(graphicsFromNs[name]);
  if (frame < 1) return null;
  const file = join(referenceDir, folder, `frame-${String(frame).padStart(5, '0')}.png`);
  return decodeIndexedPng(readFileSync(file));
}

// What the page holds now against the capture tool's picture at `seconds`;
// '' when they are the same.
async function compareWithCapture(page, name, seconds) {
  const saved = await savedPicture(page);
  const reference = capturedPictureAt(name, seconds);
  if (!reference) return saved.length === 0 ? '' : 'a picture inside the pause';
  return saved.length ? samePicture(decodeIndexedPng(saved), reference) : 'nothing saved';
}

const position = (page) => page.evaluate(() => window.vgademos.position());
const timelineValue = (page) => page.$eval('#timeline', (e) => Number(e.value));

// Waits until the player shows the moment the timeline points at.
async function settled(page) {
  await page.waitForFunction(() => {
    const wanted = Math.round(Math.min(Number(document.getElementById('timeline').value), 1e9) * 1e9);
    return Math.abs(window.vgademos.position() * 1e9 - wanted) < 1 || document.body.dataset.state === 'ended';
  }, { timeout: 5_000, polling: 5 });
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

  // Whole runs at 8 x: what they check (the end, the status, the last
  // picture) does not depend on the pace, which scripts/measure-web times.
  for (const name of ['wavemesh', 'bobtrail']) {
    await page.goto(`${url}/index.html?run=${name}`);
    await waitForState(page, 'running', 10_000);
    await page.select('#speed', '3');
    const started = Date.now();
    await waitForState(page, 'ended', 60_000);
    const seconds = (Date.now() - started) / 1000;
    const [, status] = await state(page);
    const said = await page.$eval('#status', (e) => e.textContent);
    check(`${name} runs to its end at 8 x with status 0 (${seconds.toFixed(2)} s) and says it ended`,
      status === '0' && said === `${name} ended.`, `status ${status}, “${said}”`);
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
  check('Stop ends a bobtrail run with status 130 and says it stopped', (await state(page))[1] === '130' &&
    await page.$eval('#status', (e) => e.textContent) === 'bobtrail stopped.', (await state(page))[1]);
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

  // Dragging the timeline of a paused run: at each stop of the pointer the
  // picture is the capture tool's of that moment (for wavemesh, one stop
  // is in its opening pause, with no picture).
  for (const [name, fractions] of [['bobtrail', [0.7, 0.2, 0.45, 0.95]], ['wavemesh', [0.8, 0.1, 0.5, 0.62]]]) {
    await page.goto(`${url}/index.html?run=${name}&t=1`);
    await waitForState(page, 'paused', 10_000);
    const box = await (await page.$('#timeline')).boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + box.width * 0.5, y);
    await page.mouse.down();
    const wrong = [];
    for (const fraction of fractions) {
      await page.mouse.move(box.x + box.width * fraction, y, { steps: 4 });
      await settled(page);
      const seconds = await position(page);
      const why = await compareWithCapture(page, name, seconds);
      if (why) wrong.push(`${seconds.toFixed(3)} s: ${why}`);
    }
    await page.mouse.up();
    check(`dragging ${name}'s timeline shows the captured picture of each moment`, wrong.length === 0 &&
      (await state(page))[0] === 'paused', wrong.join('; '));
  }

  // A link to a moment opens paused there, with that moment's picture.
  await page.goto(`${url}/index.html?run=bobtrail&t=7.25`);
  await waitForState(page, 'paused', 10_000);
  await page.waitForFunction(() => window.vgademos.position() === 7.25, { timeout: 5_000 });
  const linkWhy = await compareWithCapture(page, 'bobtrail', 7.25);
  check('?run=bobtrail&t=7.25 opens paused at 7.25 s with its picture', linkWhy === '' &&
    (await page.$eval('#time', (e) => e.textContent)) === '7.25 s / 15.00 s', linkWhy);
  await page.screenshot({ path: join(outDir, 'bobtrail.link.png') });
  await page.click('#copy-link');
  // The line comes once the clipboard has answered.
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('?run='),
    { timeout: 2_000 }).catch(() => {});
  const copied = await page.$eval('#status', (e) => e.textContent);
  check('Copy link gives the address of the moment shown', copied.includes('?run=bobtrail&t=7.25'), copied);

  // Save picture: the picture on screen at its moment, 4:3, as the capture
  // tool scales it, named after the demo and the moment.
  for (const [name, t, file, width] of [['bobtrail', 7.25, 'bobtrail-7.25s.png', 320],
    ['wavemesh', 4.5, 'wavemesh-4.50s.png', 640]]) {
    await page.goto(`${url}/index.html?run=${name}&t=${t}`);
    await waitForState(page, 'paused', 10_000);
    await page.waitForFunction((at) => window.vgademos.position() === at, { timeout: 5_000 }, t);
    const saved = await page.evaluate(async () => {
      const f = await window.vgademos.pictureFile();
      return { name: f.name, bytes: Array.from(f.bytes) };
    });
    const png = decodeIndexedPng(Uint8Array.from(saved.bytes));
    const reference = capturedPictureAt(name, t, `${name}-4x3`);
    let differing = -1;
    for (let i = 0; i < png.width * png.height && differing < 0; ++i) {
      for (let c = 0; c < 3; ++c) {
        if (png.pixels[i * png.channels + c] !== reference.pixels[i * reference.channels + c]) differing = i;
      }
    }
    check(`Save picture saves ${name} at ${t} s as seen, ${file}`, saved.name === file && png.width === width &&
      png.height === width * 3 / 4 && png.width === reference.width && differing < 0,
      `${saved.name} ${png.width}x${png.height}, pixel ${differing}`);
  }

  // Before anything is started, each demo's choice shows its poster: its
  // picture at a moment, with the timeline there.
  await page.goto(`${url}/index.html`);
  for (const [name, seconds] of [['wavemesh', 5], ['bobtrail', 9]]) {
    if (name === 'bobtrail') await page.click('input[value="bobtrail"]');
    await page.waitForFunction((at) => window.vgademos.position() === at, { timeout: 5_000 }, seconds);
    const why = await compareWithCapture(page, name, seconds);
    const [shown] = await state(page);
    check(`${name}'s poster is its picture at ${seconds} s, the timeline there`, why === '' && shown === 'idle' &&
      await timelineValue(page) === seconds, `${why} ${shown}`);
  }
  await page.screenshot({ path: join(outDir, 'poster.png') });

  // Seeks given faster than the player takes them: the last one wins (a
  // drag's moves, or a script's), even when the first starts a replay.
  await page.evaluate(() => {
    window.vgademos.seek(2).catch(() => {});
    return window.vgademos.seek(9);
  }).catch(() => {});
  check('of two seeks in a row the player shows the second', await position(page) === 9, `at ${await position(page)}`);

  // Bad links: a clear line, the default view, nothing broken.
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  for (const [query, says] of [
    ['run=nosuchdemo', 'no demo called “nosuchdemo”'],
    ['run=bobtrail&t=abc', '“t=abc” is not a moment of bobtrail'],
    ['run=bobtrail&t=-1', '“t=-1” is not a moment of bobtrail'],
    ['run=wavemesh&t=99', '“t=99” is not a moment of wavemesh'],
  ]) {
    await page.goto(`${url}/index.html?${query}`);
    await waitForState(page, 'idle', 10_000);
    const line = await page.$eval('#status', (e) => e.textContent);
    check(`?${query} leaves the page idle and says so`, line.includes(says) && errors.length === 0,
      `${line} ${errors.join(', ')}`);
  }

  // Keys that a focused control uses are its own, not also the player's:
  // the timeline's arrow moves it (not 5 s more), a button's Space presses
  // it (a step, which keeps the run paused, not also a toggle).
  for (const [control, key] of [['#timeline', 'ArrowRight'], ['#step-forward', 'Space']]) {
    await page.goto(`${url}/index.html?run=bobtrail&t=5`);
    await waitForState(page, 'paused', 10_000);
    await page.focus(control);
    const before = await position(page);
    await page.keyboard.press(key);
    await page.waitForFunction((b) => window.vgademos.position() !== b, { timeout: 5_000 }, before);
    await new Promise((r) => setTimeout(r, 200));
    const after = await position(page);
    const [shown] = await state(page);
    const fine = control === '#timeline' ? Math.abs(after - await timelineValue(page)) < 1e-9 && after < before + 5
      : shown === 'paused' && after > before && after < before + 0.1;
    check(`${key} in a focused ${control} does not also drive the player`, fine,
      `${before} -> ${after}, ${shown}`);
  }

  // Ctrl combinations stay the browser's: Ctrl+C copies, it does not stop.
  await page.goto(`${url}/index.html?run=bobtrail`);
  await waitForState(page, 'running', 10_000);
  await page.keyboard.down('Control');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  await new Promise((r) => setTimeout(r, 300));
  // The speed chosen is the player's (the list shows the player's speed
  // back, so a choice it did not take would not stay).
  const speeds = [];
  for (const value of ['-3', '3', '-1', '0']) {
    await page.select('#speed', value);
    await new Promise((r) => setTimeout(r, 400));
    speeds.push(await page.$eval('#speed', (e) => e.value));
  }
  check('the speed chosen is the player\'s, 1/8 x to 8 x', speeds.join() === '-3,3,-1,0', speeds.join());
  check('Ctrl+C in the page leaves the run playing', (await state(page))[0] === 'running', (await state(page))[0]);

  // One drawing loop: after Stop and Start right after each end, five
  // times, no animation frame runs the page's callback more than once (on
  // the page's own thread: in a worker, the page's frames draw nothing).
  await page.evaluateOnNewDocument(() => {
    const perFrame = new Map();
    window.animationFrameCalls = perFrame;
    const original = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => original((time) => {
      perFrame.set(time, (perFrame.get(time) || 0) + 1);
      callback(time);
    });
  });
  await page.goto(`${url}/index.html?run=bobtrail&worker=0`);
  await waitForState(page, 'running', 10_000);
  for (let i = 0; i < 5; ++i) {
    await page.click('#stop');
    await waitForState(page, 'ended', 2_000);
    await page.click('#start');
    await waitForState(page, 'running', 2_000);
  }
  await page.evaluate(() => window.animationFrameCalls.clear());
  await new Promise((r) => setTimeout(r, 1000));
  const calls = await page.evaluate(() => [...window.animationFrameCalls.values()]);
  const most = Math.max(0, ...calls);
  const total = calls.reduce((a, b) => a + b, 0);
  check(`one drawing loop after Stop and Start five times (${total} callbacks in ${calls.length} frames)`,
    most === 1 && total <= 70, `at most ${most} a frame`);

  // A high-density screen: the canvas has a device pixel for each of the
  // screen's, and in fullscreen (F) it stays 4:3, letterboxed.
  const dense = await openPage(browser, url, foreign);
  await dense.setViewport({ width: 800, height: 800, deviceScaleFactor: 2 });
  await dense.goto(`${url}/index.html?run=bobtrail`);
  await waitForState(dense, 'running', 10_000);
  await new Promise((r) => setTimeout(r, 500));
  const canvasBox = () => dense.evaluate(() => {
    const c = document.getElementById('screen');
    // A canvas handed to a worker keeps its size there: the page notes it.
    const [width, height] = c.dataset.width ? [Number(c.dataset.width), Number(c.dataset.height)] : [c.width, c.height];
    return { width, height, cssWidth: parseFloat(c.style.width), top: parseFloat(c.style.top),
      fullscreen: document.fullscreenElement !== null };
  });
  const inPage = await canvasBox();
  check('on a 2x screen the canvas has twice the pixels of its size in the page',
    inPage.width === 2 * inPage.cssWidth && inPage.width * 3 === inPage.height * 4, JSON.stringify(inPage));
  await dense.keyboard.press('f');
  // The canvas's size and its place in the fullscreen stage settle a frame
  // or two after the stage changed (the worker places the canvas): wait for
  // both, then check.
  await dense.waitForFunction(() => {
    const c = document.getElementById('screen');
    return document.fullscreenElement !== null && parseFloat(c.style.top) === 100;
  }, { timeout: 5_000 }).catch(() => {});
  const full = await canvasBox();
  check('F shows the picture fullscreen, 4:3 and letterboxed', full.fullscreen && full.height === 1200 &&
    full.top === 100, JSON.stringify(full));
  await dense.keyboard.press('Escape');  // the Stop button is under the fullscreen stage
  await waitForState(dense, 'ended', 2_000);
  await dense.close();

  // Phones, portrait and landscape, with touch: no sideways scroll, the
  // picture the whole width at 4:3, every control at least 44 px to tap
  // (a box or a circle by its label), and a tap on the picture pauses and
  // resumes.
  for (const [width, height] of [[390, 844], [844, 390]]) {
    const phone = await openPage(browser, url, foreign);
    await phone.setViewport({ width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await phone.goto(`${url}/index.html?run=bobtrail`);
    await waitForState(phone, 'running', 10_000);
    const layout = await phone.evaluate(() => {
      const stage = document.getElementById('stage').getBoundingClientRect();
      const small = [...document.querySelectorAll('button, select, input, summary')].filter((e) => {
        const box = (e.closest('label') || e).getBoundingClientRect();
        return box.width > 0 && (box.width < 44 || box.height < 44);
      }).map((e) => e.id || `${e.tagName} ${e.name || e.type}`);
      return { scroll: document.documentElement.scrollWidth, view: document.documentElement.clientWidth,
        stageWidth: stage.width, stageHeight: stage.height, small };
    });
    check(`at ${width} x ${height} no sideways scroll, the picture the whole width at 4:3, controls 44 px`,
      layout.scroll <= layout.view && Math.abs(layout.stageWidth - width) < 0.5 &&
      Math.abs(layout.stageHeight * 4 - layout.stageWidth * 3) < 4 && layout.small.length === 0, JSON.stringify(layout));
    await phone.screenshot({ path: join(outDir, `phone-${width}x${height}.png`) });
    await phone.tap('#stage');
    await waitForState(phone, 'paused', 2_000);
    await phone.tap('#stage');
    await waitForState(phone, 'running', 2_000);
    check(`at ${width} x ${height} a tap on the picture pauses and resumes`, true);
    await phone.close();
  }

  // The machine runs in a worker where the browser can hand it the canvas:
  // the page's thread then puts no picture itself. With ?worker=0 the
  // page's own thread runs it, and plays, pauses, keys and saves the same.
  const watched = await openPage(browser, url, foreign);
  await watched.evaluateOnNewDocument(() => {
    window.pagePuts = 0;
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      ++window.pagePuts;
      return put.apply(this, args);
    };
  });
  for (const [query, machine] of [['', 'worker'], ['&worker=0', 'page']]) {
    await watched.goto(`${url}/index.html?run=bobtrail&t=7.25${query}`);
    await waitForState(watched, 'paused', 10_000);
    await watched.waitForFunction(() => window.vgademos.position() === 7.25, { timeout: 5_000 });
    const why = await compareWithCapture(watched, 'bobtrail', 7.25);
    await watched.keyboard.press('Space');
    await waitForState(watched, 'running', 2_000);
    await new Promise((r) => setTimeout(r, 500));
    const puts = await watched.evaluate(() => window.pagePuts);
    const moved = await position(watched);
    await watched.keyboard.press('Escape');
    await waitForState(watched, 'ended', 2_000);
    const [, status] = await state(watched);
    const ran = await watched.evaluate(() => document.body.dataset.machine);
    check(`${machine === 'worker' ? 'by default' : 'with ?worker=0'} the machine runs in the ${machine}` +
      ' (the link\'s picture, Space plays, Esc stops)', ran === machine && why === '' && moved > 7.25 &&
      status === '130' && (machine === 'worker' ? puts === 0 : puts > 0), `${ran}, ${why}, at ${moved}, status ${status}, ${puts} puts`);
  }
  await watched.close();
  // A browser without OffscreenCanvas gets the page's thread by itself.
  const older = await openPage(browser, url, foreign);
  await older.evaluateOnNewDocument(() => { delete window.OffscreenCanvas; });
  await older.goto(`${url}/index.html?run=bobtrail&t=7.25`);
  await waitForState(older, 'paused', 10_000);
  const olderMachine = await older.evaluate(() => document.body.dataset.machine);
  check('without OffscreenCanvas the machine runs on the page\'s thread', olderMachine === 'page', olderMachine);
  await older.close();

  // Lighthouse in its mobile mode. Performance is timed, so it is only
  // measured (scripts/measure-web); the others must be full marks.
  const { scores, failing } = await lighthouseScores(browser, `${url}/index.html`);
  check(`Lighthouse: accessibility, best practices and SEO 1 (performance ${scores.performance})`,
    scores.accessibility === 1 && scores['best-practices'] === 1 && scores.seo === 1,
    `${JSON.stringify(scores)} ${failing.join(', ')}`);

  check('nothing was fetched from another host', foreign.length === 0, foreign.join(', '));
} catch (error) {
  check('every step finished in time', false, error.message);
} finally {
  await chromium.close();
  server.kill();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
