/*
 * Turns palette pictures into terminal output through chafa, either as character cells or as
 * images in the terminal's graphics protocol. For cells, Render scales the rows that changed to 8
 * x 8 pixels a cell, takes flat and known two-colour cells from caches, and hands the other
 * changed cells to chafa in horizontal runs, whose colours are then moved to the picture's own.
 * For images, Render scales the whole picture and appends a band for each stretch of changed rows.
 * Both compare with the last scaled picture and replace it only after the comparisons; a new
 * rectangle makes everything count as changed.
 */
#include "displays/terminal/chafa_render.h"

#include <algorithm>
#include <cstring>

namespace platform::terminal {
namespace {

// Preprocessing and dithering are off because a cell has to come out the same whatever lies around
// it: cached cells are reused at other positions, and runs and bands start wherever a change does.
ChafaPtr<ChafaCanvasConfig> NewConfig(ChafaCanvasMode mode) {
  ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
  chafa_canvas_config_set_canvas_mode(config.get(), mode);
  chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_color_extractor(config.get(), CHAFA_COLOR_EXTRACTOR_AVERAGE);
  chafa_canvas_config_set_color_space(config.get(), CHAFA_COLOR_SPACE_RGB);
  return config;
}

// Pictures with at most this many colours get their cells' colours moved
// to the nearest picture colour.
constexpr size_t kMaxSnapColours = 16;

// Two-colour cells kept at most (about 100 bytes each with the table).
constexpr size_t kMaxCachedCells = 1 << 16;

// Serves for comparing only, so no root is taken. The largest value, 3 * 255 * 255 = 195075, fits
// an int; 0xcd0000 and 0xff0000 are 50 * 50 = 2500 apart.
int Distance2(uint32_t a, uint32_t b) {
  const int dr = int(a >> 16 & 255) - int(b >> 16 & 255);
  const int dg = int(a >> 8 & 255) - int(b >> 8 & 255);
  const int db = int(a & 255) - int(b & 255);
  return dr * dr + dg * dg + db * db;
}

// The colours of the terminal palettes, as 0xRRGGBB: the 16 of xterm, the
// 6 x 6 x 6 cube and the 24 greys. Only used to find the nearest picture
// colour, so a theme's own shades of the first 16 do not matter.
uint32_t PaletteRgb(int index) {
  static constexpr uint32_t kBase16[16] = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd,
                                           0x00cdcd, 0xe5e5e5, 0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00,
                                           0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};
  static constexpr uint32_t kLevels[6] = {0, 95, 135, 175, 215, 255};
  if (index < 16) return kBase16[index & 15];
  // Cube entries count in base 6 from 16, red first: index 110 gives i = 94, digits 2, 3 and 4, so
  // levels 135, 175 and 215, or 0x87afd7.
  if (index < 232) {
    const int i = index - 16;
    return kLevels[i / 36] << 16 | kLevels[i / 6 % 6] << 8 | kLevels[i % 6];
  }
  // Index 232 gives 8 and index 255 gives 238, so v fits one byte.
  const uint32_t v = uint32_t(8 + 10 * (index - 232));
  return v << 16 | v << 8 | v;
}

}  // namespace

ChafaPtr<ChafaSymbolMap> CellSymbols() {
  // Block elements for areas and edges, box-drawing lines and diagonals for
  // thin lines, space for flat colour. Wide, ambiguous-width and inverted
  // symbols stay out: they shift or swap cells on some terminals and fonts.
  ChafaPtr<ChafaSymbolMap> symbols(chafa_symbol_map_new());
  chafa_symbol_map_add_by_tags(symbols.get(), ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                                              CHAFA_SYMBOL_TAG_DIAGONAL | CHAFA_SYMBOL_TAG_SPACE));
  // Removal comes after addition because a symbol can carry several tags: a block that is also of
  // ambiguous width was added above and has to go again.
  chafa_symbol_map_remove_by_tags(symbols.get(), ChafaSymbolTags(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_AMBIGUOUS |
                                                                 CHAFA_SYMBOL_TAG_UGLY | CHAFA_SYMBOL_TAG_INVERTED));
  return symbols;
}

ChafaCellRenderer::ChafaCellRenderer(ChafaCanvasMode mode) : mode_(mode), config_(NewConfig(mode)) {
  // The map is a temporary released at the end of this statement; the configuration holds its own
  // copy by then. Symbols and work factor are set before CanvasOfWidth makes any canvas, so all
  // widths match alike.
  chafa_canvas_config_set_symbol_map(config_.get(), CellSymbols().get());
  chafa_canvas_config_set_work_factor(config_.get(), 0.5f);
}

ChafaCellRenderer::~ChafaCellRenderer() = default;

// Canvases are one cell high, made on first use and kept by width; the shared config_ gets its
// geometry just before each is created. Growing the vector moves the owning pointers, not the
// canvases, so pointers returned earlier stay valid. What a canvas shows lasts only until the next
// draw at that width.
ChafaCanvas* ChafaCellRenderer::CanvasOfWidth(int cols) {
  if (canvases_.size() <= size_t(cols)) canvases_.resize(size_t(cols) + 1);
  ChafaPtr<ChafaCanvas>& canvas = canvases_[size_t(cols)];
  if (!canvas) {
    chafa_canvas_config_set_geometry(config_.get(), cols, 1);
    canvas.reset(chafa_canvas_new(config_.get()));
  }
  return canvas.get();
}

bool ChafaCellRenderer::CellChanged(int row, int col) const {
  const size_t stride = size_t(cols_) * kCellPixels * 3;
  // With 80 columns a pixel row is 1920 bytes, so cell (2, 5) starts at 2 * 8 * 1920 + 5 * 24 =
  // 30840.
  size_t offset = size_t(row) * kCellPixels * stride + size_t(col) * kCellPixels * 3;
  for (int y = 0; y < kCellPixels; ++y, offset += stride)
    if (std::memcmp(rgb_.data() + offset, previous_rgb_.data() + offset, kCellPixels * 3) != 0) return true;
  return false;
}

bool ChafaCellRenderer::CellIsFlat(int row, int col, uint32_t& colour) const {
  const size_t stride = size_t(cols_) * kCellPixels * 3;
  const uint8_t* p = rgb_.data() + size_t(row) * kCellPixels * stride + size_t(col) * kCellPixels * 3;
  const uint8_t r = p[0], g = p[1], b = p[2];
  for (int y = 0; y < kCellPixels; ++y, p += stride)
    for (int x = 0; x < kCellPixels; ++x)
      if (p[3 * x] != r || p[3 * x + 1] != g || p[3 * x + 2] != b) return false;
  colour = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  return true;
}

// The top left pixel sets the first colour, the next different one the second, and a third ends
// the search. Bits mark the second colour, so bit 0 is always clear: black on the left half and
// white on the right gives 0xF0 in each byte. The key is also filled for a flat cell, so only the
// result tells whether it counts.
bool ChafaCellRenderer::CellIsTwoColour(int row, int col, TwoColourKey& key) const {
  const size_t stride = size_t(cols_) * kCellPixels * 3;
  const uint8_t* p = rgb_.data() + size_t(row) * kCellPixels * stride + size_t(col) * kCellPixels * 3;
  const uint32_t first = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  uint32_t second = first;
  uint64_t shape = 0;
  for (int y = 0; y < kCellPixels; ++y, p += stride) {
    for (int x = 0; x < kCellPixels; ++x) {
      const uint32_t c = uint32_t(p[3 * x]) << 16 | uint32_t(p[3 * x + 1]) << 8 | p[3 * x + 2];
      if (c == first) continue;
      if (second == first) second = c;
      if (c != second) return false;
      shape |= uint64_t{1} << (y * kCellPixels + x);
    }
  }
  key = {shape, first, second};
  return second != first;
}

// The answer depends on the colour alone, so it is kept across pictures and rectangles. A miss
// draws on the canvas of width 1, which RenderRun also uses for runs of one cell.
const Cell& ChafaCellRenderer::FlatCell(uint32_t rgb) {
  auto found = flat_cells_.find(rgb);
  if (found != flat_cells_.end()) return found->second;
  for (int i = 0; i < kCellPixels * kCellPixels; ++i) {
    flat_pixels_[3 * i] = uint8_t(rgb >> 16);
    flat_pixels_[3 * i + 1] = uint8_t(rgb >> 8);
    flat_pixels_[3 * i + 2] = uint8_t(rgb);
  }
  ChafaCanvas* canvas = CanvasOfWidth(1);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, flat_pixels_, kCellPixels, kCellPixels, kCellPixels * 3);
  gint fg = 0, bg = 0;
  chafa_canvas_get_raw_colors_at(canvas, 0, 0, &fg, &bg);
  Cell cell{uint32_t(chafa_canvas_get_char_at(canvas, 0, 0)), fg, bg};
  if (cell.symbol == ' ') cell.fg = cell.bg;  // as in RenderRun
  return flat_cells_.emplace(rgb, cell).first->second;
}

void ChafaCellRenderer::FindPictureColours(const Picture& picture) {
  // Cached cells hold colours moved to the picture's colours: they are good
  // for as long as those stay the same.
  const std::vector<uint32_t> before = picture_colours_;
  FindColoursUsed(picture);
  // Only this cache is cleared: FlatCell does not call Snap, so its cells hold for any picture.
  if (picture_colours_ != before) two_colour_cells_.clear();
}

// Leaves the list empty, which turns snapping off, in the no-colour modes and when a 17th distinct
// colour turns up. Palette entries of equal colour count once. Going by index, not by pixel
// position, keeps the order steady while things move, so the comparison in FindPictureColours does
// not clear the cache needlessly.
void ChafaCellRenderer::FindColoursUsed(const Picture& picture) {
  picture_colours_.clear();
  if (mode_ == CHAFA_CANVAS_MODE_FGBG || mode_ == CHAFA_CANVAS_MODE_FGBG_BGFG) return;
  bool used[256] = {};
  for (const uint8_t index : picture.pixels) used[index] = true;
  for (int i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    const Rgb8 c = picture.palette[i];
    const uint32_t rgb = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    if (std::find(picture_colours_.begin(), picture_colours_.end(), rgb) != picture_colours_.end()) continue;
    if (picture_colours_.size() == kMaxSnapColours) {
      picture_colours_.clear();
      return;
    }
    picture_colours_.push_back(rgb);
  }
}

// Takes and returns a colour in the form the mode uses; negative values pass through. With picture
// colours 0x000000 and 0x00ff00, a raw 0x007a00 is 122 * 122 = 14884 from black and 133 * 133 =
// 17689 from green, so it turns black. On a tie the earlier colour stays.
int32_t ChafaCellRenderer::Snap(int32_t raw) {
  if (picture_colours_.empty() || raw < 0) return raw;
  const uint32_t rgb = mode_ == CHAFA_CANVAS_MODE_TRUECOLOR ? uint32_t(raw) : PaletteRgb(raw);
  uint32_t best = picture_colours_[0];
  for (const uint32_t c : picture_colours_)
    if (Distance2(c, rgb) < Distance2(best, rgb)) best = c;
  // Going through FlatCell gives a line the same terminal colour as a flat area of that picture
  // colour.
  const Cell& flat = FlatCell(best);
  return flat.symbol == ' ' ? flat.bg : flat.fg;
}

void ChafaCellRenderer::RenderRun(int row, int first_col, int cols, CellScreen& screen) {
  ChafaCanvas* canvas = CanvasOfWidth(cols);
  const size_t stride = size_t(cols_) * kCellPixels * 3;
  const uint8_t* origin = rgb_.data() + size_t(row) * kCellPixels * stride + size_t(first_col) * kCellPixels * 3;
  // The stride is that of the whole scaled picture, so chafa reads the run in place.
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, origin, cols * kCellPixels, kCellPixels, gint(stride));
  Cell* out = screen.next().data() + size_t(row) * size_t(cols_) + size_t(first_col);
  for (int i = 0; i < cols; ++i) {
    gint fg = 0, bg = 0;
    chafa_canvas_get_raw_colors_at(canvas, i, 0, &fg, &bg);
    // The symbol and both raw colours have to be read before Snap runs: Snap may call FlatCell,
    // which draws over this canvas when the run is one cell wide. Braces evaluate left to right,
    // which keeps that order.
    Cell cell{uint32_t(chafa_canvas_get_char_at(canvas, i, 0)), Snap(fg), Snap(bg)};
    // Snapping can bring both sides to one colour; any symbol then looks blank, and a space gives
    // all such cells one form.
    if (cell.fg == cell.bg && !picture_colours_.empty()) cell = Cell{' ', cell.fg, cell.bg};
    // A space shows its background only: whatever foreground chafa leaves
    // in it would make equal-looking cells differ, and be sent again.
    if (cell.symbol == ' ') cell.fg = cell.bg;
    out[i] = cell;
    TwoColourKey key;
    // Once the cache is full, known cells are still served but none are added until the picture's
    // colours change.
    if (two_colour_cells_.size() < kMaxCachedCells && CellIsTwoColour(row, first_col + i, key))
      two_colour_cells_.emplace(key, cell);
  }
  cells_rendered_ += cols;
}

void ChafaCellRenderer::Render(const Picture& picture, CellScreen& screen) {
  const CellRect& rect = screen.rect();
  if (rect.cols != cols_ || rect.rows != rows_) {
    cols_ = rect.cols;
    rows_ = rect.rows;
    have_previous_ = false;
  }
  // Only the rows of cells that show source rows that changed are scaled
  // and looked at again: a bob moving over a still picture changes a few.
  const int width = cols_ * kCellPixels, height = rows_ * kCellPixels;
  const size_t source_w = size_t(std::max(picture.width, 0));
  // Rows may be left alone only if rgb_ still holds the last picture at this size and in these
  // colours; otherwise the whole buffer is rebuilt.
  const bool same_frame = have_previous_ && picture.palette == last_palette_ &&
                          last_indices_.size() == picture.pixels.size() && rgb_.size() == size_t(width) * height * 3;
  int first_row = 0, end_row = height;
  if (same_frame) {
    // Trims equal rows from both ends, leaving one span: if rows 50 and 59 alone changed, it is 50
    // to 60, the rows between included. With no change both ends meet at the picture's height.
    int source_first = 0, source_end = picture.height;
    const auto row_same = [&](int y) {
      return source_w == 0 ||
             std::memcmp(picture.pixels.data() + size_t(y) * source_w, last_indices_.data() + size_t(y) * source_w,
                         source_w) == 0;
    };
    while (source_first < source_end && row_same(source_first)) ++source_first;
    while (source_end > source_first && row_same(source_end - 1)) --source_end;
    PictureScaler::TargetRowsOf(picture.height, height, source_first, source_end, first_row, end_row);
  } else {
    rgb_.assign(size_t(width) * size_t(height) * 3, 0);
  }
  scaler_.ScaleRows(picture, width, height, first_row, end_row, rgb_);
  last_indices_.assign(picture.pixels.begin(), picture.pixels.end());
  last_palette_ = picture.palette;
  FindPictureColours(picture);
  std::vector<Cell>& cells = screen.next();
  // Rounds outwards to whole cells: pixel rows 10 to 17 (end excluded) touch cell rows 1 and 2.
  const int first_cell_row = first_row / kCellPixels;
  const int end_cell_row = (end_row + kCellPixels - 1) / kCellPixels;
  for (int r = first_cell_row; r < end_cell_row; ++r) {
    int run_start = -1;
    // The extra step at c == cols_ draws no cell; it closes a run that reaches the right edge.
    for (int c = 0; c <= cols_; ++c) {
      bool needs_chafa = false;
      // An unchanged cell is skipped, so screen.next() has to still hold what the last call put
      // there.
      if (c < cols_ && (!have_previous_ || CellChanged(r, c))) {
        uint32_t colour = 0;
        TwoColourKey key;
        if (CellIsFlat(r, c, colour)) {
          cells[size_t(r) * size_t(cols_) + size_t(c)] = FlatCell(colour);
        } else if (const auto cached = CellIsTwoColour(r, c, key) ? two_colour_cells_.find(key)
                                                                    : two_colour_cells_.end();
                   cached != two_colour_cells_.end()) {
          cells[size_t(r) * size_t(cols_) + size_t(c)] = cached->second;
          ++cells_from_cache_;
        } else {
          needs_chafa = true;
        }
      }
      if (needs_chafa) {
        if (run_start < 0) run_start = c;
      } else if (run_start >= 0) {
        RenderRun(r, run_start, c - run_start, screen);
        run_start = -1;
      }
    }
  }
  // The rows not scaled again are the same in both.
  if (!same_frame) {
    // Copied rather than swapped, because the next call may scale only some rows and relies on
    // rgb_ holding the rest.
    previous_rgb_ = rgb_;
  } else if (end_row > first_row) {
    const size_t row_bytes = size_t(width) * 3;
    std::memcpy(previous_rgb_.data() + size_t(first_row) * row_bytes, rgb_.data() + size_t(first_row) * row_bytes,
                size_t(end_row - first_row) * row_bytes);
  }
  have_previous_ = true;
}

// Cell sizes are raised to at least 1. The info pointer is kept for every later band, so it has to
// outlive the renderer.
ChafaPixelRenderer::ChafaPixelRenderer(ChafaPixelMode mode, ChafaTermInfo* info, int cell_w, int cell_h)
    : mode_(mode), info_(info), cell_w_(std::max(cell_w, 1)), cell_h_(std::max(cell_h, 1)) {}

ChafaPixelRenderer::~ChafaPixelRenderer() = default;

// Appends the cursor move, then the image of the given cells, read from rgb_; Render therefore
// swaps the buffers only after its last band. Rows and columns count from the picture's corner,
// and rect_ shifts them to the screen.
void ChafaPixelRenderer::SendBand(int first_row, int rows, int first_col, int cols, std::string& out) {
  char buf[CHAFA_TERM_SEQ_LENGTH_MAX];
  char* end =
      chafa_term_info_emit_cursor_to_pos(info_, buf, guint(rect_.col + first_col), guint(rect_.row + first_row));
  out.append(buf, size_t(end - buf));
  if (mode_ == CHAFA_PIXEL_MODE_KITTY) {
    // Drop the image that covers this row now (y counts rows from 1).
    out.append("\033_Ga=d,d=Y,y=").append(std::to_string(rect_.row + first_row + 1)).append("\033\\");
  }
  // Four bytes a pixel: chafa misreads three-byte rows whose length is not
  // a multiple of four.
  const size_t rgb_stride = size_t(rect_.cols) * size_t(cell_w_) * 3;
  const int width = cols * cell_w_, height = rows * cell_h_;
  // Ten columns by two rows of 8 x 16 pixel cells make 80 x 32 pixels, 10240 bytes.
  rgba_.resize(size_t(width) * size_t(height) * 4);
  uint8_t* to = rgba_.data();
  for (int y = 0; y < height; ++y) {
    const uint8_t* from =
        rgb_.data() + (size_t(first_row) * size_t(cell_h_) + size_t(y)) * rgb_stride + size_t(first_col) * size_t(cell_w_) * 3;
    for (int x = 0; x < width; ++x, from += 3, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 255;
    }
  }
  // A canvas of the band's size each time: bands come in every size, and a
  // canvas holds a buffer of its pixels.
  const ChafaPtr<ChafaCanvasConfig> config = NewConfig(CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_pixel_mode(config.get(), mode_);
  chafa_canvas_config_set_geometry(config.get(), cols, rows);
  chafa_canvas_config_set_cell_geometry(config.get(), cell_w_, cell_h_);
  const ChafaPtr<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(), width, height,
                               gint(width * 4));
  // The printed string belongs to the caller: its bytes are copied to out, then it is freed with
  // its buffer.
  GString* image = chafa_canvas_print(canvas.get(), info_);
  out.append(image->str, image->len);
  g_string_free(image, TRUE);
}

// Gives one span from the first to the last changed column: changes in columns 10 and 14 give 10
// to 15, with the unchanged ones between. An unchanged row leaves first at the column count and
// end at 0, hence false.
bool ChafaPixelRenderer::ChangedColumns(int row, int& first, int& end) const {
  first = rect_.cols;
  end = 0;
  if (!have_previous_) {
    first = 0;
    end = rect_.cols;
    return true;
  }
  const size_t stride = size_t(rect_.cols) * size_t(cell_w_) * 3;
  for (int y = 0; y < cell_h_; ++y) {
    const size_t line = (size_t(row) * size_t(cell_h_) + size_t(y)) * stride;
    const uint8_t* now = rgb_.data() + line;
    const uint8_t* before = previous_rgb_.data() + line;
    for (int c = 0; c < rect_.cols; ++c) {
      // Columns already inside the span cannot widen it, so later pixel rows skip them.
      if (c >= first && c < end) continue;
      const size_t at = size_t(c) * size_t(cell_w_) * 3;
      if (std::memcmp(now + at, before + at, size_t(cell_w_) * 3) != 0) {
        first = std::min(first, c);
        end = std::max(end, c + 1);
      }
    }
  }
  return first < end;
}

int ChafaPixelRenderer::Render(const Picture& picture, const CellRect& rect, std::string& out) {
  if (!(rect == rect_)) {
    rect_ = rect;
    have_previous_ = false;
  }
  scaler_.Scale(picture, rect_.cols * cell_w_, rect_.rows * cell_h_, rgb_);
  // Dropping a kitty image by row removes all of it, so an image several rows high would vanish
  // from rows that are not sent again.
  const bool one_row_each = mode_ == CHAFA_PIXEL_MODE_KITTY;
  int sent = 0;
  int first = 0, end = 0;
  for (int row = 0; row < rect_.rows;) {
    if (!ChangedColumns(row, first, end)) {
      ++row;
      continue;
    }
    // Adjoining changed rows share a band as wide as their spans together: columns 10 to 15 and 40
    // to 42 give 10 to 42. The separate f and e keep the unchanged row that ends the band from
    // spoiling first and end.
    int last = row + 1, f = 0, e = 0;
    while (!one_row_each && last < rect_.rows && ChangedColumns(last, f, e)) {
      first = std::min(first, f);
      end = std::max(end, e);
      ++last;
    }
    // A kitty row is replaced whole: dropping its old image drops all of it.
    if (one_row_each) first = 0, end = rect_.cols;
    SendBand(row, last - row, first, end - first, out);
    sent += last - row;
    row = last;
  }
  // A swap is enough here, since the next call scales the whole picture again.
  std::swap(rgb_, previous_rgb_);
  have_previous_ = true;
  return sent;
}

}  // namespace platform::terminal
