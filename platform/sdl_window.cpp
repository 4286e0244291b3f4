#include "platform/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// The shape of the picture on screen: 4:3 whatever the pixel grid.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

SDL_Rect Letterbox(int out_w, int out_h) {
  SDL_Rect r{};
  if (int64_t{out_w} * kAspectHeight > int64_t{out_h} * kAspectWidth) {
    r.h = out_h;
    r.w = out_h * kAspectWidth / kAspectHeight;
  } else {
    r.w = out_w;
    r.h = out_w * kAspectHeight / kAspectWidth;
  }
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

class SdlWindow final : public Display {
 public:
  ~SdlWindow() override {
    if (scaled_) SDL_DestroyTexture(scaled_);
    if (frame_) SDL_DestroyTexture(frame_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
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
    const int win_w = win_h * kAspectWidth / kAspectHeight;
    window_ = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_w, win_h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return Failed(why);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) return Failed(why);
    frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    if (!frame_) return Failed(why);
    SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
    argb_.assign(size_t(width_) * size_t(height_), 0xFF000000u);
    SDL_UpdateTexture(frame_, nullptr, argb_.data(), width_ * 4);
    Render();
    return true;
  }

  void Present(const Picture& picture, int64_t /*refresh*/) override {
    if (picture.width != width_ || picture.height != height_ || !picture.palette) return;
    const Palette& pal = *picture.palette;
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i)
      lut[i] = 0xFF000000u | uint32_t(pal[i].r) << 16 | uint32_t(pal[i].g) << 8 | uint32_t(pal[i].b);
    const uint8_t* src = picture.pixels.data();
    bool changed = false;
    for (size_t i = 0, n = argb_.size(); i < n; ++i) {
      const uint32_t c = lut[src[i]];
      changed |= c != argb_[i];
      argb_[i] = c;
    }
    if (!changed) return;  // the same picture again: the window already shows it
    SDL_UpdateTexture(frame_, nullptr, argb_.data(), width_ * 4);
    Render();
  }

  bool Poll() override {
    SDL_Event event;
    bool redraw = false;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) closed_ = true;
      if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED)
          redraw = true;
      }
    }
    if (redraw && !closed_) Render();
    return !closed_;
  }

 private:
  bool Failed(std::string& why) {
    why = SDL_GetError();
    return false;
  }

  void Render() {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (out_w > 0 && out_h > 0) {
      const SDL_Rect dest = Letterbox(out_w, out_h);
      // Whole multiples at least as large as the destination in each axis.
      const int fx = std::max(1, (dest.w + width_ - 1) / width_);
      const int fy = std::max(1, (dest.h + height_ - 1) / height_);
      if (fx == 1 && fy == 1) {
        SDL_RenderCopy(renderer_, frame_, nullptr, &dest);
      } else {
        if (!scaled_ || fx != fx_ || fy != fy_) {
          if (scaled_) SDL_DestroyTexture(scaled_);
          scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_ * fx,
                                      height_ * fy);
          if (scaled_) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
          fx_ = fx;
          fy_ = fy;
        }
        if (scaled_ && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
          SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
          SDL_SetRenderTarget(renderer_, nullptr);
          SDL_RenderCopy(renderer_, scaled_, nullptr, &dest);
        } else {
          SDL_RenderCopy(renderer_, frame_, nullptr, &dest);
        }
      }
    }
    SDL_RenderPresent(renderer_);
  }

  int width_ = 0, height_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;
  SDL_Texture* scaled_ = nullptr;
  int fx_ = 0, fy_ = 0;
  std::vector<uint32_t> argb_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<Display> OpenSdlWindow(const DisplayRequest& request, std::string& why) {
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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
    return nullptr;
  }
  auto window = std::make_unique<SdlWindow>();
  if (!window->Open(request, why)) return nullptr;
  return window;
}

}  // namespace platform
