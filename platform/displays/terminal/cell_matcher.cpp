#include "displays/terminal/cell_matcher.h"

#include <bit>
#include <span>
#include <vector>

#include "displays/terminal/cell_symbols.h"

namespace platform::terminal {
namespace {

// The pixels within one pixel (each way, diagonals too) of `pixels`.
uint64_t Widen(uint64_t pixels) {
  constexpr uint64_t kNotLeftColumn = 0xFEFEFEFEFEFEFEFEull, kNotRightColumn = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t row = pixels | ((pixels << 1) & kNotLeftColumn) | ((pixels >> 1) & kNotRightColumn);
  return row | (row << 8) | (row >> 8);
}

struct Candidate {
  uint32_t symbol, complement;
  uint64_t ink, wide_ink, wide_rest;  // the shape, widened, and its complement widened
  int inked;                          // pixels in the shape
};

const std::vector<Candidate>& Candidates() {
  static const std::vector<Candidate> candidates = [] {
    std::vector<Candidate> all;
    for (const CellSymbol& s : BlockAndLineSymbols())
      all.push_back({s.code_point, ComplementOf(s.code_point), s.ink, Widen(s.ink), Widen(~s.ink), std::popcount(s.ink)});
    return all;
  }();
  return candidates;
}

uint32_t Mean(int64_t r, int64_t g, int64_t b, int n) {
  const auto channel = [n](int64_t sum) { return uint32_t((sum + n / 2) / n); };
  return channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace

// Both matchers count bits above all: where the processor has an
// instruction for it (not every x86-64 does), they use it.
#if defined(__x86_64__) && !defined(__POPCNT__)
#define VGADEMOS_BIT_COUNTING __attribute__((target_clones("popcnt", "default")))
#else
#define VGADEMOS_BIT_COUNTING
#endif

VGADEMOS_BIT_COUNTING ShapePick PickTwoColourShape(uint64_t bright_pixels) {
  // The resampling widened thin lines to keep them (each cell pixel shows
  // the brightest it covers), so bright pixels a symbol leaves out cost
  // less than ink where the picture is dark: a third. Half as much again
  // counts what differs once both are widened, for nearness.
  const auto error = [wide = Widen(bright_pixels), bright_pixels](uint64_t ink, uint64_t wide_ink) {
    return 6 * std::popcount(ink & ~bright_pixels) + 2 * std::popcount(bright_pixels & ~ink) +
           std::popcount(wide_ink ^ wide);
  };
  int best_error = 1 << 30;
  ShapePick best;
  // Bright on the ink first: where a shape and its complement are both
  // symbols, that keeps the bright colour in the foreground, as the cells
  // around have it, and the terminal need not be sent colours again. The
  // space that way round would lose the bright colour altogether.
  for (const Candidate& c : Candidates()) {
    if (c.ink == 0) continue;
    const int e = error(c.ink, c.wide_ink);
    if (e < best_error) best_error = e, best = {c.symbol, c.complement, true};
  }
  // Dark on the ink, bright around it.
  for (const Candidate& c : Candidates()) {
    const int e = error(~c.ink, c.wide_rest);
    if (e < best_error) best_error = e, best = {c.symbol, c.complement, false};
  }
  return best;
}

CellPick WithColours(const ShapePick& shape, uint32_t bright, uint32_t dark) {
  if (shape.symbol == ' ') return {' ', bright, bright, 0};  // bright all over
  return shape.bright_on_ink ? CellPick{shape.symbol, bright, dark, shape.complement}
                             : CellPick{shape.symbol, dark, bright, shape.complement};
}

CellPick PickTwoColours(uint64_t bright_pixels, uint32_t bright, uint32_t dark) {
  return WithColours(PickTwoColourShape(bright_pixels), bright, dark);
}

VGADEMOS_BIT_COUNTING CellPick PickManyColours(const uint32_t* colours, const uint64_t* where, int count) {
  // With the sums S of each side's colours and n its pixels, the squared
  // error is the sum of squares of all pixels less |S_ink|^2 / n_ink and
  // |S_rest|^2 / n_rest: the best symbol makes those largest. The sums of
  // the three components go in one number, 21 bits each, which no sum of
  // 64 pixels overflows.
  constexpr int kShift = 21;
  constexpr int64_t kMask = (int64_t{1} << kShift) - 1;
  int64_t packed[64];  // a colour a pixel at most
  int64_t total = 0;
  for (int k = 0; k < count; ++k) {
    packed[k] = int64_t(colours[k] >> 16 & 255) << (2 * kShift) | int64_t(colours[k] >> 8 & 255) << kShift |
                int64_t(colours[k] & 255);
    total += std::popcount(where[k]) * packed[k];
  }
  const auto squared = [](int64_t sums) {
    const int64_t r = sums >> (2 * kShift), g = sums >> kShift & kMask, b = sums & kMask;
    return double(r * r + g * g + b * b);
  };
  const auto mean = [](int64_t sums, int n) {
    return Mean(sums >> (2 * kShift), sums >> kShift & kMask, sums & kMask, n);
  };
  double best_score = squared(total) / 64;
  CellPick best{' ', mean(total, 64), mean(total, 64)};
  for (const Candidate& c : Candidates()) {
    if (c.inked == 0) continue;
    int64_t ink = 0;
    for (int k = 0; k < count; ++k) ink += std::popcount(where[k] & c.ink) * packed[k];
    const double score = squared(ink) / c.inked + squared(total - ink) / (64 - c.inked);
    if (score > best_score) {
      best_score = score;
      best = {c.symbol, mean(ink, c.inked), mean(total - ink, 64 - c.inked), c.complement};
    }
  }
  return best;
}

}  // namespace platform::terminal
