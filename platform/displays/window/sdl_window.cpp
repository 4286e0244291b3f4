#include "displays/window/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "displays/scaling/four_three.h"
#include "displays/scaling/sharp_scale.h"

namespace platform {
namespace {

// Events are pumped at most this often. bobtrail waits every 3 ms and each
// wait polls the display; asking the window system that often costs CPU
// and shows nothing sooner than a refresh would.
constexpr Uint64 kPumpIntervalMs = 5;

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
    if (staging_) SDL_FreeSurface(staging_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(const DisplayRequest& request, std::string& why) {
    width_ = request.width;
    height_ = request.height;
    // Initial size: the largest whole multiple of the picture height that
    // fits comfortably on the desktop, at 4:3.
    int desktop_h = 768;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0) desktop_h = mode.h;
    const int n = std::max(1, int(desktop_h * 0.85) / height_);
    const int win_h = n * height_;
    const int win_w = win_h * 4 / 3;
    window_ = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_w, win_h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return Failed(why);
    if (!SDL_GetWindowSurface(window_)) return Failed(why);
    // Until the first retrace the screen is black, as the card's memory is.
    std::vector<uint8_t> black(size_t(width_) * size_t(height_), 0);
    palette_.fill(Rgb8{0, 0, 0});
    Render(black, /*full=*/true);
    return true;
  }

  void Present(const Picture& picture, int64_t /*refresh*/) override {
    if (picture.width != width_ || picture.height != height_) return;
    if (picture.palette != palette_) {
      palette_ = picture.palette;
      colors_valid_ = false;
    }
    Render(picture.pixels, false);
  }

  bool Poll() override {
    const Uint64 now = SDL_GetTicks64();
    if (now - last_pump_ms_ < kPumpIntervalMs && !closed_) return true;
    last_pump_ms_ = now;
    SDL_Event event;
    bool resized = false, exposed = false;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) closed_ = true;
      if (event.type != SDL_WINDOWEVENT) continue;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          resized = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          exposed = true;
          break;
        default:
          break;
      }
    }
    if (closed_) return false;
    if (resized && scaler_.has_picture()) {
      // The surface is new: everything is drawn again from the last picture.
      last_picture_.assign(scaler_.last_indices().begin(), scaler_.last_indices().end());
      Render(last_picture_, true);
    } else if (exposed) {
      // The surface still holds the picture; the window system lost it.
      SDL_UpdateWindowSurface(window_);
    }
    return true;
  }

 private:
  bool Failed(std::string& why) {
    why = SDL_GetError();
    return false;
  }

  // Draws `indices` into the window surface and sends what changed. `full`
  // redraws and sends everything, letterbox bars included.
  void Render(std::span<const uint8_t> indices, bool full) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    if (surface != surface_ || surface->w != surface_w_ || surface->h != surface_h_) {
      // A new surface (first use or a resize) holds nothing of ours yet.
      surface_ = surface;
      surface_w_ = surface->w;
      surface_h_ = surface->h;
      full = true;
    }
    if (full) {
      dest_ = Letterbox(surface->w, surface->h);
      scaler_.Configure(width_, height_, dest_.w, dest_.h);
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      colors_valid_ = false;
      PrepareStaging(surface);
    }
    // Pixels are written in the surface's own format; a format that is not
    // 32 bits wide goes through a 32-bit staging surface and a blit.
    SDL_Surface* target = staging_ ? staging_ : surface;
    if (target->format->BytesPerPixel != 4) {
      surface_ = nullptr;  // no staging surface: try again from scratch next time
      return;
    }
    if (!colors_valid_) {
      for (int i = 0; i < 256; ++i)
        colors_[i] = SDL_MapRGB(target->format, palette_[size_t(i)].r, palette_[size_t(i)].g, palette_[size_t(i)].b);
      colors_valid_ = true;
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    auto* pixels = static_cast<uint8_t*>(target->pixels);
    if (!staging_) pixels += size_t(dest_.y) * size_t(target->pitch) + size_t(dest_.x) * 4;
    const std::span<const PixelRect> changed =
        scaler_.Draw(indices, colors_, reinterpret_cast<uint32_t*>(pixels), size_t(target->pitch));
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);

    rects_.clear();
    for (const PixelRect& r : changed) {
      SDL_Rect rect{r.x + dest_.x, r.y + dest_.y, r.w, r.h};
      if (staging_) {
        SDL_Rect from{r.x, r.y, r.w, r.h};
        SDL_BlitSurface(staging_, &from, surface, &rect);
      }
      rects_.push_back(rect);
    }
    if (full) {
      SDL_UpdateWindowSurface(window_);
    } else if (!rects_.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
    }
  }

  void PrepareStaging(SDL_Surface* surface) {
    if (staging_) {
      SDL_FreeSurface(staging_);
      staging_ = nullptr;
    }
    if (surface->format->BytesPerPixel == 4) return;
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, dest_.w, dest_.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (staging_) SDL_SetSurfaceBlendMode(staging_, SDL_BLENDMODE_NONE);
  }

  int width_ = 0, height_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window surface last drawn on
  int surface_w_ = 0, surface_h_ = 0;
  SDL_Surface* staging_ = nullptr;
  SDL_Rect dest_{};
  SharpScaler scaler_;
  Palette palette_{};
  uint32_t colors_[256] = {};
  bool colors_valid_ = false;
  std::vector<uint8_t> last_picture_;
  std::vector<SDL_Rect> rects_;
  Uint64 last_pump_ms_ = 0;
  bool closed_ = false;
};

void SetSdlHints() {
  // The program's own handlers turn Ctrl+C into a clean end of the run; the
  // 70 Hz refresh, not the host's vsync, paces presenting.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Left to itself, SDL tries every driver it has and ends on ones that show
  // nothing (offscreen, dummy), so a host with no display would run the
  // program unseen instead of taking its failure path; and its Wayland driver
  // complains on standard error when there is no session to connect to. So
  // only drivers that put up a real window are tried, Wayland only inside a
  // session. SDL_VIDEODRIVER, when the user sets it, still decides.
  if (!std::getenv("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("XDG_RUNTIME_DIR") ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
}

}  // namespace

void PrepareSdlWindow() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  SetSdlHints();
  // The reference taken here keeps the video subsystem up between windows;
  // it is given back when the process ends.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) std::atexit([] { SDL_QuitSubSystem(SDL_INIT_VIDEO); });
}

std::unique_ptr<Display> OpenSdlWindow(const DisplayRequest& request, std::string& why) {
  SetSdlHints();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  // On X11 the window surface is a shared-memory image the server copies
  // from. Left to itself SDL would put a GL texture behind it instead, which
  // without a GPU means Mesa's software rasteriser for every frame.
  if (driver && std::string_view(driver) == "x11")
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  auto window = std::make_unique<SdlWindow>();
  if (!window->Open(request, why)) return nullptr;
  return window;
}

}  // namespace platform
