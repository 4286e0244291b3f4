#include "web_host/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "displays/canvas/canvas_display.h"
#include "machine/key_map.h"
#include "machine/play_program.h"
#include "png/indexed_png.h"
#include "scaling/sharp_scale.h"
#include "web_host/browser_clock.h"

namespace platform {
namespace {

EM_JS(double, PageNowMs, (), { return performance.now(); });

// Waits on a browser timer while the program is suspended. A command from
// the page wakes the wait at once through Module.vgademosWake.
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

struct Served {
  WebProgram program;
  std::optional<RunFacts> facts;  // surveyed once, when first asked for
};

std::vector<Served> g_programs;
CanvasScreen g_screen(PageWaitMs);
bool g_running = false;
std::vector<uint8_t> g_saved;
std::vector<uint32_t> g_rgba;
std::string g_text;

Served* Find(const char* name) {
  for (Served& served : g_programs) {
    if (served.program.name == name) return &served;
  }
  return nullptr;
}

const RunFacts& FactsOf(Served& served) {
  if (!served.facts) served.facts = SurveyProgram(std::string(served.program.name), served.program.entry);
  return *served.facts;
}

// A key as the page names it (KeyboardEvent.key) in the key map's words.
KeyPress KeyFromPage(std::string_view key, int character, bool shift, bool ctrl, bool alt) {
  using Key = KeyPress::Key;
  struct Named {
    std::string_view name;
    Key key;
  };
  static constexpr Named kNamed[] = {
      {"ArrowLeft", Key::kLeft}, {"ArrowRight", Key::kRight}, {"Home", Key::kHome},   {"End", Key::kEnd},
      {"Backspace", Key::kBackspace}, {"Escape", Key::kEscape}, {"Pause", Key::kPause}, {"Enter", Key::kEnter},
      {"F11", Key::kF11},        {"F12", Key::kF12},
  };
  KeyPress press;
  press.shift = shift;
  press.ctrl = ctrl;
  press.alt = alt;
  for (const Named& named : kNamed) {
    if (named.name == key) press.key = named.key;
  }
  if (press.key == Key::kOther && character > 0) {
    press.key = Key::kCharacter;
    press.character = char32_t(character);
  }
  return press;
}

void Command(PlayerCommand command) {
  if (!g_running) return;
  g_screen.Push(command);
  PageWake();
}

}  // namespace

int ServeWebPrograms(std::span<const WebProgram> programs) {
  for (const WebProgram& program : programs) g_programs.push_back({program, std::nullopt});
  return 0;
}

}  // namespace platform

using namespace platform;

extern "C" {

// Plays the program called `name` on the canvas, from `start_ns` (clamped
// to its last picture), paused or not, at 2^speed_log2 x, with
// loop on or off; returns the exit status of the run that ends it (the
// page calls it as an asynchronous function: the program yields to the
// browser whenever it waits, and while paused). By the time the call first
// returns to the page the run has begun, so commands reach it at once.
// `with_display` 0 makes graphics start-up fail, to show a program's failure
// path. -1: no such program, or one is playing already.
EMSCRIPTEN_KEEPALIVE int vgademos_run(const char* name, int with_display, double start_ns, int paused, int speed_log2,
                                      int loop) {
  Served* served = Find(name);
  if (!served || g_running) return -1;
  g_running = true;
  Player player;
  player.facts = FactsOf(*served);
  const int64_t last_ns = std::max<int64_t>(player.facts.last_picture_ns, 0);
  player.start_at_ns = std::isfinite(start_ns) ? std::clamp<int64_t>(int64_t(std::clamp(start_ns, 0.0, 1e18)), 0, last_ns) : 0;
  player.paused = paused != 0;
  player.loop = loop != 0;
  player.speed_log2 = std::clamp(speed_log2, kSlowestSpeedLog2, kFastestSpeedLog2);
  g_screen.BeginRun(with_display != 0);
  g_screen.ShowStatus(player.Status(player.start_at_ns, player.start_at_ns > 0));

  MachineConfig base;
  base.program_name = std::string(served->program.name);
  base.console_out = [](std::string_view text) { PageText(text.data(), int(text.size()), 1); };
  base.error_out = [](std::string_view text) { PageText(text.data(), int(text.size()), 2); };
  BrowserClock wall(PageNowMs, PageWaitMs);
  const int status = PlayProgram(served->program.entry, base, wall, g_screen, player);
  g_running = false;
  return status;
}

// What a free run of `name` found (surveyed the first time asked, a few
// milliseconds), in ns: `which` 0 the run's length, 1 its first picture,
// 2 its last. -1 for no such program or picture.
EMSCRIPTEN_KEEPALIVE double vgademos_fact_ns(const char* name, int which) {
  Served* served = Find(name);
  if (!served) return -1;
  const RunFacts& facts = FactsOf(*served);
  return double(which == 0 ? facts.end_ns : which == 1 ? facts.first_picture_ns : facts.last_picture_ns);
}

// A player command for the run playing, by its number in
// PlayerCommand::Kind, with its amount (ns, or percent); ignored when
// nothing plays.
EMSCRIPTEN_KEEPALIVE void vgademos_command(int kind, double amount) {
  if (kind < 0 || kind > int(PlayerCommand::Kind::kStop)) return;
  Command({PlayerCommand::Kind(kind), int64_t(amount)});
}

// Ends the playing run as Ctrl+C would (exit status 130).
EMSCRIPTEN_KEEPALIVE void vgademos_stop() { Command({PlayerCommand::Kind::kStop, 0}); }

// What the key map does with a key, as the page saw it: KeyboardEvent.key
// and the code point it types (0 for none). Returns 0 for none of ours,
// 2 fullscreen, 3 screenshot, 4 the keys' help, and 16 + the command's
// number for a player command, which `apply` hands to the run playing.
EMSCRIPTEN_KEEPALIVE int vgademos_key(const char* key, int character, int shift, int ctrl, int alt, int apply) {
  const KeyAction action = ActionForKey(KeyFromPage(key, character, shift, ctrl, alt));
  if (action.kind != KeyAction::Kind::kPlayer) return int(action.kind);
  if (apply) Command(action.command);
  return 16 + int(action.command.kind);
}

// The keys' help: a line per action, its keys and what it does apart by a
// tab.
EMSCRIPTEN_KEEPALIVE const char* vgademos_key_help() {
  g_text.clear();
  for (const KeyHelpRow& row : KeyHelp()) g_text.append(row.keys).append("\t").append(row.does).append("\n");
  return g_text.c_str();
}

// The player's state as last given to the screen: the position in ns, the
// speed, and flags: 1 playing a run, 2 paused, 4 loop, 8 running free to a
// moment.
EMSCRIPTEN_KEEPALIVE double vgademos_position_ns() { return double(g_screen.status().position_ns); }
EMSCRIPTEN_KEEPALIVE int vgademos_speed_log2() { return g_screen.status().speed_log2; }
EMSCRIPTEN_KEEPALIVE int vgademos_flags() {
  const PlayerStatus& s = g_screen.status();
  return (g_running ? 1 : 0) | (s.paused ? 2 : 0) | (s.loop ? 4 : 0) | (s.seeking ? 8 : 0);
}

// "3.25 s / 7.30 s" for `position_ns` of `length_ns`, as every display says it.
EMSCRIPTEN_KEEPALIVE const char* vgademos_time_text(double position_ns, double length_ns) {
  g_text = FormatSeconds(int64_t(position_ns)) + " / " + FormatSeconds(int64_t(length_ns));
  return g_text.c_str();
}

// An animation frame: the stage is `w` x `h` device pixels. Also between
// runs, so that the picture shown follows the stage's size.
EMSCRIPTEN_KEEPALIVE void vgademos_frame(int w, int h) { g_screen.Frame(w, h); }

// The picture the canvas holds as PNG bytes, with vgademos_saved_size() of
// them (0 when the moment shown has no picture). They stay valid until the
// next call.
EMSCRIPTEN_KEEPALIVE const uint8_t* vgademos_save_picture() {
  g_saved.clear();
  if (!g_screen.current().pixels.empty()) g_saved = EncodeIndexedPng(g_screen.current().View());
  return g_saved.data();
}

EMSCRIPTEN_KEEPALIVE int vgademos_saved_size() { return int(g_saved.size()); }

// The picture the canvas holds as people see it: 4:3, as wide as the
// display's picture (640 x 480, 320 x 240), scaled sharply as on screen,
// RGBA bytes, row after row; its width and height go to `size` (0 x 0 and
// null when the moment has no picture). Valid until the next call.
EMSCRIPTEN_KEEPALIVE const uint8_t* vgademos_picture_rgba(int* size) {
  const OwnedPicture& picture = g_screen.current();
  size[0] = size[1] = 0;
  if (picture.pixels.empty()) return nullptr;
  const int w = picture.width, h = picture.width * 3 / 4;
  uint32_t colors[256];
  for (size_t i = 0; i < 256; ++i) {
    const Rgb8 c = picture.palette[i];
    colors[i] = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | 0xFF000000u;
  }
  SharpScaler scaler;
  scaler.Configure(picture.width, picture.height, w, h);
  g_rgba.assign(size_t(w) * size_t(h), 0xFF000000u);
  scaler.Draw(picture.pixels, colors, g_rgba.data(), size_t(w) * 4);
  size[0] = w;
  size[1] = h;
  return reinterpret_cast<const uint8_t*>(g_rgba.data());
}

// 1 when the canvas holds a picture (there is something to save).
EMSCRIPTEN_KEEPALIVE int vgademos_has_picture() { return g_screen.current().pixels.empty() ? 0 : 1; }

}  // extern "C"
