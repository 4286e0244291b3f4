#include "displays/terminal/chafa_cells.h"

#include <algorithm>

#include "displays/terminal/terminal_colours.h"

namespace platform::terminal {
namespace {

// Two-colour cells kept at most (about 100 bytes each with the table).
constexpr size_t kMaxCachedCells = 1 << 16;

// The colours of the terminal palettes, as 0xRRGGBB: the 16 of xterm, the
// 6 x 6 x 6 cube and the 24 greys. Only used to find the nearest picture
// colour, so a theme's own shades of the first 16 do not matter.
uint32_t PaletteRgb(int index) {
  static constexpr uint32_t kBase16[16] = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd,
                                           0x00cdcd, 0xe5e5e5, 0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00,
                                           0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};
  static constexpr uint32_t kLevels[6] = {0, 95, 135, 175, 215, 255};
  if (index < 16) return kBase16[index & 15];
  if (index < 232) {
    const int i = index - 16;
    return kLevels[i / 36] << 16 | kLevels[i / 6 % 6] << 8 | kLevels[i % 6];
  }
  const uint32_t v = uint32_t(8 + 10 * (index - 232));
  return v << 16 | v << 8 | v;
}

void PutRgb(uint32_t rgb, uint8_t* to) {
  to[0] = uint8_t(rgb >> 16);
  to[1] = uint8_t(rgb >> 8);
  to[2] = uint8_t(rgb);
}

uint32_t Widen6To8(uint32_t v) { return v << 2 | v >> 4; }

bool StandardColours(ChafaCanvasMode mode) {
  return mode == CHAFA_CANVAS_MODE_INDEXED_16 || mode == CHAFA_CANVAS_MODE_INDEXED_8;
}

}  // namespace

ChafaPtr<ChafaSymbolMap> CellSymbols(bool ascii_only) {
  // Block elements for areas and edges, box-drawing lines and diagonals for
  // thin lines, space for flat colour. Wide, ambiguous-width and inverted
  // symbols stay out: they shift or swap cells on some terminals and fonts.
  // Where the locale cannot show those, ASCII characters stand for them.
  ChafaPtr<ChafaSymbolMap> symbols(chafa_symbol_map_new());
  chafa_symbol_map_add_by_tags(symbols.get(),
                               ascii_only ? CHAFA_SYMBOL_TAG_ASCII
                                          : ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                                            CHAFA_SYMBOL_TAG_DIAGONAL | CHAFA_SYMBOL_TAG_SPACE));
  chafa_symbol_map_remove_by_tags(symbols.get(), ChafaSymbolTags(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_AMBIGUOUS |
                                                                 CHAFA_SYMBOL_TAG_UGLY | CHAFA_SYMBOL_TAG_INVERTED));
  return symbols;
}

ChafaCells::ChafaCells(ChafaCanvasMode mode, bool ascii_only) : mode_(mode), config_(PlainCanvasConfig(mode)) {
  chafa_canvas_config_set_symbol_map(config_.get(), CellSymbols(ascii_only).get());
  chafa_canvas_config_set_work_factor(config_.get(), 0.5f);
}

ChafaCells::~ChafaCells() = default;

ChafaCanvas* ChafaCells::CanvasOfWidth(int cols) {
  if (canvases_.size() <= size_t(cols)) canvases_.resize(size_t(cols) + 1);
  ChafaPtr<ChafaCanvas>& canvas = canvases_[size_t(cols)];
  if (!canvas) {
    chafa_canvas_config_set_geometry(config_.get(), cols, 1);
    canvas.reset(chafa_canvas_new(config_.get()));
  }
  return canvas.get();
}

const Cell& ChafaCells::Flat(uint32_t rgb) {
  auto found = flat_cells_.find(rgb);
  if (found != flat_cells_.end()) return found->second;
  if (StandardColours(mode_)) {
    const int32_t code = StandardColourCode(rgb);
    return flat_cells_.emplace(rgb, Cell{' ', code, code}).first->second;
  }
  rgb_.resize(kPixelsPerCell * 3);
  for (int i = 0; i < kPixelsPerCell; ++i) PutRgb(rgb, rgb_.data() + 3 * i);
  ChafaCanvas* canvas = CanvasOfWidth(1);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb_.data(), kCellPixels, kCellPixels, kCellPixels * 3);
  gint fg = 0, bg = 0;
  chafa_canvas_get_raw_colors_at(canvas, 0, 0, &fg, &bg);
  Cell cell{uint32_t(chafa_canvas_get_char_at(canvas, 0, 0)), fg, bg};
  if (cell.symbol == ' ') cell.fg = cell.bg;  // as in RenderRun
  return flat_cells_.emplace(rgb, cell).first->second;
}

int32_t ChafaCells::ColourCode(uint32_t rgb) {
  if (mode_ == CHAFA_CANVAS_MODE_TRUECOLOR) return int32_t(rgb & 0xFFFFFF);
  const uint32_t key = (rgb >> 18 & 63) << 12 | (rgb >> 10 & 63) << 6 | (rgb >> 2 & 63);
  if (colour_codes_.empty()) colour_codes_.assign(size_t{1} << 18, -1);
  int32_t& code = colour_codes_[key];
  if (code < 0) {
    const uint32_t widened = Widen6To8(key >> 12) << 16 | Widen6To8(key >> 6 & 63) << 8 | Widen6To8(key & 63);
    const Cell& flat = Flat(widened);
    code = flat.symbol == ' ' ? flat.bg : flat.fg;
  }
  return code;
}

int32_t ChafaCells::Snap(int32_t raw) {
  if (raw < 0) return raw;
  // chafa's numbers of the 16 colours are the terminal's; these are ours.
  if (picture_colours_.empty()) return StandardColours(mode_) ? StandardColourCode(PaletteRgb(raw)) : raw;
  const uint32_t rgb = mode_ == CHAFA_CANVAS_MODE_TRUECOLOR ? uint32_t(raw) : PaletteRgb(raw);
  uint32_t best = picture_colours_[0];
  for (const uint32_t c : picture_colours_)
    if (Distance2(c, rgb) < Distance2(best, rgb)) best = c;
  const Cell& flat = Flat(best);
  return flat.symbol == ' ' ? flat.bg : flat.fg;
}

bool ChafaCells::IsTwoColour(const CellPixels& pixels, int index, TwoColourKey& key) {
  const uint8_t* p = pixels.cell(index);
  const uint8_t first = p[0];
  uint8_t second = first;
  uint64_t shape = 0;
  for (int i = 0; i < kPixelsPerCell; ++i) {
    if (p[i] == first) continue;
    if (second == first) second = p[i];
    if (p[i] != second) return false;
    shape |= uint64_t{1} << i;
  }
  key = {shape, pixels.colour(first), pixels.colour(second)};
  return second != first;
}

void ChafaCells::RenderRun(const CellPixels& pixels, const int* indices, int count, std::vector<Cell>& cells) {
  const int width = count * kCellPixels;
  rgb_.resize(size_t(width) * kCellPixels * 3);
  for (int i = 0; i < count; ++i) {
    const uint8_t* ranks = pixels.cell(indices[i]);
    for (int p = 0; p < kPixelsPerCell; ++p)
      PutRgb(pixels.colour(ranks[p]), rgb_.data() + (size_t(p / kCellPixels) * size_t(width) +
                                                     size_t(i) * kCellPixels + size_t(p % kCellPixels)) * 3);
  }
  ChafaCanvas* canvas = CanvasOfWidth(count);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb_.data(), width, kCellPixels, width * 3);
  for (int i = 0; i < count; ++i) {
    gint fg = 0, bg = 0;
    chafa_canvas_get_raw_colors_at(canvas, i, 0, &fg, &bg);
    Cell cell{uint32_t(chafa_canvas_get_char_at(canvas, i, 0)), Snap(fg), Snap(bg)};
    if (cell.fg == cell.bg && !picture_colours_.empty()) cell = Cell{' ', cell.fg, cell.bg};
    // A space shows its background only: whatever foreground chafa leaves
    // in it would make equal-looking cells differ, and be sent again.
    if (cell.symbol == ' ') cell.fg = cell.bg;
    cells[size_t(indices[i])] = cell;
    TwoColourKey key;
    if (two_colour_cells_.size() < kMaxCachedCells && IsTwoColour(pixels, indices[i], key))
      two_colour_cells_.emplace(key, cell);
  }
  cells_rendered_ += count;
}

void ChafaCells::Render(const CellPixels& pixels, std::vector<Cell>& cells) {
  // Cached cells hold colours moved to the picture's colours: they are good
  // for as long as those stay the same.
  const bool colours = mode_ != CHAFA_CANVAS_MODE_FGBG && mode_ != CHAFA_CANVAS_MODE_FGBG_BGFG;
  const std::vector<uint32_t>& now = colours ? pixels.few_colours() : std::vector<uint32_t>{};
  if (now != picture_colours_) {
    picture_colours_ = now;
    two_colour_cells_.clear();
  }
  const std::vector<int>& changed = pixels.changed();
  std::vector<int> run;
  const auto flush = [&] {
    if (!run.empty()) RenderRun(pixels, run.data(), int(run.size()), cells);
    run.clear();
  };
  for (const int index : changed) {
    const uint8_t* ranks = pixels.cell(index);
    if (std::all_of(ranks, ranks + kPixelsPerCell, [&](uint8_t r) { return r == ranks[0]; })) {
      cells[size_t(index)] = Flat(pixels.colour(ranks[0]));
      continue;
    }
    TwoColourKey key;
    if (IsTwoColour(pixels, index, key)) {
      const auto cached = two_colour_cells_.find(key);
      if (cached != two_colour_cells_.end()) {
        cells[size_t(index)] = cached->second;
        continue;
      }
    }
    // Runs are of neighbouring cells on one row.
    if (!run.empty() && (index != run.back() + 1 || index % pixels.cols() == 0)) flush();
    run.push_back(index);
  }
  flush();
}

}  // namespace platform::terminal
