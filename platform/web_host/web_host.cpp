#include "web_host/web_host.h"

#include <emscripten.h>

#include <csignal>
#include <cstdint>
#include <memory>
#include <vector>

#include "displays/canvas/canvas_display.h"
#include "png/indexed_png.h"
#include "machine/interrupt.h"
#include "web_host/browser_clock.h"

namespace platform {
namespace {

EM_JS(double, PageNowMs, (), { return performance.now(); });

// Waits on a browser timer while the program is suspended. Stop wakes the
// wait at once through Module.vgademosWake.
EM_ASYNC_JS(void, PageWaitMs, (double ms), {
  await new Promise(resolve => {
    const timer = setTimeout(resolve, ms);
    Module['vgademosWake'] = () => {
      clearTimeout(timer);
      resolve();
    };
  });
  Module['vgademosWake'] = null;
});

EM_JS(void, PageWake, (), {
  if (Module['vgademosWake']) Module['vgademosWake']();
});

// Text the program writes: stream 1 is its output, 2 its error output.
EM_JS(void, PageText, (const char* text, int size, int stream), {
  if (Module['onProgramText']) Module['onProgramText'](UTF8ToString(text, size), stream);
});

std::span<const WebProgram> g_programs;
CanvasScreen g_screen;
bool g_running = false;
std::vector<uint8_t> g_saved;

}  // namespace

int ServeWebPrograms(std::span<const WebProgram> programs) {
  g_programs = programs;
  InstallInterruptHandlers();
  return 0;
}

}  // namespace platform

using namespace platform;

extern "C" {

// Runs the program called `name` to its end and returns its exit status
// (the page calls it as an asynchronous function: the program yields to the
// browser whenever it waits). `with_display` 0 makes graphics start-up fail,
// to show a program's failure path. -1: no such program, or one running.
EMSCRIPTEN_KEEPALIVE int vgademos_run(const char* name, int with_display) {
  const WebProgram* program = nullptr;
  for (const WebProgram& p : g_programs) {
    if (p.name == name) program = &p;
  }
  if (!program || g_running) return -1;
  g_running = true;
  ClearPendingSignal();
  g_screen.Clear();

  BrowserClock clock(PageNowMs, PageWaitMs);
  MachineConfig config;
  config.program_name = std::string(program->name);
  config.clock = &clock;
  config.open_display = [with_display](const DisplayRequest& request, std::string& why) -> std::unique_ptr<Display> {
    if (!with_display) {
      why = "the page was asked for no display";
      return nullptr;
    }
    return OpenCanvasDisplay(request, g_screen, why);
  };
  config.console_out = [](std::string_view text) { PageText(text.data(), int(text.size()), 1); };
  config.error_out = [](std::string_view text) { PageText(text.data(), int(text.size()), 2); };
  int status;
  {
    Machine machine(std::move(config));
    status = RunOnMachine(machine, program->entry);
  }
  g_running = false;
  return status;
}

// Ends the running program as Ctrl+C would (exit status 130).
EMSCRIPTEN_KEEPALIVE void vgademos_stop() {
  if (!g_running) return;
  std::raise(SIGINT);
  PageWake();
}

// An animation frame: the stage is `w` x `h` device pixels. Also after a
// run, so that its last picture follows the stage's size.
EMSCRIPTEN_KEEPALIVE void vgademos_frame(int w, int h) { g_screen.Frame(w, h); }

// The picture on screen as PNG bytes, with vgademos_saved_size() of them (0
// when nothing has been shown yet). They stay valid until the next call.
EMSCRIPTEN_KEEPALIVE const uint8_t* vgademos_save_picture() {
  g_saved.clear();
  if (!g_screen.shown().pixels.empty()) g_saved = EncodeIndexedPng(g_screen.shown().View());
  return g_saved.data();
}

EMSCRIPTEN_KEEPALIVE int vgademos_saved_size() { return int(g_saved.size()); }

}  // extern "C"
