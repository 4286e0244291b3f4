// The machine off the page's main thread: the module runs here and draws
// to the canvas the page handed over (an OffscreenCanvas), at this
// worker's own animation frames. The page keeps a mirror of what it must
// know at once (the player's state, the demos' facts, the key map as a
// table) from the messages posted here, and asks for the rest.
//
// From the page: init {canvas, programs}, stage {w, h}, frame, run {id, name,
// withDisplay, at, pause, speed, loop}, command {kind, amount}, stop,
// key {key, character, shift, ctrl, alt}, save {id}, rgba {id}.
// To the page: ready {facts, keyHelp, keyTable}, state {flags, position,
// speed, hasPicture}, place {x, y, w, h}, text {text, stream}, ended {id,
// status}, reply {id, ...}, failed {message}.
'use strict';

importScripts('vgademos-core.js');

let core = null;
let stage = { w: 0, h: 0 };
let frameAsked = false;
let shown = null;          // the state last posted
let shownAt = -Infinity;   // when, in this worker's clock
let placed = null;

const nextFrame = self.requestAnimationFrame ? (f) => self.requestAnimationFrame(f) : (f) => setTimeout(f, 16);

function withString(text, use) {
  const size = core.lengthBytesUTF8(text) + 1;
  const pointer = core._malloc(size);
  core.stringToUTF8(text, pointer, size);
  try {
    return use(pointer);
  } finally {
    core._free(pointer);
  }
}

function state() {
  return {
    flags: core._vgademos_flags(),
    position: core._vgademos_position_ns(),
    speed: core._vgademos_speed_log2(),
    hasPicture: core._vgademos_has_picture(),
  };
}

// Posts the player's state when it changed; while a run plays on, its
// moving position only four times a second, as the page shows it.
function postState(force = false) {
  const now = state();
  const same = shown && now.flags === shown.flags && now.speed === shown.speed && now.hasPicture === shown.hasPicture;
  const playing = (now.flags & 3) === 1;
  const t = performance.now();
  if (!force && same && (now.position === shown.position || (playing && t - shownAt < 250))) return;
  shown = now;
  shownAt = t;
  postMessage({ type: 'state', ...now });
}

function askFrame() {
  if (frameAsked) return;
  frameAsked = true;
  nextFrame(frame);
}

function frame() {
  frameAsked = false;
  core._vgademos_frame(stage.w, stage.h);
  postState();
  const flags = core._vgademos_flags();
  if ((flags & 3) === 1) askFrame();
}

// The key map as data: what the module answers for each key the page can
// name, with each of Shift and Alt (Ctrl and Cmd combinations stay the
// browser's). Keyed "key|shift|alt".
function keyTable() {
  const named = ['ArrowLeft', 'ArrowRight', 'Home', 'End', 'Backspace', 'Escape', 'Pause', 'Enter', 'F11', 'F12'];
  const keys = named.map((key) => [key, 0]);
  for (let c = 0x20; c < 0x7f; ++c) keys.push([String.fromCharCode(c), c]);
  const table = {};
  for (const [key, character] of keys) {
    for (const shift of [0, 1]) {
      for (const alt of [0, 1]) {
        const action = withString(key, (p) => core._vgademos_key(p, character, shift, 0, alt, 0));
        if (action !== 0) table[`${key}|${shift}|${alt}`] = action;
      }
    }
  }
  return table;
}

function init(canvas, programs) {
  createVgademosModule({
    canvas,
    onProgramText: (text, stream) => postMessage({ type: 'text', text, stream }),
    onWantFrame: askFrame,
    onPlace: (x, y, w, h) => {
      if (placed && placed.x === x && placed.y === y && placed.w === w && placed.h === h) return;
      placed = { x, y, w, h };
      postMessage({ type: 'place', ...placed });
    },
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
  }).then((module) => {
    core = module;
    const facts = {};
    for (const name of programs) facts[name] = [0, 1, 2].map((which) => withString(name, (p) => core._vgademos_fact_ns(p, which)));
    postMessage({ type: 'ready', facts, keyHelp: core.UTF8ToString(core._vgademos_key_help()), keyTable: keyTable() });
    postState(true);
  }, (error) => postMessage({ type: 'failed', message: String(error) }));
}

function run({ id, name, withDisplay, at, pause, speed, loop }) {
  const done = core.ccall('vgademos_run', 'number', ['string', 'number', 'number', 'number', 'number', 'number'],
    [name, withDisplay, at, pause, speed, loop], { async: true });
  // The run has begun: its first state goes to the page at once.
  postState(true);
  askFrame();
  done.then((status) => status, (error) => {
    postMessage({ type: 'text', text: `${name}: ${error}\n`, stream: 2 });
    return 70;  // the run time itself failed
  }).then((status) => {
    // The page asks for the frame that shows the end (a frame message),
    // after any run it starts at once: the one it replaces is not drawn.
    postState(true);
    postMessage({ type: 'ended', id, status });
  });
}

function picture() {
  const size = core._malloc(8);
  try {
    const pointer = core._vgademos_picture_rgba(size);
    const [width, height] = [core.HEAP32[size >> 2], core.HEAP32[(size >> 2) + 1]];
    return { width, height, rgba: new Uint8ClampedArray(core.HEAPU8.buffer, pointer, width * height * 4).slice() };
  } finally {
    core._free(size);
  }
}

onmessage = (event) => {
  const m = event.data;
  if (m.type === 'init') {
    init(m.canvas, m.programs);
    return;
  }
  if (m.type === 'stage') {
    stage = { w: m.w, h: m.h };
    if (core) askFrame();
    return;
  }
  if (!core) return;
  if (m.type === 'frame') {
    askFrame();
  } else if (m.type === 'run') {
    run(m);
  } else if (m.type === 'command') {
    core._vgademos_command(m.kind, m.amount);
  } else if (m.type === 'stop') {
    core._vgademos_stop();
  } else if (m.type === 'key') {
    withString(m.key, (p) => core._vgademos_key(p, m.character, m.shift, m.ctrl, m.alt, 1));
  } else if (m.type === 'save') {
    const pointer = core._vgademos_save_picture();
    const bytes = new Uint8Array(core.HEAPU8.buffer, pointer, core._vgademos_saved_size()).slice();
    postMessage({ type: 'reply', id: m.id, bytes }, [bytes.buffer]);
  } else if (m.type === 'rgba') {
    const p = picture();
    postMessage({ type: 'reply', id: m.id, ...p }, [p.rgba.buffer]);
  }
};
