// The page: choosing a demo, Start / Stop / Run again, fullscreen, saving
// the picture, and the hooks that scripts and tests rely on:
//   index.html?run=wavemesh (or bobtrail)  starts that demo on load
//   index.html?display=none                 makes graphics start-up fail
//   <body data-state="loading|idle|running|ended" data-status="N">
//   window.vgademos.savePicture()           the PNG bytes Save picture saves
'use strict';

(() => {
  const body = document.body;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const consoleText = document.getElementById('console');
  const statusLine = document.getElementById('status');
  const startButton = document.getElementById('start');
  const stopButton = document.getElementById('stop');
  const fullscreenButton = document.getElementById('fullscreen');
  const saveButton = document.getElementById('save');
  const params = new URLSearchParams(location.search);
  const programs = ['wavemesh', 'bobtrail'];

  let core = null;
  let running = false;
  let lastRun = null;

  function chosen() { return document.querySelector('input[name="demo"]:checked').value; }

  function say(text) { statusLine.textContent = text; }

  function showChoice() { body.dataset.demo = chosen(); }

  function setState(state) {
    body.dataset.state = state;
    startButton.disabled = !core || running;
    stopButton.disabled = !running;
    for (const input of document.querySelectorAll('input[name="demo"]')) input.disabled = running;
    startButton.textContent = state === 'ended' && lastRun === chosen() ? 'Run again' : 'Start';
    saveButton.disabled = !core || savePicture().length === 0;
  }

  // The stage in device pixels: the canvas is drawn at the screen's own
  // density, so lines stay sharp on high-density screens.
  function stageSize() {
    const box = stage.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    return [Math.round(box.width * ratio), Math.round(box.height * ratio)];
  }

  function frame() {
    const [w, h] = stageSize();
    core._vgademos_frame(w, h);
    if (running) requestAnimationFrame(frame);
  }

  function programText(text) {
    consoleText.textContent += text.replace(/\r\n/g, '\n');
    consoleText.hidden = false;
  }

  async function start(name) {
    if (!core || running || !programs.includes(name)) return;
    document.querySelector(`input[name="demo"][value="${name}"]`).checked = true;
    showChoice();
    running = true;
    lastRun = name;
    consoleText.textContent = '';
    consoleText.hidden = true;
    delete body.dataset.status;
    setState('running');
    say(`Running ${name}…`);
    requestAnimationFrame(frame);
    const withDisplay = params.get('display') === 'none' ? 0 : 1;
    let status;
    try {
      status = await core.ccall('vgademos_run', 'number', ['string', 'number'], [name, withDisplay], { async: true });
    } catch (error) {
      programText(`${name}: ${error}\n`);
      status = 70;  // the run time itself failed
    }
    running = false;
    body.dataset.status = String(status);
    setState('ended');
    const meaning = { 0: 'ran to its end', 1: 'could not start its display', 130: 'stopped' }[status];
    say(`${name} ended with exit status ${status}${meaning ? ` (${meaning})` : ''}.`);
    frame();
  }

  function stop() {
    if (running) core._vgademos_stop();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => say('This browser refused fullscreen.'));
    }
  }

  // The bytes of an indexed PNG of the picture on the canvas; empty when
  // nothing has been shown yet.
  function savePicture() {
    if (!core) return new Uint8Array(0);
    const pointer = core._vgademos_save_picture();
    const size = core._vgademos_saved_size();
    return new Uint8Array(core.HEAPU8.buffer, pointer, size).slice();
  }

  function download() {
    const bytes = savePicture();
    if (bytes.length === 0) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = `${lastRun || chosen()}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  window.vgademos = { savePicture };

  startButton.addEventListener('click', () => start(chosen()));
  stopButton.addEventListener('click', stop);
  fullscreenButton.addEventListener('click', toggleFullscreen);
  saveButton.addEventListener('click', download);
  for (const input of document.querySelectorAll('input[name="demo"]')) {
    input.addEventListener('change', () => {
      showChoice();
      setState(body.dataset.state);
    });
  }
  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.key === 'Escape') stop();
    if (event.key === 'f' || event.key === 'F') toggleFullscreen();
  });
  // The last picture follows the stage (fullscreen, a resized window).
  window.addEventListener('resize', () => { if (core && !running) requestAnimationFrame(frame); });

  showChoice();
  createVgademosModule({
    canvas,
    onProgramText: programText,
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
  }).then((module) => {
    core = module;
    setState('idle');
    say('Choose a demo and press Start.');
    const run = params.get('run');
    if (run !== null) {
      if (programs.includes(run)) start(run);
      else say(`There is no demo called “${run}”: choose wavemesh or bobtrail.`);
    }
  }, (error) => {
    say(`The demos could not be loaded: ${error}`);
  });
})();
