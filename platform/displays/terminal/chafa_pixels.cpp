/*
 * Draws a picture as terminal graphics through chafa and sends only the parts that changed since
 * the last call. Render scales the picture into rgb_, asks ChangedColumns which rows differ from
 * previous_rgb_, joins neighbouring ones into bands and has SendBand encode each band. The two
 * buffers are then swapped, so the output has to reach the terminal for the next comparison to
 * hold.
 */
#include "displays/terminal/chafa_pixels.h"

#include <algorithm>
#include <cstring>

namespace platform::terminal {

// Cell sizes below 1 are raised to 1, so the buffer sizes computed from them do not become zero or
// negative through the cell size.
ChafaPixelRenderer::ChafaPixelRenderer(ChafaPixelMode mode, ChafaTermInfo* info, int cell_w, int cell_h)
    : mode_(mode), info_(info), cell_w_(std::max(cell_w, 1)), cell_h_(std::max(cell_h, 1)) {}

ChafaPixelRenderer::~ChafaPixelRenderer() = default;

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
  rgba_.resize(size_t(width) * size_t(height) * 4);
  uint8_t* to = rgba_.data();
  for (int y = 0; y < height; ++y) {
    // Skips the pixel lines above the band and the columns left of it. With 80 columns of 10 x 20
    // pixel cells a line is 2400 bytes, so row 2, column 3 starts at 40 * 2400 + 90 = 96090.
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
  const ChafaPtr<ChafaCanvasConfig> config = PlainCanvasConfig(CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_pixel_mode(config.get(), mode_);
  chafa_canvas_config_set_geometry(config.get(), cols, rows);
  chafa_canvas_config_set_cell_geometry(config.get(), cell_w_, cell_h_);
  const ChafaPtr<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(), width, height,
                               gint(width * 4));
  GString* image = chafa_canvas_print(canvas.get(), info_);
  out.append(image->str, image->len);
  g_string_free(image, TRUE);
}

// Sets [first, end) to the smallest span holding every changed column. If columns 3 and 9 differ
// it is 3 to 10, and the unchanged ones between are sent along.
bool ChafaPixelRenderer::ChangedColumns(int row, int& first, int& end) const {
  first = rect_.cols;
  end = 0;
  // Returns before previous_rgb_ is read, as that may be empty or of another size.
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

// Returns the number of cell rows sent. A rectangle that only moved also causes a full redraw.
int ChafaPixelRenderer::Render(const Picture& picture, const CellRect& rect, std::string& out) {
  if (!(rect == rect_)) {
    rect_ = rect;
    have_previous_ = false;
  }
  scaler_.Scale(picture, rect_.cols * cell_w_, rect_.rows * cell_h_, rgb_);
  const bool one_row_each = mode_ == CHAFA_PIXEL_MODE_KITTY;
  int sent = 0;
  int first = 0, end = 0;
  for (int row = 0; row < rect_.rows;) {
    if (!ChangedColumns(row, first, end)) {
      ++row;
      continue;
    }
    // ChangedColumns overwrites its outputs even for an unchanged row, so f and e keep it from
    // spoiling the band's span.
    int last = row + 1, f = 0, e = 0;
    // Rows with changes in [2, 6) and [7, 10) become one band of columns [2, 10).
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
  std::swap(rgb_, previous_rgb_);
  have_previous_ = true;
  return sent;
}

}  // namespace platform::terminal
