#include "displays/window/sdl_window.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "scaling/four_three.h"
#include "scaling/sharp_scale.h"
#include "sdl_library.h"
#include "displays/window/x11_probe.h"
#include "screenshot/screenshot.h"
#include "machine/interrupt.h"

namespace platform {
namespace {

// Events are pumped at most this often. bobtrail waits every 3 ms and each
// wait polls the display; asking the window system that often costs CPU
// and shows nothing sooner than a refresh would.
constexpr Uint64 kPumpIntervalMs = 5;

// While paused the window sleeps until the window system has something for
// it. On X11 it waits on the server's connection itself, which a signal
// interrupts; the wake-up below is only a backstop. Elsewhere SDL's own wait
// sleeps through signals, so it wakes more often to look for one.
constexpr int kPausedWakeMs = 1000;
constexpr int kPausedWakeSdlMs = 100;

// How long an X server has to answer a new connection.
constexpr int kX11AnswerMs = 3000;

// In fullscreen the mouse pointer hides once it has been still this long.
constexpr Uint64 kPointerHideMs = 1500;

bool IsModifier(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

// The picture's 4:3 rectangle, centred in the output.
SDL_Rect Letterbox(int out_w, int out_h) {
  const FitRect fit = FitFourThree(out_w, out_h);
  return SDL_Rect{fit.x, fit.y, fit.w, fit.h};
}

// The window draws on the CPU into SDL's window surface: on X11 a shared
// memory image that the X server copies to the screen, elsewhere a texture
// SDL uploads. A GPU renderer would do the two scaling passes on the GPU,
// but where there is none (Xvfb, virtual machines, remote desktops) Mesa's
// software rasteriser runs them at 70 Hz over a window-sized target and
// costs most of a CPU core. Scaling in one pass straight into the surface,
// and redrawing only what changed, costs a few percent of a core anywhere.
class SdlWindow final : public Display {
 public:
  ~SdlWindow() override {
    if (staging_) Sdl().FreeSurface(staging_);
    if (window_) Sdl().DestroyWindow(window_);
    Sdl().QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(const DisplayRequest& request, std::string& why) {
    width_ = request.width;
    height_ = request.height;
    title_ = request.title;
    screenshots_ = std::make_unique<Screenshots>(request.title);
    // Initial size: the largest whole multiple of the picture height that
    // fits comfortably on the desktop, at 4:3.
    int desktop_h = 768;
    SDL_DisplayMode mode;
    if (Sdl().GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0) desktop_h = mode.h;
    const int n = std::max(1, int(desktop_h * 0.85) / height_);
    const int win_h = n * height_;
    const int win_w = win_h * 4 / 3;
    // Hidden until the first picture has been drawn into it (at the first
    // retrace): the window appears showing that picture, not an empty
    // window for the rest of the program's start-up.
    window_ = Sdl().CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_w, win_h,
                                 SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                     StartFullscreenFlag());
    if (!window_) return Failed(why);
    SDL_Surface* surface = Sdl().GetWindowSurface(window_);
    if (!surface) return Failed(why);
    // Laid out now, while hidden: the first touch of the surface's memory
    // and the scaler's is slow (every page faults in), and would otherwise
    // make the first picture late for the next retrace.
    AdoptSurface(surface);
    LayOut(surface);
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (Sdl().GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
      x11_fd_ = XConnectionNumber(wm.info.x11.display);
      // No background: shown, the window keeps what the screen held there
      // until the first picture arrives a moment later, instead of being
      // cleared to black in between.
      XSetWindowBackgroundPixmap(wm.info.x11.display, wm.info.x11.window, None);
    }
    palette_.fill(Rgb8{0, 0, 0});
    return true;
  }

  void Present(const Picture& picture, int64_t /*refresh*/) override {
    if (picture.width != width_ || picture.height != height_) return;
    colors_in_mode_ = picture.colors;
    if (picture.palette != palette_) {
      palette_ = picture.palette;
      colors_valid_ = false;
    }
    Render(picture.pixels, false);
  }

  bool Poll() override {
    const Uint64 now = Sdl().GetTicks64();
    if (now - last_pump_ms_ < kPumpIntervalMs && !closed_) return true;
    last_pump_ms_ = now;
    SDL_Event event;
    while (Sdl().PollEvent(&event)) Handle(event);
    AfterEvents();
    return !closed_;
  }

  bool TakePauseRequest() override {
    const bool requested = pause_requested_;
    pause_requested_ = false;
    return requested;
  }

  bool WaitWhilePaused() override {
    paused_ = true;
    Sdl().SetWindowTitle(window_, (title_ + " (paused)").c_str());
    for (;;) {
      SDL_Event event;
      while (Sdl().PollEvent(&event)) Handle(event);  // also sends what is queued, the title
      AfterEvents();
      if (!paused_ || closed_ || PendingSignal()) break;
      SleepUntilEvent();
    }
    paused_ = false;
    Sdl().SetWindowTitle(window_, title_.c_str());
    return !closed_;
  }

 private:
  static Uint32 StartFullscreenFlag() {
    const char* value = std::getenv("VGADEMOS_FULLSCREEN");
    return value && std::string_view(value) == "1" ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  }

  // One event: the window system's, or a key. The keys are those people
  // expect of a window showing an old PC: F11 or Alt+Enter for fullscreen,
  // Esc (or Ctrl+C and Ctrl+Q, which are keys here, not signals) to stop,
  // Pause to pause, F12 for a screenshot. While paused any other key
  // resumes, as on the PC; a modifier alone does not.
  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        return;
      case SDL_MOUSEMOTION:
        last_motion_ms_ = Sdl().GetTicks64();
        return;
      case SDL_KEYDOWN:
        HandleKey(event.key);
        return;
      case SDL_WINDOWEVENT:
        break;
      default:
        return;
    }
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        resized_ = true;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
        exposed_ = true;
        break;
      default:
        break;
    }
  }

  void HandleKey(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0, alt = (key.keysym.mod & KMOD_ALT) != 0;
    if (sym == SDLK_ESCAPE || (ctrl && (sym == SDLK_c || sym == SDLK_q))) {
      closed_ = true;
    } else if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
      if (!key.repeat) ToggleFullscreen();
    } else if (sym == SDLK_F12) {
      if (!key.repeat) screenshots_->Save(OnScreen());
    } else if (paused_) {
      if (!IsModifier(sym)) paused_ = false;
    } else if (sym == SDLK_PAUSE) {
      pause_requested_ = true;
    }
  }

  // The picture on screen: the last one drawn (black before the first).
  Picture OnScreen() {
    if (!scaler_.has_picture()) {
      last_picture_.assign(size_t(width_) * size_t(height_), 0);
      return {width_, height_, last_picture_, palette_, colors_in_mode_};
    }
    return {width_, height_, scaler_.last_indices(), palette_, colors_in_mode_};
  }

  void ToggleFullscreen() {
    const Uint32 flags = Sdl().GetWindowFlags(window_);
    const bool full = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    Sdl().SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    last_motion_ms_ = Sdl().GetTicks64();
  }

  // Sleeps until the window system sends something, a signal arrives, or
  // the pointer is due to hide.
  void SleepUntilEvent() {
    int timeout = x11_fd_ >= 0 ? kPausedWakeMs : kPausedWakeSdlMs;
    if (pointer_shown_ && Fullscreen()) {
      const Uint64 since = Sdl().GetTicks64() - last_motion_ms_;
      timeout = std::min<int>(timeout, since < kPointerHideMs ? int(kPointerHideMs - since) + 1 : 1);
    }
    if (x11_fd_ >= 0) {
      pollfd p{x11_fd_, POLLIN, 0};
      ::poll(&p, 1, timeout);
    } else {
      Sdl().WaitEventTimeout(nullptr, timeout);
    }
  }

  bool Fullscreen() const { return (Sdl().GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

  // What the events of one pump ask for, done once.
  void AfterEvents() {
    if (resized_ && scaler_.has_picture()) {
      // The surface is new: everything is drawn again from the last picture.
      last_picture_.assign(scaler_.last_indices().begin(), scaler_.last_indices().end());
      Render(last_picture_, true);
    } else if (exposed_) {
      // The surface still holds the picture; the window system lost it.
      Sdl().UpdateWindowSurface(window_);
    }
    resized_ = exposed_ = false;
    // In fullscreen the pointer would sit on the picture; it shows only
    // while it moves.
    const bool show_pointer = !Fullscreen() || Sdl().GetTicks64() - last_motion_ms_ < kPointerHideMs;
    if (show_pointer != pointer_shown_) {
      Sdl().ShowCursor(show_pointer ? SDL_ENABLE : SDL_DISABLE);
      pointer_shown_ = show_pointer;
    }
  }

  bool Failed(std::string& why) {
    why = Sdl().GetError();
    return false;
  }

  // Takes `surface` as the one drawn on; true when it is new (first use,
  // a resize, fullscreen) and so holds nothing of ours yet.
  bool AdoptSurface(SDL_Surface* surface) {
    if (surface == surface_ && surface->w == surface_w_ && surface->h == surface_h_) return false;
    surface_ = surface;
    surface_w_ = surface->w;
    surface_h_ = surface->h;
    return true;
  }

  // Places the picture on the surface and clears it, letterbox bars
  // included: the next drawing redraws everything.
  void LayOut(SDL_Surface* surface) {
    dest_ = Letterbox(surface->w, surface->h);
    scaler_.Configure(width_, height_, dest_.w, dest_.h);
    Sdl().FillRect(surface, nullptr, Sdl().MapRGB(surface->format, 0, 0, 0));
    colors_valid_ = false;
    PrepareStaging(surface);
  }

  // Draws `indices` into the window surface and sends what changed. `full`
  // redraws and sends everything, letterbox bars included.
  void Render(std::span<const uint8_t> indices, bool full) {
    SDL_Surface* surface = Sdl().GetWindowSurface(window_);
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    if (AdoptSurface(surface)) full = true;
    if (full) LayOut(surface);
    // Pixels are written in the surface's own format; a format that is not
    // 32 bits wide goes through a 32-bit staging surface and a blit.
    SDL_Surface* target = staging_ ? staging_ : surface;
    if (target->format->BytesPerPixel != 4) {
      surface_ = nullptr;  // no staging surface: try again from scratch next time
      return;
    }
    if (!colors_valid_) {
      for (int i = 0; i < 256; ++i)
        colors_[i] = Sdl().MapRGB(target->format, palette_[size_t(i)].r, palette_[size_t(i)].g, palette_[size_t(i)].b);
      colors_valid_ = true;
    }
    if (SDL_MUSTLOCK(target) && Sdl().LockSurface(target) != 0) return;
    auto* pixels = static_cast<uint8_t*>(target->pixels);
    if (!staging_) pixels += size_t(dest_.y) * size_t(target->pitch) + size_t(dest_.x) * 4;
    const std::span<const PixelRect> changed =
        scaler_.Draw(indices, colors_, reinterpret_cast<uint32_t*>(pixels), size_t(target->pitch));
    if (SDL_MUSTLOCK(target)) Sdl().UnlockSurface(target);

    if (!shown_) {
      // The first picture is in the surface: the window shows it from the
      // start. Shown in fullscreen, it takes the desktop's size, and with
      // it a new surface, on which the picture is drawn again.
      Sdl().ShowWindow(window_);
      shown_ = true;
      SDL_Surface* now = Sdl().GetWindowSurface(window_);
      if (now && AdoptSurface(now)) return Render(indices, true);
      full = true;
    }
    rects_.clear();
    for (const PixelRect& r : changed) {
      SDL_Rect rect{r.x + dest_.x, r.y + dest_.y, r.w, r.h};
      if (staging_) {
        SDL_Rect from{r.x, r.y, r.w, r.h};
        Sdl().UpperBlit(staging_, &from, surface, &rect);
      }
      rects_.push_back(rect);
    }
    if (full) {
      Sdl().UpdateWindowSurface(window_);
    } else if (!rects_.empty()) {
      Sdl().UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
    }
  }

  void PrepareStaging(SDL_Surface* surface) {
    if (staging_) {
      Sdl().FreeSurface(staging_);
      staging_ = nullptr;
    }
    if (surface->format->BytesPerPixel == 4) return;
    staging_ = Sdl().CreateRGBSurfaceWithFormat(0, dest_.w, dest_.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (staging_) Sdl().SetSurfaceBlendMode(staging_, SDL_BLENDMODE_NONE);
  }

  int width_ = 0, height_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window surface last drawn on
  int surface_w_ = 0, surface_h_ = 0;
  SDL_Surface* staging_ = nullptr;
  SDL_Rect dest_{};
  SharpScaler scaler_;
  Palette palette_{};
  int colors_in_mode_ = 16;  // of the last picture
  uint32_t colors_[256] = {};
  bool colors_valid_ = false;
  std::vector<uint8_t> last_picture_;
  std::vector<SDL_Rect> rects_;
  Uint64 last_pump_ms_ = 0;
  Uint64 last_motion_ms_ = 0;
  std::string title_;
  std::unique_ptr<Screenshots> screenshots_;
  bool closed_ = false;
  bool resized_ = false, exposed_ = false;
  bool pause_requested_ = false;
  bool paused_ = false;
  bool pointer_shown_ = true;
  bool shown_ = false;  // the window is hidden until the first picture
  int x11_fd_ = -1;  // the X server's connection, on X11
};

void SetSdlHints() {
  // The program's own handlers turn Ctrl+C into a clean end of the run; the
  // 70 Hz refresh, not the host's vsync, paces presenting.
  Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  Sdl().SetHint(SDL_HINT_RENDER_VSYNC, "0");
  Sdl().SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Left to itself, SDL tries every driver it has and ends on ones that show
  // nothing (offscreen, dummy), so a host with no display would run the
  // program unseen instead of taking its failure path; and its Wayland driver
  // complains on standard error when there is no session to connect to. So
  // only drivers that put up a real window are tried, Wayland only inside a
  // session. SDL_VIDEODRIVER, when the user sets it, still decides.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (!chosen)
    Sdl().SetHint(SDL_HINT_VIDEODRIVER, std::getenv("XDG_RUNTIME_DIR") ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
}

// An X server that takes the connection and never answers would hold
// start-up (and SDL, through signals) for good: it is asked first, once a
// process, with a deadline; a signal meanwhile ends the run as in any wait.
X11Probe AskXServer() {
  static bool asked = false;
  static X11Probe answer = X11Probe::kAnswered;
  if (asked) return answer;
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const char* x_display = std::getenv("DISPLAY");
  if (!x_display || !*x_display || (chosen && std::string_view(chosen) != "x11")) return answer;
  answer = ProbeX11Server(kX11AnswerMs);
  asked = answer != X11Probe::kInterrupted;
  return answer;
}

// A reference to SDL's video subsystem for the rest of the process: closing
// a window then leaves the connection to the window system open for the
// next. At the end, on X11, the connection simply closes with the process
// and the server frees all that was made through it; SDL's own shutdown
// would only wait on the server doing that, a few milliseconds added to
// the run.
void HoldVideoUntilExit() {
  static bool held = false;
  if (held || Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  held = true;
  std::atexit([] {
    const char* driver = Sdl().GetCurrentVideoDriver();
    if (driver && std::string_view(driver) == "x11") return;
    Sdl().QuitSubSystem(SDL_INIT_VIDEO);
  });
}

}  // namespace

void PrepareSdlWindow() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  std::string why;
  if (!LoadSdl(why)) return;  // opening says why
  SetSdlHints();
  if (AskXServer() != X11Probe::kAnswered) return;  // opening says why, or the machine acts on the signal
  HoldVideoUntilExit();
}

std::unique_ptr<Display> OpenSdlWindow(const DisplayRequest& request, std::string& why) {
  if (!LoadSdl(why)) return nullptr;
  SetSdlHints();
  switch (AskXServer()) {
    case X11Probe::kAnswered:
      break;
    case X11Probe::kSilent:
      why = "the X server of DISPLAY=" + std::string(std::getenv("DISPLAY")) + " did not answer within " +
            std::to_string(kX11AnswerMs / 1000) + " s";
      return nullptr;
    case X11Probe::kInterrupted: {
      const int signal_number = PendingSignal();
      ClearPendingSignal();
      throw RunInterrupted{ExitStatusForSignal(signal_number)};
    }
  }
  if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = Sdl().GetError();
    return nullptr;
  }
  const char* driver = Sdl().GetCurrentVideoDriver();
  // Drivers that show nothing anywhere are no display: the run would go on
  // unseen instead of falling back to the terminal or failing.
  for (const std::string_view blind : {"dummy", "offscreen", "evdev"}) {
    if (driver && driver == blind) {
      why = "SDL's " + std::string(blind) + " video driver shows no window";
      Sdl().QuitSubSystem(SDL_INIT_VIDEO);
      return nullptr;
    }
  }
  HoldVideoUntilExit();
  // On X11 the window surface is a shared-memory image the server copies
  // from. Left to itself SDL would put a GL texture behind it instead, which
  // without a GPU means Mesa's software rasteriser for every frame.
  if (driver && std::string_view(driver) == "x11")
    Sdl().SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  auto window = std::make_unique<SdlWindow>();
  if (!window->Open(request, why)) return nullptr;
  return window;
}

}  // namespace platform
