#include "displays/window/sdl_window.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "displays/overlay/player_overlay.h"
#include "displays/window/x11_probe.h"
#include "scaling/four_three.h"
#include "scaling/sharp_scale.h"
#include "screenshot/screenshot.h"
#include "machine/interrupt.h"
#include "sdl_keys.h"
#include "sdl_library.h"

// Xlib (through SDL_syswm.h) names an event type KeyPress, as a macro.
#undef KeyPress

namespace platform {
namespace {

// Events are pumped at most this often. bobtrail waits every 3 ms and each
// wait polls the screen; asking the window system that often costs CPU
// and shows nothing sooner than a refresh would.
constexpr Uint64 kPumpIntervalMs = 5;

// Elsewhere than on X11, SDL's own wait sleeps through signals, so a
// paused run wakes this often to look for one.
constexpr int kPausedWakeSdlMs = 100;

// How long an X server has to answer a new connection.
constexpr int kX11AnswerMs = 3000;

// In fullscreen the mouse pointer hides once it has been still this long.
constexpr Uint64 kPointerHideMs = 1500;

// The on-screen display stays this long after each command.
constexpr Uint64 kStatusShownMs = 1500;

// A running position is drawn again at most this often: nobody reads
// hundredths changing at 70 Hz, and each drawing costs the process and the
// window system a little. Anything else the display shows changes at once.
constexpr Uint64 kRunningPositionMs = 100;

// With VGADEMOS_SCREEN_LOG=1 the window notes on standard error each
// command, picture and black it shows, with the monotonic clock's time in
// milliseconds: for tests and figures that need to know which retrace is
// on screen, and how soon after a key it came.
bool ScreenLogWanted() {
  static const bool wanted = [] {
    const char* value = std::getenv("VGADEMOS_SCREEN_LOG");
    return value && std::string_view(value) == "1";
  }();
  return wanted;
}

void ScreenLog(const char* what, long long number) {
  if (!ScreenLogWanted()) return;
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  std::fprintf(stderr, "screen: %s %lld at %.3f ms\n", what, number, double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6);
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
//
// The on-screen display is drawn over that, after what lay under it is
// saved; before the picture is drawn again, and when the display goes,
// that is put back, so the picture under it is always exactly the
// machine's and the scaler finds the surface as it left it.
class SdlScreen final : public Screen {
 public:
  ~SdlScreen() override {
    if (staging_) Sdl().FreeSurface(staging_);
    if (window_) Sdl().DestroyWindow(window_);
    Sdl().QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(const DisplayRequest& request, std::string& why) {
    picture_w_ = request.width;
    picture_h_ = request.height;
    title_ = request.title;
    screenshots_ = std::make_unique<Screenshots>(request.title);
    // Initial size: the largest whole multiple of the picture height that
    // fits comfortably on the desktop, at 4:3.
    int desktop_h = 768;
    SDL_DisplayMode mode;
    if (Sdl().GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0) desktop_h = mode.h;
    const int n = std::max(1, int(desktop_h * 0.85) / std::max(picture_h_, 1));
    const int win_h = n * std::max(picture_h_, 1);
    const int win_w = win_h * 4 / 3;
    // Hidden while its surface is laid out and cleared: it appears black.
    window_ = Sdl().CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_w, win_h,
                                 SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                     StartFullscreenFlag());
    if (!window_) return Failed(why);
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (Sdl().GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
      x11_fd_ = XConnectionNumber(wm.info.x11.display);
      // No background: on a resize the window keeps what it showed until
      // it is drawn again, instead of being cleared to black in between.
      XSetWindowBackgroundPixmap(wm.info.x11.display, wm.info.x11.window, None);
    }
    Sdl().StartTextInput();
    palette_.fill(Rgb8{0, 0, 0});
    Sdl().ShowWindow(window_);
    // Laid out now: the first touch of the surface's memory and the
    // scaler's is slow (every page faults in), and would otherwise make
    // the first picture late for its retrace.
    if (!Sdl().GetWindowSurface(window_)) return Failed(why);
    Render(true);
    ScreenLog("open", 0);
    return true;
  }

  std::unique_ptr<Display> OpenDisplay(const DisplayRequest& request, std::string& /*why*/) override {
    if (request.width != picture_w_ || request.height != picture_h_) {
      // Another size of picture: laid out anew at the next drawing.
      picture_w_ = request.width;
      picture_h_ = request.height;
      surface_ = nullptr;
    }
    return std::make_unique<PictureDisplay>(*this);
  }

  void ShowBlack() override {
    ScreenLog("black", 0);
    if (!has_picture_) return;
    has_picture_ = false;
    Render(true);
  }

  void Poll(std::vector<PlayerCommand>& commands) override {
    const Uint64 now = Sdl().GetTicks64();
    if (now - last_pump_ms_ >= kPumpIntervalMs || closed_) Pump();
    commands.insert(commands.end(), pending_.begin(), pending_.end());
    pending_.clear();
    if (closed_) commands.push_back({PlayerCommand::Kind::kStop});
  }

  void WaitForInput(int timeout_ms) override {
    Pump();
    if (!pending_.empty() || closed_ || PendingSignal()) return;
    int timeout = x11_fd_ >= 0 ? timeout_ms : std::min(timeout_ms, kPausedWakeSdlMs);
    if (pointer_shown_ && Fullscreen()) {
      const Uint64 since = Sdl().GetTicks64() - last_motion_ms_;
      timeout = std::min<int>(timeout, since < kPointerHideMs ? int(kPointerHideMs - since) + 1 : 1);
    }
    if (x11_fd_ >= 0) {
      // A signal interrupts the wait (the handlers do not restart calls).
      pollfd p{x11_fd_, POLLIN, 0};
      ::poll(&p, 1, std::max(timeout, 0));
    } else {
      Sdl().WaitEventTimeout(nullptr, std::max(timeout, 0));
    }
    Pump();
  }

  void ShowStatus(const PlayerStatus& status) override {
    if (status.paused != status_.paused)
      Sdl().SetWindowTitle(window_, (status.paused ? title_ + " (paused)" : title_).c_str());
    status_ = status;
    status_known_ = true;
    RefreshOverlay();
  }

  // A picture from the machine, scanned out at retrace `refresh`.
  void Present(const Picture& picture, int64_t refresh) {
    if (picture.width != picture_w_ || picture.height != picture_h_) return;
    colors_in_mode_ = picture.colors;
    if (picture.palette != palette_) {
      palette_ = picture.palette;
      colors_valid_ = false;
    }
    if (!has_picture_) surface_ = nullptr;  // from black: drawn whole
    has_picture_ = true;
    last_picture_.assign(picture.pixels.begin(), picture.pixels.end());
    Render(false);
    ScreenLog("present", refresh);
  }

 private:
  // A graphics mode of a run, presenting on this screen. Closing it leaves
  // the picture up: the screen shows it until the next, or until black.
  class PictureDisplay final : public Display {
   public:
    explicit PictureDisplay(SdlScreen& screen) : screen_(screen) {}
    void Present(const Picture& picture, int64_t refresh) override { screen_.Present(picture, refresh); }

   private:
    SdlScreen& screen_;
  };

  // The canvas the picture and the on-screen display are drawn on, and
  // where it sits in the window surface.
  struct Canvas {
    OverlayCanvas pixels;
    int x = 0, y = 0;
  };

  static Uint32 StartFullscreenFlag() {
    const char* value = std::getenv("VGADEMOS_FULLSCREEN");
    return value && std::string_view(value) == "1" ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  }

  // Takes what the window system and the person sent since the last pump.
  void Pump() {
    last_pump_ms_ = Sdl().GetTicks64();
    SDL_Event event;
    while (Sdl().PollEvent(&event)) Handle(event);
    AfterEvents();
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        return;
      case SDL_MOUSEMOTION:
        last_motion_ms_ = Sdl().GetTicks64();
        return;
      case SDL_KEYDOWN:
        last_key_repeats_ = event.key.repeat != 0;
        if (const std::optional<KeyPress> press = KeyPressOfKeyDown(event.key.keysym)) Act(*press);
        return;
      case SDL_TEXTINPUT:
        if (const std::optional<KeyPress> press = KeyPressOfText(event.text.text, Uint16(Sdl().GetModState())))
          Act(*press);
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

  // A key: the machine's commands are kept for the next Poll; the screen
  // does its own. A held key repeats seeks and steps, not screenshots.
  void Act(const KeyPress& press) {
    const KeyAction action = ActionForKey(press);
    switch (action.kind) {
      case KeyAction::Kind::kNone:
        return;
      case KeyAction::Kind::kPlayer:
        ScreenLog("command", static_cast<long long>(action.command.kind));
        pending_.push_back(action.command);
        status_until_ms_ = Sdl().GetTicks64() + kStatusShownMs;
        return;
      case KeyAction::Kind::kFullscreen:
        if (!last_key_repeats_) ToggleFullscreen();
        return;
      case KeyAction::Kind::kScreenshot:
        if (!last_key_repeats_) screenshots_->Save(OnScreen());
        return;
      case KeyAction::Kind::kHelp:
        if (!last_key_repeats_) help_shown_ = !help_shown_;
        return;
    }
  }

  // The machine's picture on screen (black before the first and in text
  // mode), never the on-screen display.
  Picture OnScreen() {
    if (!has_picture_) {
      black_picture_.assign(size_t(picture_w_) * size_t(picture_h_), 0);
      return {picture_w_, picture_h_, black_picture_, palette_, colors_in_mode_};
    }
    return {picture_w_, picture_h_, last_picture_, palette_, colors_in_mode_};
  }

  void ToggleFullscreen() {
    const Uint32 flags = Sdl().GetWindowFlags(window_);
    const bool full = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    Sdl().SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    last_motion_ms_ = Sdl().GetTicks64();
  }

  bool Fullscreen() const { return (Sdl().GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

  // What the events of one pump ask for, done once.
  void AfterEvents() {
    if (resized_) {
      Render(true);  // the surface is new: everything is drawn again
    } else if (exposed_) {
      // The surface still holds the picture; the window system lost it.
      Sdl().UpdateWindowSurface(window_);
    }
    resized_ = exposed_ = false;
    RefreshOverlay();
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

  // The status band is up while there is no picture to watch (text mode,
  // as in wavemesh's opening pause: the position runs, so the wait reads
  // as the program's), while paused, and for a moment after each command.
  bool StatusWanted() const {
    return status_known_ && (!has_picture_ || status_.paused || Sdl().GetTicks64() < status_until_ms_);
  }

  // What the on-screen display would draw now; drawn again only when that
  // changes.
  struct OverlayLook {
    bool status = false, help = false;
    std::string line;
    int played_px = 0;
    bool operator==(const OverlayLook&) const = default;
  };

  OverlayLook WantedLook(const Canvas& canvas) const {
    OverlayLook look;
    look.status = StatusWanted();
    look.help = help_shown_;
    if (look.status) {
      look.line = StatusLine(status_, false);
      look.played_px = PlayedWidthPx(status_, canvas.pixels.width);
    }
    return look;
  }

  // The canvas: the staging surface for a window surface that is not 32
  // bits a pixel, else the window surface itself.
  std::optional<Canvas> CanvasOf(SDL_Surface* surface) const {
    SDL_Surface* target = staging_ ? staging_ : surface;
    if (target->format->BytesPerPixel != 4) return std::nullopt;
    Canvas canvas;
    canvas.pixels = {static_cast<uint32_t*>(target->pixels), size_t(target->pitch), target->w, target->h};
    if (staging_) {
      canvas.x = dest_.x;
      canvas.y = dest_.y;
    }
    return canvas;
  }

  // Takes the on-screen display away, noting the rectangles given back.
  void TakeOverlayAway(const Canvas& canvas) {
    for (SavedArea* area : {&help_area_, &status_area_}) {
      const OverlayRect back = area->Restore(canvas.pixels);
      if (!back.empty()) changed_.push_back(back);
    }
    drawn_look_ = {};
  }

  // True when the status differs from what is drawn only in a position
  // that runs on (the line's numbers and the bar): playing, not paused.
  bool OnlyPositionMoved() const {
    return !status_.paused && !drawn_status_.paused && drawn_status_.speed_log2 == status_.speed_log2 &&
           drawn_status_.loop == status_.loop && drawn_status_.position_ns <= status_.position_ns;
  }

  void DrawOverlay(const Canvas& canvas, const OverlayLook& look) {
    const int scale = OverlayScale(canvas.pixels.height);
    if (look.status) {
      drawn_status_ = status_;
      status_drawn_ms_ = Sdl().GetTicks64();
    }
    if (look.status) {
      const OverlayRect band = StatusBandRect(canvas.pixels.width, canvas.pixels.height, scale);
      status_area_.Save(canvas.pixels, band);
      DrawStatusBand(canvas.pixels, band, status_, overlay_colors_, scale);
      changed_.push_back(band);
    }
    if (look.help) {
      int help_scale = scale;
      const OverlayRect box = HelpBoxRect(canvas.pixels.width, canvas.pixels.height, KeyHelp(), help_scale);
      help_area_.Save(canvas.pixels, box);
      DrawHelpBox(canvas.pixels, canvas.pixels.Clip(box), KeyHelp(), overlay_colors_, help_scale);
      changed_.push_back(canvas.pixels.Clip(box));
    }
    drawn_look_ = look;
  }

  // Draws the on-screen display again when what it shows has changed.
  void RefreshOverlay() {
    SDL_Surface* surface = Sdl().GetWindowSurface(window_);
    if (!surface || surface != surface_ || surface->w != surface_w_ || surface->h != surface_h_) return;
    const std::optional<Canvas> canvas = CanvasOf(surface);
    if (!canvas) return;
    const OverlayLook look = WantedLook(*canvas);
    if (look == drawn_look_) return;
    const Uint64 now = Sdl().GetTicks64();
    if (look.status && drawn_look_.status && look.help == drawn_look_.help && OnlyPositionMoved() &&
        now - status_drawn_ms_ < kRunningPositionMs)
      return;
    if (SDL_MUSTLOCK(surface) && Sdl().LockSurface(surface) != 0) return;
    changed_.clear();
    TakeOverlayAway(*canvas);
    DrawOverlay(*canvas, look);
    if (SDL_MUSTLOCK(surface)) Sdl().UnlockSurface(surface);
    Send(surface, *canvas, false);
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
    scaler_.Configure(std::max(picture_w_, 1), std::max(picture_h_, 1), dest_.w, dest_.h);
    Sdl().FillRect(surface, nullptr, Sdl().MapRGB(surface->format, 0, 0, 0));
    colors_valid_ = false;
    PrepareStaging(surface);
    status_area_.Forget();
    help_area_.Forget();
    drawn_look_ = {};
  }

  // Draws the picture (or black) and the on-screen display into the window
  // surface, and sends what changed. `full` redraws and sends everything,
  // letterbox bars included.
  void Render(bool full) {
    SDL_Surface* surface = Sdl().GetWindowSurface(window_);
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    if (AdoptSurface(surface)) full = true;
    if (full) LayOut(surface);
    // Pixels are written in the surface's own format; a format that is not
    // 32 bits wide goes through a 32-bit staging surface and a blit.
    const std::optional<Canvas> canvas = CanvasOf(surface);
    if (!canvas) {
      surface_ = nullptr;  // no staging surface: try again from scratch next time
      return;
    }
    SDL_Surface* target = staging_ ? staging_ : surface;
    if (!colors_valid_) {
      for (int i = 0; i < 256; ++i)
        colors_[i] = Sdl().MapRGB(target->format, palette_[size_t(i)].r, palette_[size_t(i)].g, palette_[size_t(i)].b);
      const SDL_PixelFormat& f = *target->format;
      overlay_colors_ = OverlayColors::FromMasks(f.Rmask, f.Gmask, f.Bmask, f.Amask);
      colors_valid_ = true;
    }
    if (SDL_MUSTLOCK(target) && Sdl().LockSurface(target) != 0) return;
    changed_.clear();
    TakeOverlayAway(*canvas);
    if (has_picture_) {
      auto* pixels = static_cast<uint8_t*>(target->pixels);
      if (!staging_) pixels += size_t(dest_.y) * size_t(target->pitch) + size_t(dest_.x) * 4;
      for (const PixelRect& r : scaler_.Draw(last_picture_, colors_, reinterpret_cast<uint32_t*>(pixels),
                                             size_t(target->pitch))) {
        const int x = staging_ ? r.x : r.x + dest_.x, y = staging_ ? r.y : r.y + dest_.y;
        changed_.push_back({x, y, r.w, r.h});
      }
    } else if (staging_) {
      Sdl().FillRect(staging_, nullptr, Sdl().MapRGB(staging_->format, 0, 0, 0));
      changed_.push_back({0, 0, staging_->w, staging_->h});
    }
    DrawOverlay(*canvas, WantedLook(*canvas));
    if (SDL_MUSTLOCK(target)) Sdl().UnlockSurface(target);
    Send(surface, *canvas, full);
  }

  // Sends the rectangles of changed_ (canvas coordinates) to the window,
  // through the staging surface's blit when there is one.
  void Send(SDL_Surface* surface, const Canvas& canvas, bool full) {
    rects_.clear();
    for (const OverlayRect& r : changed_) {
      if (r.empty()) continue;
      SDL_Rect rect{r.x + canvas.x, r.y + canvas.y, r.w, r.h};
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

  int picture_w_ = 0, picture_h_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window surface last drawn on
  int surface_w_ = 0, surface_h_ = 0;
  SDL_Surface* staging_ = nullptr;
  SDL_Rect dest_{};
  SharpScaler scaler_;
  Palette palette_{};
  int colors_in_mode_ = 16;  // of the last picture
  uint32_t colors_[256] = {};
  OverlayColors overlay_colors_;
  bool colors_valid_ = false;
  // The machine's picture on screen; has_picture_ is false while the screen
  // shows black (before the first picture, and in text mode).
  std::vector<uint8_t> last_picture_;
  bool has_picture_ = false;
  std::vector<uint8_t> black_picture_;
  std::vector<OverlayRect> changed_;
  std::vector<SDL_Rect> rects_;
  // The on-screen display: what it shows, and what lies under it.
  PlayerStatus status_{};
  bool status_known_ = false;
  Uint64 status_until_ms_ = 0;
  bool help_shown_ = false;
  OverlayLook drawn_look_;
  PlayerStatus drawn_status_{};  // the status the band shows
  Uint64 status_drawn_ms_ = 0;
  SavedArea status_area_, help_area_;
  std::vector<PlayerCommand> pending_;
  Uint64 last_pump_ms_ = 0;
  Uint64 last_motion_ms_ = 0;
  std::string title_;
  std::unique_ptr<Screenshots> screenshots_;
  bool closed_ = false;
  bool resized_ = false, exposed_ = false;
  bool last_key_repeats_ = false;
  bool pointer_shown_ = true;
  int x11_fd_ = -1;  // the X server's connection, on X11
};

// One run on a window of its own, for a host that shows a single run on
// displays: the window's screen behind a display. It takes no keys.
class SoleWindowDisplay final : public Display {
 public:
  SoleWindowDisplay(std::unique_ptr<Screen> screen, std::unique_ptr<Display> display)
      : screen_(std::move(screen)), display_(std::move(display)) {}
  void Present(const Picture& picture, int64_t refresh) override { display_->Present(picture, refresh); }

 private:
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<Display> display_;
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

namespace {

// SDL's video, ready for a window; false with the reason in `why`.
bool StartVideo(std::string& why) {
  if (!LoadSdl(why)) return false;
  SetSdlHints();
  switch (AskXServer()) {
    case X11Probe::kAnswered:
      break;
    case X11Probe::kSilent:
      why = "the X server of DISPLAY=" + std::string(std::getenv("DISPLAY")) + " did not answer within " +
            std::to_string(kX11AnswerMs / 1000) + " s";
      return false;
    case X11Probe::kInterrupted: {
      const int signal_number = PendingSignal();
      ClearPendingSignal();
      throw RunInterrupted{ExitStatusForSignal(signal_number)};
    }
  }
  if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = Sdl().GetError();
    return false;
  }
  const char* driver = Sdl().GetCurrentVideoDriver();
  // Drivers that show nothing anywhere are no display: the run would go on
  // unseen instead of falling back to the terminal or failing.
  for (const std::string_view blind : {"dummy", "offscreen", "evdev"}) {
    if (driver && driver == blind) {
      why = "SDL's " + std::string(blind) + " video driver shows no window";
      Sdl().QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
  }
  HoldVideoUntilExit();
  // On X11 the window surface is a shared-memory image the server copies
  // from. Left to itself SDL would put a GL texture behind it instead, which
  // without a GPU means Mesa's software rasteriser for every frame.
  if (driver && std::string_view(driver) == "x11")
    Sdl().SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  return true;
}

std::unique_ptr<SdlScreen> OpenScreen(const DisplayRequest& request, std::string& why) {
  if (!StartVideo(why)) return nullptr;
  auto screen = std::make_unique<SdlScreen>();
  if (!screen->Open(request, why)) return nullptr;
  return screen;
}

}  // namespace

std::unique_ptr<Screen> OpenSdlScreen(const DisplayRequest& request, std::string& why) {
  return OpenScreen(request, why);
}

std::unique_ptr<Display> OpenSdlWindow(const DisplayRequest& request, std::string& why) {
  std::unique_ptr<SdlScreen> screen = OpenScreen(request, why);
  if (!screen) return nullptr;
  std::unique_ptr<Display> display = screen->OpenDisplay(request, why);
  return std::make_unique<SoleWindowDisplay>(std::move(screen), std::move(display));
}

}  // namespace platform
