// SDL alone: the yardstick for the window back end.
//
// Opens a window of the size the demos' window opens at and presents
// frames of the demo's picture size at the 70.086 Hz refresh, with no demo
// behind them, so that a whole demo run can be set beside the cost of
// merely showing its frames. Each frame changes (a few moving lines on
// black, like the wave mesh), so nothing can be skipped.
//
//   sdl_present_only [--frames N] [--size WxH] [--title T] [--mode renderer|surface]
//
// --mode renderer (the default) is what most SDL programs do: a streaming
// texture updated each frame and copied, letterboxed and scaled, by SDL's
// default renderer. --mode surface blits an 8-bit surface with a palette,
// scaled (nearest neighbour), into the window surface, kept in memory the
// X server reads (no GL texture behind it), as the demos' window does.
// Neither waits for vsync. Exits 1 when no window opens.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Refresh k starts at k * 800 * 449 / 25.175 MHz = k * 14368000000 / 1007 ns.
long long RefreshStartNs(long long k) { return k * 14'368'000'000LL / 1007; }

long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

void SleepUntilNs(long long t) {
  timespec ts{};
  ts.tv_sec = t / 1'000'000'000LL;
  ts.tv_nsec = t % 1'000'000'000LL;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

// The largest 4:3 rectangle, to the nearest pixel, centred.
SDL_Rect Letterbox(int out_w, int out_h) {
  SDL_Rect r{};
  r.w = std::min(out_w, (out_h * 8 + 3) / 6);
  r.h = std::min(out_h, (r.w * 6 + 4) / 8);
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

// A few lines that move from frame to frame, in palette index 10.
void DrawFrame(std::vector<uint8_t>& pixels, int w, int h, int frame) {
  std::fill(pixels.begin(), pixels.end(), uint8_t{0});
  for (int line = 0; line < 40; ++line) {
    for (int x = 0; x < w; ++x) {
      const int y = (x / 2 + line * 17 + frame * 3) % h;
      pixels[size_t(y) * size_t(w) + size_t(x)] = 10;
    }
  }
}

int Usage() {
  std::fprintf(stderr, "usage: sdl_present_only [--frames N] [--size WxH] [--title T] [--mode renderer|surface]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 301, w = 640, h = 350;
  std::string title = "sdl_present_only", mode = "renderer";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (arg == "--frames") {
      frames = std::atoi(value);
    } else if (arg == "--size") {
      if (std::sscanf(value, "%dx%d", &w, &h) != 2) return Usage();
    } else if (arg == "--title") {
      title = value;
    } else if (arg == "--mode") {
      mode = value;
    } else {
      return Usage();
    }
  }
  if (frames < 1 || w < 1 || h < 1 || (mode != "renderer" && mode != "surface")) return Usage();

  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (mode == "surface") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "sdl_present_only: %s\n", SDL_GetError());
    return 1;
  }
  // The same opening size as the demos' window: the largest whole multiple
  // of the picture height within 85 % of the desktop, at 4:3.
  int desktop_h = 768;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.h > 0) desktop_h = desktop.h;
  const int win_h = std::max(1, int(desktop_h * 0.85) / h) * h;
  const int win_w = win_h * 4 / 3;
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_w, win_h,
                                        SDL_WINDOW_RESIZABLE);
  if (!window) {
    std::fprintf(stderr, "sdl_present_only: %s\n", SDL_GetError());
    return 1;
  }

  SDL_Color colors[256] = {};
  colors[10] = SDL_Color{85, 255, 85, 255};
  std::vector<uint8_t> pixels(size_t(w) * size_t(h));
  std::vector<uint32_t> argb(pixels.size());
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Surface* indexed = nullptr;
  if (mode == "renderer") {
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer) texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  } else {
    indexed = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 8, w, SDL_PIXELFORMAT_INDEX8);
    if (indexed) SDL_SetPaletteColors(indexed->format->palette, colors, 0, 256);
  }
  if (mode == "renderer" ? !texture : !indexed) {
    std::fprintf(stderr, "sdl_present_only: %s\n", SDL_GetError());
    return 1;
  }

  bool closed = false;
  const long long start = NowNs();
  long long first = start * 1007 / 14'368'000'000LL;
  while (RefreshStartNs(first) < start) ++first;
  for (int frame = 0; frame < frames && !closed; ++frame) {
    SleepUntilNs(RefreshStartNs(first + frame));
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) closed = true;
    DrawFrame(pixels, w, h, frame);
    if (renderer) {
      for (size_t i = 0; i < pixels.size(); ++i) {
        const SDL_Color c = colors[pixels[i]];
        argb[i] = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
      }
      SDL_UpdateTexture(texture, nullptr, argb.data(), w * 4);
      int out_w = 0, out_h = 0;
      SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
      const SDL_Rect dest = Letterbox(out_w, out_h);
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, &dest);
      SDL_RenderPresent(renderer);
    } else {
      SDL_Surface* surface = SDL_GetWindowSurface(window);
      if (!surface) break;
      SDL_Rect dest = Letterbox(surface->w, surface->h);
      SDL_FillRect(surface, nullptr, 0);
      SDL_BlitScaled(indexed, nullptr, surface, &dest);
      SDL_UpdateWindowSurface(window);
    }
  }
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (indexed) SDL_FreeSurface(indexed);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return closed ? 130 : 0;
}
