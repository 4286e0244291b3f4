// The 1200 clipped lines of a real wavemesh frame, drawn into a 640 x 350
// picture of one byte a pixel. Two frames of a virtual run: pass 100 (the
// whole mesh on the page) and pass 25 (42 segments with an end off the page,
// as many as any pass has). Drawn by:
//   Ours              platform::DrawLine, the library's line raster
//   OursViaGraphLine  graph::Line, as DrawMesh calls it (trace test, machine
//                     lookup, active page)
//   SdlSoftware       SDL2's software renderer on an 8-bit indexed surface,
//                     one SDL_RenderDrawLine a segment, flushed once a frame
//   CairoEachLine     cairo on an A8 image, antialiasing off, 1-pixel lines
//                     with square caps (so both end pixels are drawn), one
//                     stroke a segment
//   CairoOnePath      the same with all 1200 segments in one path, stroked
//                     once, the cheapest way to use cairo here
// Each leaves the previous frame's pixels in place: only the lines are timed.
//
// And the floor of a whole pass: clearing the page (memset) and writing the
// frame's pixels alone, each distinct pixel once, from a precomputed list;
// beside it, the clear plus our 1200 lines. The whole pass (clear, draw,
// build, rotate) is BM_FrameLoopPass in wavemesh_bench. These are
// measurements to compare changes by: no ratio to the floor is a goal.
//
// Counters: `pixels` is how many pixels each one's frame lights (they
// differ by the rounding rules of each raster), `clipped` how many segments
// have an end off the page.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/captured_frame.h"
#include "bench/graphics_machine.h"
#include "services/graph.h"
#include "services/line_raster.h"

namespace {

using bench::kMeshColor;
using bench::kPageHeight;
using bench::kPageWidth;
using bench::Segment;

constexpr size_t kPageBytes = size_t(kPageWidth) * kPageHeight;

// The frame of the pass given as the benchmark's argument.
const bench::Frame& Frame(const benchmark::State& state) {
  return bench::RunFrames().at(size_t(state.range(0) - 1));
}

void DrawOurs(uint8_t* page, const bench::Frame& frame) {
  for (const Segment& s : frame)
    platform::DrawLine({page, kPageWidth, kPageHeight}, s.x1, s.y1, s.x2, s.y2, kMeshColor);
}

double CountLit(const uint8_t* p, size_t n, size_t stride = 1) {
  size_t lit = 0;
  for (size_t i = 0; i < n; i += stride) lit += p[i] != 0;
  return double(lit);
}

void SetCounters(benchmark::State& state, double pixels) {
  state.counters["pixels"] = pixels;
  state.counters["clipped"] = bench::CountClipped(Frame(state));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Frame(state).size()));
}

void Passes(benchmark::internal::Benchmark* b) { b->ArgName("pass")->Arg(100)->Arg(25); }

void BM_Lines_Ours(benchmark::State& state) {
  const bench::Frame& frame = Frame(state);
  std::vector<uint8_t> page(kPageBytes, 0);
  for (auto _ : state) {
    DrawOurs(page.data(), frame);
    benchmark::ClobberMemory();
  }
  SetCounters(state, CountLit(page.data(), page.size()));
}
BENCHMARK(BM_Lines_Ours)->Apply(Passes);

void BM_Lines_OursViaGraphLine(benchmark::State& state) {
  bench::GraphicsMachine graphics;
  graph::SetColor(kMeshColor);
  const bench::Frame& frame = Frame(state);
  for (auto _ : state) {
    for (const Segment& s : frame)
      graph::Line(int16_t(s.x1), int16_t(s.y1), int16_t(s.x2), int16_t(s.y2));
    benchmark::ClobberMemory();
  }
  SetCounters(state, CountLit(graphics.machine.card().Page(1), graphics.machine.card().PageBytes()));
}
BENCHMARK(BM_Lines_OursViaGraphLine)->Apply(Passes);

void BM_Lines_SdlSoftware(benchmark::State& state) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kPageWidth, kPageHeight, 8, SDL_PIXELFORMAT_INDEX8);
  if (!surface) return state.SkipWithError(SDL_GetError());
  SDL_Color green{85, 255, 85, 255};
  SDL_SetPaletteColors(surface->format->palette, &green, kMeshColor, 1);
  SDL_FillRect(surface, nullptr, 0);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) return state.SkipWithError(SDL_GetError());
  SDL_SetRenderDrawColor(renderer, green.r, green.g, green.b, 255);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  const bench::Frame& frame = Frame(state);
  for (auto _ : state) {
    for (const Segment& s : frame) SDL_RenderDrawLine(renderer, s.x1, s.y1, s.x2, s.y2);
    SDL_RenderFlush(renderer);
    benchmark::ClobberMemory();
  }
  SetCounters(state, CountLit(static_cast<const uint8_t*>(surface->pixels), size_t(surface->pitch) * kPageHeight));
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_Lines_SdlSoftware)->Apply(Passes);

struct CairoPage {
  CairoPage() {
    surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kPageWidth, kPageHeight);
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1.0);
  }
  ~CairoPage() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  CairoPage(const CairoPage&) = delete;
  CairoPage& operator=(const CairoPage&) = delete;

  // Pixel centres are at half coordinates.
  void AddSegment(const Segment& s) {
    cairo_move_to(cr, s.x1 + 0.5, s.y1 + 0.5);
    cairo_line_to(cr, s.x2 + 0.5, s.y2 + 0.5);
  }
  double Lit() {
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const auto stride = size_t(cairo_image_surface_get_stride(surface));
    double lit = 0;
    for (size_t y = 0; y < size_t(kPageHeight); ++y) lit += CountLit(data + y * stride, size_t(kPageWidth));
    return lit;
  }

  cairo_surface_t* surface;
  cairo_t* cr;
};

void BM_Lines_CairoEachLine(benchmark::State& state) {
  CairoPage page;
  const bench::Frame& frame = Frame(state);
  for (auto _ : state) {
    for (const Segment& s : frame) {
      page.AddSegment(s);
      cairo_stroke(page.cr);
    }
    cairo_surface_flush(page.surface);
    benchmark::ClobberMemory();
  }
  SetCounters(state, page.Lit());
}
BENCHMARK(BM_Lines_CairoEachLine)->Apply(Passes);

void BM_Lines_CairoOnePath(benchmark::State& state) {
  CairoPage page;
  const bench::Frame& frame = Frame(state);
  for (auto _ : state) {
    for (const Segment& s : frame) page.AddSegment(s);
    cairo_stroke(page.cr);
    cairo_surface_flush(page.surface);
    benchmark::ClobberMemory();
  }
  SetCounters(state, page.Lit());
}
BENCHMARK(BM_Lines_CairoOnePath)->Apply(Passes);

// The distinct pixel offsets of a frame, as our raster lights them.
std::vector<uint32_t> FramePixels(const bench::Frame& frame) {
  std::vector<uint8_t> page(kPageBytes, 0);
  DrawOurs(page.data(), frame);
  std::vector<uint32_t> lit;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i]) lit.push_back(uint32_t(i));
  }
  return lit;
}

void BM_PassFloor_ClearAndPixels(benchmark::State& state) {
  std::vector<uint8_t> page(kPageBytes, 0);
  const std::vector<uint32_t> pixels = FramePixels(Frame(state));
  for (auto _ : state) {
    std::memset(page.data(), 0, page.size());
    for (uint32_t offset : pixels) page[offset] = kMeshColor;
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = double(pixels.size());
}
BENCHMARK(BM_PassFloor_ClearAndPixels)->Apply(Passes);

void BM_PassFloor_ClearOnly(benchmark::State& state) {
  std::vector<uint8_t> page(kPageBytes, 0);
  for (auto _ : state) {
    std::memset(page.data(), 0, page.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PassFloor_ClearOnly);

void BM_ClearAndLines_Ours(benchmark::State& state) {
  std::vector<uint8_t> page(kPageBytes, 0);
  const bench::Frame& frame = Frame(state);
  for (auto _ : state) {
    std::memset(page.data(), 0, page.size());
    DrawOurs(page.data(), frame);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearAndLines_Ours)->Apply(Passes);

}  // namespace

BENCHMARK_MAIN();
