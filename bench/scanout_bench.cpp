// Scan-out: turning a picture of palette indices into 32-bit ARGB pixels
// through the palette, as a window back end does at every retrace.
//   Ours               a 256-entry table built from the palette, then
//                      platform::ScanOut through it (runs of one index
//                      filled, 16-colour blocks shuffled, the rest looked up)
//   Plain              the same table, then one look-up a pixel
//   SdlBlit            SDL2 blitting an 8-bit indexed surface into an
//                      ARGB8888 surface made once
//   SdlConvertSurface  SDL_ConvertSurfaceFormat to ARGB8888, which makes a
//                      new surface each time, as a one-call user would
//   SharpScaler1to1    the window back end's scaler (platform/scaling) at
//   SharpScaler2x, 3x  one, two and three output pixels per picture pixel
//                      each way, fed two pictures that differ in every
//                      pixel by turns, so that its redraw-what-changed never
//                      skips anything
//   SdlBlitScaled2x,3x SDL's nearest-neighbour scaled blit to two and three
//                      times the size each way (see below)
// All of them take the palette anew each frame (ours rebuilds its table, SDL
// gets SDL_SetPaletteColors and rebuilds its colour map), since the demos
// change colours between frames. Two pictures, each taken from a virtual
// run: a 640 x 350 page of wavemesh and bobtrail's 320 x 200 final picture.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bobtrail/program_flow.h"
#include "displays/recorder/recorder.h"
#include "scaling/scan_out.h"
#include "scaling/sharp_scale.h"
#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/palette.h"
#include "machine/program.h"
#include "wavemesh/frame_loop.h"

namespace {

struct Source {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  platform::Palette palette{};
};

// A picture a demo really shows: the look-ups depend on the indices (a run
// of one index is faster than a spread), so made-up content would mislead.
// `nth` counts the pictures presented from 1; 0 takes the last one shown
// before the program left graphics mode.
Source Capture(platform::ProgramEntry program, const char* name, int nth) {
  Source source;
  int presented = 0;
  auto keep = [&source](const platform::Picture& p) {
    source.width = p.width;
    source.height = p.height;
    source.pixels.assign(p.pixels.begin(), p.pixels.end());
    source.palette = p.palette;
  };
  platform::VirtualClock clock;
  platform::MachineConfig config;
  config.program_name = name;
  config.clock = &clock;
  config.open_display = platform::RecorderOpener(
      [&](const platform::Picture& p, int64_t) {
        if (++presented == nth) keep(p);
      },
      [&](const platform::Picture& p, int64_t) {
        if (nth == 0) keep(p);
      });
  platform::Machine machine(std::move(config));
  if (platform::RunOnMachine(machine, program) != 0 || source.pixels.empty()) {
    std::fprintf(stderr, "scanout_bench: the %s run gave no picture\n", name);
    std::abort();
  }
  return source;
}

// Pass 100 or so of wavemesh; the last picture of bobtrail, trails and text.
const Source& Picture(const benchmark::State& state) {
  static const Source page = Capture(wavemesh::WavemeshProgram, "wavemesh", 100);
  static const Source picture = Capture(bobtrail::BobtrailProgram, "bobtrail", 0);
  return state.range(0) == 640 ? page : picture;
}

// The window's scan-out: a 256-entry table built from the palette, then
// platform::ScanOut through it; and the plain one look-up a pixel.
template <auto ScanOut>
void PaletteToArgb(const Source& s, uint32_t* out) {
  uint32_t lut[256];
  for (int i = 0; i < 256; ++i) {
    const platform::Rgb8 c = s.palette[size_t(i)];
    lut[i] = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
  }
  ScanOut(s.pixels.data(), s.pixels.size(), lut, out);
}

void Sizes(benchmark::internal::Benchmark* b) { b->ArgNames({"w", "h"})->Args({640, 350})->Args({320, 200}); }

template <auto ScanOut>
void BM_Scanout(benchmark::State& state) {
  const Source& s = Picture(state);
  std::vector<uint32_t> argb(s.pixels.size());
  for (auto _ : state) {
    PaletteToArgb<ScanOut>(s, argb.data());
    benchmark::DoNotOptimize(argb.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(argb.size() * 4));
}
void BM_Scanout_Ours(benchmark::State& state) { BM_Scanout<platform::ScanOut>(state); }
void BM_Scanout_Plain(benchmark::State& state) { BM_Scanout<platform::ScanOutPlain>(state); }
BENCHMARK(BM_Scanout_Ours)->Apply(Sizes);
BENCHMARK(BM_Scanout_Plain)->Apply(Sizes);

// An 8-bit indexed SDL surface over the source's pixels.
struct IndexedSurface {
  explicit IndexedSurface(Source& s)
      : surface(SDL_CreateRGBSurfaceWithFormatFrom(s.pixels.data(), s.width, s.height, 8, s.width,
                                                   SDL_PIXELFORMAT_INDEX8)) {
    for (size_t i = 0; i < 256; ++i) colors[i] = {s.palette[i].r, s.palette[i].g, s.palette[i].b, 255};
  }
  ~IndexedSurface() { SDL_FreeSurface(surface); }
  IndexedSurface(const IndexedSurface&) = delete;
  IndexedSurface& operator=(const IndexedSurface&) = delete;

  void TakePalette() { SDL_SetPaletteColors(surface->format->palette, colors, 0, 256); }

  SDL_Surface* surface;
  SDL_Color colors[256];
};

void BM_Scanout_SdlBlit(benchmark::State& state) {
  Source s = Picture(state);
  IndexedSurface src(s);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!src.surface || !dst) return state.SkipWithError(SDL_GetError());
  for (auto _ : state) {
    src.TakePalette();
    if (SDL_BlitSurface(src.surface, nullptr, dst, nullptr) != 0) return state.SkipWithError(SDL_GetError());
    benchmark::DoNotOptimize(dst->pixels);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.pixels.size() * 4));
  SDL_FreeSurface(dst);
}
BENCHMARK(BM_Scanout_SdlBlit)->Apply(Sizes);

void BM_Scanout_SdlConvertSurface(benchmark::State& state) {
  Source s = Picture(state);
  IndexedSurface src(s);
  if (!src.surface) return state.SkipWithError(SDL_GetError());
  for (auto _ : state) {
    src.TakePalette();
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(src.surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return state.SkipWithError(SDL_GetError());
    benchmark::DoNotOptimize(argb->pixels);
    SDL_FreeSurface(argb);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.pixels.size() * 4));
}
BENCHMARK(BM_Scanout_SdlConvertSurface)->Apply(Sizes);

void BM_Scanout_SharpScaler(benchmark::State& state, int scale) {
  const Source& s = Picture(state);
  std::vector<uint8_t> other(s.pixels);
  for (uint8_t& index : other) index ^= 1;
  const int out_w = s.width * scale, out_h = s.height * scale;
  std::vector<uint32_t> argb(size_t(out_w) * size_t(out_h));
  platform::SharpScaler scaler;
  scaler.Configure(s.width, s.height, out_w, out_h);
  uint32_t colors[256];
  bool flip = false;
  for (auto _ : state) {
    for (size_t i = 0; i < 256; ++i)
      colors[i] = 0xFF000000u | uint32_t(s.palette[i].r) << 16 | uint32_t(s.palette[i].g) << 8 | s.palette[i].b;
    flip = !flip;
    const auto changed = scaler.Draw(flip ? other : s.pixels, colors, argb.data(), size_t(out_w) * 4);
    benchmark::DoNotOptimize(changed.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(argb.size() * 4));
}
void BM_Scanout_SharpScaler1to1(benchmark::State& state) { BM_Scanout_SharpScaler(state, 1); }
void BM_Scanout_SharpScaler2x(benchmark::State& state) { BM_Scanout_SharpScaler(state, 2); }
void BM_Scanout_SharpScaler3x(benchmark::State& state) { BM_Scanout_SharpScaler(state, 3); }
BENCHMARK(BM_Scanout_SharpScaler1to1)->Apply(Sizes);
BENCHMARK(BM_Scanout_SharpScaler2x)->Apply(Sizes);
BENCHMARK(BM_Scanout_SharpScaler3x)->Apply(Sizes);

// SDL's own scaled blit into a surface `scale` times as large each way.
// SDL_BlitScaled cannot scale an indexed surface into a 32-bit one, so the
// picture is first blitted into a 32-bit surface of its own size (as in
// SdlBlit), which SDL_BlitScaled then stretches: the cheapest way SDL has.
void BM_Scanout_SdlBlitScaled(benchmark::State& state, int scale) {
  Source s = Picture(state);
  IndexedSurface src(s);
  SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* dst =
      SDL_CreateRGBSurfaceWithFormat(0, s.width * scale, s.height * scale, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!src.surface || !argb || !dst) return state.SkipWithError(SDL_GetError());
  for (auto _ : state) {
    src.TakePalette();
    if (SDL_BlitSurface(src.surface, nullptr, argb, nullptr) != 0 || SDL_BlitScaled(argb, nullptr, dst, nullptr) != 0)
      return state.SkipWithError(SDL_GetError());
    benchmark::DoNotOptimize(dst->pixels);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst->w) * dst->h * 4);
  SDL_FreeSurface(dst);
  SDL_FreeSurface(argb);
}
void BM_Scanout_SdlBlitScaled2x(benchmark::State& state) { BM_Scanout_SdlBlitScaled(state, 2); }
void BM_Scanout_SdlBlitScaled3x(benchmark::State& state) { BM_Scanout_SdlBlitScaled(state, 3); }
BENCHMARK(BM_Scanout_SdlBlitScaled2x)->Apply(Sizes);
BENCHMARK(BM_Scanout_SdlBlitScaled3x)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
