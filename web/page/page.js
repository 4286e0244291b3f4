// The page: choosing a demo, Start / Stop / Run again, the player under the
// picture (play / pause, one picture back or forward, the timeline, speed,
// loop, a link to the moment shown), the keys, fullscreen, saving the
// picture, and the hooks that scripts and tests rely on:
//   index.html?run=wavemesh (or bobtrail)   starts that demo on load
//   index.html?run=bobtrail&t=7.25          opens it paused at 7.25 s
//   index.html?display=none                 makes graphics start-up fail
//   index.html?worker=0                     runs the machine on the page's thread
//   <body data-state="loading|idle|running|paused|ended" data-status="N"
//         data-machine="worker|page">
//   window.vgademos.savePicture()           a promise of the PNG bytes of the picture held
//   window.vgademos.savePicture({at})       the same, at `at` seconds
//   window.vgademos.seek(seconds)           shows that moment (a promise)
//   window.vgademos.position()              the moment shown, in seconds
//   window.vgademos.pictureFile()           what Save picture saves: a promise of { name, bytes }
//
// The machine runs in a worker (worker.js) that draws to the canvas handed
// to it, so that this thread stays free; where the browser cannot hand a
// canvas over, on this thread. The page knows at once what it shows from
// a mirror of the worker's state, and the key map from a table.
//
// Before anything is started, the chosen demo's poster is shown: its
// picture at a chosen moment, made at once by a free run (a run paused
// there), with the timeline at that moment.
//
// The machine's player does the work: every command and key goes to it
// (the key map is the module's, shared with the window and the terminal;
// in the worker path the page decides from the table which keys are ours),
// and it reports the position back. A run that has ended is played again
// from a moment when the person seeks or steps.
'use strict';

(() => {
  const body = document.body;
  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  const canvas = $('screen');
  const consoleText = $('console');
  const statusLine = $('status');
  const startButton = $('start');
  const stopButton = $('stop');
  const saveButton = $('save');
  const playButton = $('play');
  const stepBackButton = $('step-back');
  const stepForwardButton = $('step-forward');
  const timeline = $('timeline');
  const timeText = $('time');
  const speedChoice = $('speed');
  const loopBox = $('loop');
  const copyButton = $('copy-link');
  const params = new URLSearchParams(location.search);
  const programs = ['wavemesh', 'bobtrail'];
  const posterNs = { wavemesh: 5_000_000_000, bobtrail: 9_000_000_000 };

  // The player's commands, by their numbers in the module.
  const Command = {
    togglePause: 0, pause: 1, resume: 2, stepBack: 3, stepForward: 4, seekBy: 5, seekTo: 6,
    seekToPercent: 7, toStart: 8, toEnd: 9, slower: 10, faster: 11, normalSpeed: 12, toggleLoop: 13, stop: 14,
  };
  // What the module's key map answers for a key, below the player's commands.
  const KeyAction = { none: 0, fullscreen: 2, screenshot: 3, help: 4, player: 16 };

  let core = null;       // the machine, in a worker or on this thread: see MainThreadCore, WorkerCore
  let run = null;        // the run playing: { name, done (a promise of its status), poster }
  let shownName = null;  // the demo whose moment the canvas holds
  let lastStatus = null; // the exit status of the last run, once it has ended
  let dragging = false;
  let notice = '';       // what a bad link was told, shown with the poster

  function chosen() { return document.querySelector('input[name="demo"]:checked').value; }
  function say(text) { if (statusLine.textContent !== text) statusLine.textContent = text; }
  function flags() { return core ? core.flags() : 0; }
  function paused() { return (flags() & 2) !== 0; }
  function fact(name, which) { return core.fact(name, which); }
  function lengthNs(name) { return fact(name, 0); }
  function positionNs() { return core ? core.position() : 0; }

  // Writes a property or attribute only when it changes: this runs at
  // every animation frame, and each write costs the browser a restyle.
  function put(target, key, value) {
    if (target[key] !== value) target[key] = value;
  }
  function putAttribute(element, name, value) {
    if (element.getAttribute(name) !== value) element.setAttribute(name, value);
  }

  function setState() {
    const state = !core ? 'loading' : run && !run.poster ? (paused() ? 'paused' : 'running')
      : lastStatus !== null ? 'ended' : 'idle';
    put(body.dataset, 'state', state);
    put(body.dataset, 'demo', shownName || chosen());
    put(startButton, 'disabled', !core);
    put(stopButton, 'disabled', !run || run.poster);
    put(startButton, 'textContent', state === 'ended' && shownName === chosen() ? 'Run again' : 'Start');
    for (const button of [playButton, stepBackButton, stepForwardButton, copyButton, timeline]) put(button, 'disabled', !core);
    const playing = state === 'running';
    if (playButton.classList.contains('playing') !== playing) playButton.classList.toggle('playing', playing);
    putAttribute(playButton, 'aria-label', playing ? 'Pause' : 'Play');
    put(playButton, 'title', playing ? 'Pause (Space)' : 'Play (Space)');
    put(saveButton, 'disabled', !core || !core.hasPicture());
  }

  // The stage in device pixels: the canvas is drawn at the screen's own
  // density, so lines stay sharp on high-density screens.
  function stageSize() {
    const box = stage.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    return [Math.round(box.width * ratio), Math.round(box.height * ratio)];
  }

  // The one drawing loop: at most one animation frame is ever asked for.
  // It goes on while a run plays, and otherwise is asked for by the module
  // when it has something new to show. With the machine in a worker, that
  // draws at its own frames and this one only shows the page's controls.
  let frameAsked = false;
  let timelineShownAt = -Infinity;
  function askFrame() {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(frame);
  }
  function frame() {
    frameAsked = false;
    if (!core) return;
    const [w, h] = stageSize();
    core.frame(w, h);
    // While a run plays, its time moves on at every frame; shown four
    // times a second, as players do, it costs the page a layout and a
    // paint a quarter of a second rather than sixty times a second.
    const now = performance.now();
    if (!run || paused() || dragging || now - timelineShownAt >= 250) {
      timelineShownAt = now;
      showTimeline();
    }
    // A worker that draws itself posts the state as it moves on.
    if (run && !paused() && !core.drawsItself) askFrame();
  }

  function showTimeline() {
    const name = shownName || chosen();
    const length = lengthNs(name);
    const at = !shownName ? 0 : lastStatus === 0 && !run ? length : Math.min(positionNs(), length);
    put(timeline, 'max', String(length / 1e9));
    if (!dragging) put(timeline, 'value', String(at / 1e9));
    const text = core.timeText(at, length);
    put(timeText, 'textContent', text);
    putAttribute(timeline, 'aria-valuetext', text.replace(' / ', ' of '));
    put(speedChoice, 'value', String(core.speed()));
    put(loopBox, 'checked', (flags() & 4) !== 0 || (!run && loopBox.checked));
    setState();
    if (run && run.poster) {
      say(`${notice}Choose a demo and press Start. The picture shows ${name} at ${text.split(' / ')[0]}.`);
    } else if (run && !paused()) {
      const first = fact(name, 1);
      say(first > 0 && at < first
        ? `${name} is running: its opening pause, the screen in text mode, until ${(first / 1e9).toFixed(2)} s.`
        : `${name} is running.`);
    } else if (run && paused()) {
      say(`${name} is paused at ${text.split(' / ')[0]}.`);
    }
  }

  function programText(text) {
    consoleText.textContent += text.replace(/\r\n/g, '\n');
    consoleText.hidden = false;
  }

  function ended(name, status) {
    lastStatus = status;
    body.dataset.status = String(status);
    const words = { 0: 'ended', 1: 'could not start its display', 130: 'stopped' }[status] || 'failed';
    say(`${name} ${words}.`);
  }

  // Plays `name` from `at` ns; the run has begun when this returns.
  function play(name, { at = 0, pause = false, poster = false } = {}) {
    if (!core || run || !programs.includes(name)) return;
    document.querySelector(`input[name="demo"][value="${name}"]`).checked = true;
    if (shownName !== name || at === 0) {
      consoleText.textContent = '';
      consoleText.hidden = true;
    }
    shownName = name;
    lastStatus = null;
    delete body.dataset.status;
    const withDisplay = params.get('display') === 'none' ? 0 : 1;
    const speed = Number(speedChoice.value);
    const current = { name, poster };
    run = current;
    current.done = core.run(name, withDisplay, at, pause ? 1 : 0, speed, loopBox.checked ? 1 : 0)
      .catch((error) => {
        programText(`${name}: ${error}\n`);
        return 70;  // the run time itself failed
      })
      .then((status) => {
        if (run === current) run = null;
        if (!current.superseded) ended(name, status);
        setState();
        askFrame();
        return status;
      });
    if (!pause) say(`${name} is running.`);
    setState();
    askFrame();
  }

  // Ends the run playing, if any, and waits until it has.
  async function endRun({ superseded = false } = {}) {
    if (!run) return;
    const current = run;
    current.superseded = superseded;
    core.stop();
    await current.done;
  }

  async function start(name) {
    notice = '';
    await endRun({ superseded: true });
    play(name);
  }

  async function showPoster(name) {
    await endRun({ superseded: true });
    shownName = null;
    lastStatus = null;
    delete body.dataset.status;
    play(name, { at: posterNs[name], pause: true, poster: true });
  }

  // The person has taken the poster's run in hand: it is theirs now.
  function takeRun() {
    if (run) run.poster = false;
  }

  // A run at the moment shown, paused, for a command that needs one (a seek
  // or step after a run has ended, or before any).
  function runAtMoment() {
    if (run) return;
    const name = shownName || chosen();
    const at = lastStatus === 0 ? fact(name, 2) : shownName ? positionNs() : 0;
    play(name, { at, pause: true });
  }

  function command(kind, amount = 0) {
    takeRun();
    runAtMoment();
    core.command(kind, amount);
  }

  function togglePlay() {
    if (run && run.poster) {
      start(run.name);
    } else if (run) {
      core.command(Command.togglePause, 0);
    } else {
      const name = shownName || chosen();
      // From the start after an end, a stop or before any run; from the
      // moment shown after a seek left a run paused there.
      play(name, { at: lastStatus === 0 || lastStatus === null ? 0 : positionNs() });
    }
  }

  // Seeks to `seconds`: the picture of that moment is shown once the
  // returned promise resolves.
  function seek(seconds) {
    const name = shownName || chosen();
    const target = Math.round(Math.min(Math.max(seconds, 0), fact(name, 2) / 1e9) * 1e9);
    takeRun();
    if (run) core.command(Command.seekTo, target);
    else play(name, { at: target, pause: true });
    return until(() => positionNs() === target && (flags() & 8) === 0);
  }

  function until(condition, timeoutMs = 10_000) {
    const started = performance.now();
    return new Promise((resolve, reject) => {
      const check = () => {
        if (condition()) resolve();
        else if (performance.now() - started > timeoutMs) reject(new Error('the player did not get there in time'));
        else setTimeout(check, 2);
      };
      check();
    });
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => say('This browser refused fullscreen.'));
    }
  }

  // A promise of the bytes of an indexed PNG of the picture held, the
  // display's own pixels; empty when the moment has none. With `at`, of
  // that moment.
  function savePicture(options) {
    if (options && options.at !== undefined) return seek(options.at).then(() => savePicture());
    if (!core) return Promise.resolve(new Uint8Array(0));
    return core.savePicture();
  }

  // The picture held as people see it on screen (4:3, scaled sharply by
  // the module), as a PNG named after the demo and the moment:
  // bobtrail-7.25s.png. Null when the moment has no picture.
  async function pictureFile() {
    if (!core) return null;
    const { rgba, width, height } = await core.pictureRgba();
    if (width === 0) return null;
    const picture = document.createElement('canvas');
    picture.width = width;
    picture.height = height;
    picture.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
    const blob = await new Promise((resolve) => picture.toBlob(resolve, 'image/png'));
    const name = shownName || chosen();
    const at = lastStatus === 0 && !run ? lengthNs(name) : positionNs();
    const seconds = core.timeText(at, 0).split(' ')[0];
    return { name: `${name}-${seconds}s.png`, bytes: new Uint8Array(await blob.arrayBuffer()) };
  }

  async function download() {
    const file = await pictureFile();
    if (!file) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([file.bytes], { type: 'image/png' }));
    link.download = file.name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  // The address of the moment shown: ?run=NAME&t=SECONDS, rounded up to the
  // microsecond so that it opens on the same picture.
  function momentLink() {
    const name = shownName || chosen();
    const at = lastStatus === 0 && !run ? fact(name, 2) : positionNs();
    const seconds = (Math.ceil(at / 1000) / 1e6).toFixed(6).replace(/\.?0+$/, '');
    return `${location.origin}${location.pathname}?run=${name}&t=${seconds}`;
  }

  async function copyLink() {
    const link = momentLink();
    try {
      await navigator.clipboard.writeText(link);
      say(`Copied the link to this moment: ${link}`);
    } catch {
      say(`The link to this moment: ${link}`);
    }
  }

  // A form control that uses `key` itself keeps it: the timeline's arrows,
  // a list's letters and arrows, a button's Space and Enter.
  function controlUses(target, key) {
    if (!(target instanceof HTMLElement) || key === 'Escape') return false;
    if (target.tagName === 'SELECT') return true;
    if (target.tagName === 'INPUT' && target.type === 'range') {
      return ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown'].includes(key);
    }
    if (target.tagName === 'INPUT' && target.type === 'radio') {
      return [' ', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'].includes(key);
    }
    if (target.tagName === 'BUTTON' || target.tagName === 'SUMMARY' || (target.tagName === 'INPUT' && target.type === 'checkbox')) {
      return key === ' ' || key === 'Enter';
    }
    return false;
  }

  function onKey(event) {
    // Ctrl and Cmd combinations stay the browser's (copy, find, quit).
    if (!core || event.metaKey || event.ctrlKey || event.repeat && event.key === 'Escape') return;
    if (controlUses(event.target, event.key)) return;
    const characters = [...event.key];
    const character = characters.length === 1 ? characters[0].codePointAt(0) : 0;
    const press = [event.key, character, event.shiftKey ? 1 : 0, event.ctrlKey ? 1 : 0, event.altKey ? 1 : 0];
    const action = core.keyAction(...press);
    if (action === KeyAction.none) return;
    event.preventDefault();
    if (action === KeyAction.fullscreen) toggleFullscreen();
    else if (action === KeyAction.screenshot) download();
    else if (action === KeyAction.help) $('keys').open = !$('keys').open;
    else if (action >= KeyAction.player) {
      const kind = action - KeyAction.player;
      if (kind === Command.stop) {
        if (run && !run.poster) endRun();
      } else if ((!run || run.poster) && (kind === Command.togglePause || kind === Command.resume)) {
        togglePlay();
      } else {
        takeRun();
        runAtMoment();
        core.key(...press);
      }
    }
  }

  function showKeys() {
    const list = $('key-list');
    for (const line of core.keyHelp().split('\n')) {
      if (!line) continue;
      const [keys, does] = line.split('\t');
      const term = document.createElement('dt');
      term.textContent = keys;
      const description = document.createElement('dd');
      description.textContent = does;
      list.append(term, description);
    }
  }

  // ?run=NAME&t=SECONDS, ?run=NAME, or nothing.
  // True when it showed something of its own.
  function openLink() {
    const name = params.get('run');
    if (name === null) return false;
    if (!programs.includes(name)) {
      notice = `There is no demo called “${name}”: choose wavemesh or bobtrail. `;
      showPoster(chosen());
      return true;
    }
    document.querySelector(`input[name="demo"][value="${name}"]`).checked = true;
    const t = params.get('t');
    if (t === null) {
      play(name);
      return true;
    }
    const length = lengthNs(name) / 1e9;
    const seconds = /^\s*\d+(\.\d+)?\s*$/.test(t) ? Number(t) : NaN;
    if (!(seconds <= length)) {
      notice = `“t=${t}” is not a moment of ${name}: links give seconds from 0 to ${length.toFixed(2)}. `;
      showPoster(name);
      return true;
    }
    play(name, { at: Math.round(seconds * 1e9), pause: true });
    return true;
  }

  window.vgademos = { savePicture, seek, pictureFile, position: () => positionNs() / 1e9 };

  startButton.addEventListener('click', () => start(chosen()));
  stopButton.addEventListener('click', () => endRun());
  $('fullscreen').addEventListener('click', toggleFullscreen);
  saveButton.addEventListener('click', download);
  playButton.addEventListener('click', togglePlay);
  stage.addEventListener('click', () => { if (core) togglePlay(); });
  stepBackButton.addEventListener('click', () => command(Command.stepBack));
  stepForwardButton.addEventListener('click', () => command(Command.stepForward));
  copyButton.addEventListener('click', copyLink);
  timeline.addEventListener('pointerdown', () => { dragging = true; });
  window.addEventListener('pointerup', () => { dragging = false; askFrame(); });
  timeline.addEventListener('input', () => { seek(Number(timeline.value)).catch(() => {}); });
  speedChoice.addEventListener('change', () => {
    if (!run) return;  // the next run starts at the speed chosen
    const wanted = Number(speedChoice.value);
    core.command(Command.normalSpeed, 0);
    for (let i = 0; i < Math.abs(wanted); ++i) core.command(wanted > 0 ? Command.faster : Command.slower, 0);
  });
  loopBox.addEventListener('change', () => {
    if (run && ((flags() & 4) !== 0) !== loopBox.checked) core.command(Command.toggleLoop, 0);
  });
  for (const input of document.querySelectorAll('input[name="demo"]')) {
    input.addEventListener('change', () => showPoster(chosen()));
  }
  document.addEventListener('keydown', onKey);
  // The picture follows the stage (fullscreen, a resized window).
  window.addEventListener('resize', askFrame);

  // The machine on this thread: the module's exports called directly,
  // never through ccall while a run is suspended (that would take over the
  // run's completion); strings go in through the module's heap.
  function MainThreadCore(module) {
    const withString = (text, use) => {
      const size = module.lengthBytesUTF8(text) + 1;
      const pointer = module._malloc(size);
      module.stringToUTF8(text, pointer, size);
      try {
        return use(pointer);
      } finally {
        module._free(pointer);
      }
    };
    const key = (name, character, shift, ctrl, alt, apply) =>
      withString(name, (p) => module._vgademos_key(p, character, shift, ctrl, alt, apply));
    return {
      drawsItself: false,
      flags: () => module._vgademos_flags(),
      position: () => module._vgademos_position_ns(),
      speed: () => module._vgademos_speed_log2(),
      hasPicture: () => module._vgademos_has_picture() !== 0,
      fact: (name, which) => withString(name, (p) => module._vgademos_fact_ns(p, which)),
      timeText: (at, length) => module.UTF8ToString(module._vgademos_time_text(at, length)),
      keyHelp: () => module.UTF8ToString(module._vgademos_key_help()),
      keyAction: (name, character, shift, ctrl, alt) => key(name, character, shift, ctrl, alt, 0),
      key: (name, character, shift, ctrl, alt) => { key(name, character, shift, ctrl, alt, 1); },
      run: (...args) => module.ccall('vgademos_run', 'number',
        ['string', 'number', 'number', 'number', 'number', 'number'], args, { async: true }),
      command: (kind, amount) => module._vgademos_command(kind, amount),
      stop: () => module._vgademos_stop(),
      frame: (w, h) => module._vgademos_frame(w, h),
      savePicture: () => {
        const pointer = module._vgademos_save_picture();
        return Promise.resolve(new Uint8Array(module.HEAPU8.buffer, pointer, module._vgademos_saved_size()).slice());
      },
      pictureRgba: () => {
        const size = module._malloc(8);
        try {
          const pointer = module._vgademos_picture_rgba(size);
          const [width, height] = [module.HEAP32[size >> 2], module.HEAP32[(size >> 2) + 1]];
          return Promise.resolve({ width, height,
            rgba: new Uint8ClampedArray(module.HEAPU8.buffer, pointer, width * height * 4).slice() });
        } finally {
          module._free(size);
        }
      },
    };
  }

  // "3.25 s / 7.30 s", rounded down to the hundredth as every display says
  // it (a position never reads ahead of its picture).
  function formatSeconds(ns) {
    const hundredths = Math.floor(Math.max(ns, 0) / 10_000_000);
    return `${Math.floor(hundredths / 100)}.${String(hundredths % 100).padStart(2, '0')} s`;
  }

  // The machine in a worker (worker.js), drawing to the canvas handed to
  // it. What the page must know at once comes from the worker's messages:
  // the state as the worker last posted it, the facts and the key map as a
  // table sent once at start. Resolves once the module is ready there.
  function startWorkerCore() {
    const worker = new Worker('worker.js');
    const offscreen = canvas.transferControlToOffscreen();
    let mirror = { flags: 0, position: 0, speed: 0, hasPicture: 0 };
    let ready = null;
    let nextId = 1;
    const waiting = new Map();  // replies and runs' ends by id
    const sendStage = () => {
      const [w, h] = stageSize();
      worker.postMessage({ type: 'stage', w, h });
    };
    const ask = (type) => new Promise((resolve) => {
      const id = nextId++;
      waiting.set(id, resolve);
      worker.postMessage({ type, id });
    });
    const workerCore = {
      drawsItself: true,
      flags: () => mirror.flags,
      position: () => mirror.position,
      speed: () => mirror.speed,
      hasPicture: () => mirror.hasPicture !== 0,
      fact: (name, which) => (ready.facts[name] ? ready.facts[name][which] : -1),
      timeText: (at, length) => `${formatSeconds(at)} / ${formatSeconds(length)}`,
      keyHelp: () => ready.keyHelp,
      keyAction: (name, character, shift, ctrl, alt) =>
        (ctrl ? 0 : ready.keyTable[`${name}|${shift}|${alt}`] || 0),
      key: (name, character, shift, ctrl, alt) => worker.postMessage({ type: 'key', key: name, character, shift, ctrl, alt }),
      run: (name, withDisplay, at, pause, speed, loop) => new Promise((resolve) => {
        const id = nextId++;
        waiting.set(id, resolve);
        // Mirrored at once, so that the page reads a run playing from here on.
        mirror = { ...mirror, flags: 1 | (pause ? 2 : 0) | (loop ? 4 : 0), position: at, speed };
        worker.postMessage({ type: 'run', id, name, withDisplay, at, pause, speed, loop });
      }),
      command: (kind, amount) => worker.postMessage({ type: 'command', kind, amount }),
      stop: () => worker.postMessage({ type: 'stop' }),
      // Between runs the page's frames ask the worker to draw.
      frame: () => worker.postMessage({ type: 'frame' }),
      savePicture: () => ask('save').then((m) => m.bytes),
      pictureRgba: () => ask('rgba'),
    };
    return new Promise((resolve, reject) => {
      worker.onmessage = (event) => {
        const m = event.data;
        if (m.type === 'ready') {
          ready = m;
          resolve(workerCore);
        } else if (m.type === 'failed') {
          reject(new Error(m.message));
        } else if (m.type === 'state') {
          mirror = m;
          if (core) showTimeline();
        } else if (m.type === 'place') {
          const ratio = window.devicePixelRatio || 1;
          Object.assign(canvas.style, { left: `${m.x / ratio}px`, top: `${m.y / ratio}px`,
            width: `${m.w / ratio}px`, height: `${m.h / ratio}px` });
          canvas.dataset.width = String(m.w);
          canvas.dataset.height = String(m.h);
        } else if (m.type === 'text') {
          programText(m.text);
        } else if (m.type === 'ended' || m.type === 'reply') {
          const resolveIt = waiting.get(m.id);
          waiting.delete(m.id);
          if (resolveIt) resolveIt(m.type === 'ended' ? m.status : m);
        }
      };
      worker.onerror = (event) => reject(new Error(event.message || 'the worker failed'));
      worker.postMessage({ type: 'init', canvas: offscreen, programs }, [offscreen]);
      sendStage();
      window.addEventListener('resize', sendStage);
      document.addEventListener('fullscreenchange', sendStage);
      new ResizeObserver(sendStage).observe(stage);
    });
  }

  // The page's own thread runs the machine where the browser cannot hand a
  // canvas to a worker, or when asked to (?worker=0).
  function startMainThreadCore() {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'vgademos-core.js';
      script.onerror = () => reject(new Error('vgademos-core.js did not load'));
      script.onload = () => createVgademosModule({
        canvas,
        onProgramText: programText,
        onWantFrame: askFrame,
        print: (line) => console.log(line),
        printErr: (line) => console.error(line),
      }).then((module) => resolve(MainThreadCore(module)), reject);
      document.head.append(script);
    });
  }

  const inWorker = params.get('worker') !== '0' && typeof Worker === 'function' &&
    typeof OffscreenCanvas === 'function' && typeof canvas.transferControlToOffscreen === 'function';
  body.dataset.machine = inWorker ? 'worker' : 'page';
  setState();
  (inWorker ? startWorkerCore() : startMainThreadCore()).then((ready) => {
    core = ready;
    showKeys();
    say('Choose a demo and press Start.');
    setState();
    // In tasks of their own, so that none keeps the page busy long: the
    // demo's survey (a free run of it all), then the link's or the
    // poster's run.
    setTimeout(() => {
      lengthNs(params.get('run') && programs.includes(params.get('run')) ? params.get('run') : chosen());
      setTimeout(() => {
        if (!openLink()) showPoster(chosen());
        askFrame();
      }, 0);
    }, 0);
  }, (error) => {
    say(`The demos could not be loaded: ${error}`);
  });
})();
