/*
 * Sends the terminal only the cells whose look differs from what it already shows. The wanted
 * picture is in next_ and the sent one in shown_; EmitChanges compares them, writes cursor moves,
 * colours and symbols to a string, and records what it wrote. It relies on fg_ and bg_ holding the
 * colours last sent, so the output has to reach the terminal whole and in order. Reset comes
 * before the first use and after each change of size or place, and it also clears the area set by
 * Cover.
 */
#include "displays/terminal/cell_screen.h"

#include <algorithm>
#include <cstring>

namespace platform::terminal {
namespace {

// The lead byte tells the length, and each following byte carries six bits: U+2584 becomes E2 96
// 84.
void AppendUtf8(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

// Whether `shown` looks as `cell` does: the same, or its complement with
// the colours swapped.
bool LooksSame(const Cell& shown, const Cell& cell) {
  // With equal symbols the colours alone decide. A complement of 0 means there is none, and 0 is
  // also the symbol of a forgotten cell, so the next line rules it out first.
  if (shown.symbol == cell.symbol) return shown.fg == cell.fg && shown.bg == cell.bg;
  return cell.complement != 0 && shown.symbol == cell.complement && shown.fg == cell.bg && shown.bg == cell.fg;
}

uint8_t R(int32_t c) { return uint8_t(c >> 16); }
uint8_t G(int32_t c) { return uint8_t(c >> 8); }
uint8_t B(int32_t c) { return uint8_t(c); }

}  // namespace

// Clearing shown_known_ makes the next EmitChanges send every uncovered cell, whatever shown_
// holds. The covered area goes too, since its cells were counted in the old rectangle and could
// lie outside a smaller one.
void CellScreen::Reset(const CellRect& rect) {
  rect_ = rect;
  covered_ = {};
  const size_t n = size_t(rect.cols) * size_t(rect.rows);
  shown_.assign(n, Cell{});
  next_.assign(n, Cell{});
  shown_known_ = false;
  ForgetColours();
}

// Appends only the colour sequences that the terminal still needs for this cell, and nothing when
// its colours are already set.
void CellScreen::SetColours(const Cell& given, std::string& out) {
  Cell cell = given;
  char buf[CHAFA_TERM_SEQ_LENGTH_MAX * 2];
  if (mode_ == CHAFA_CANVAS_MODE_INDEXED_8) {
    // Bright is bold on the base colour; a bright background is its base
    // colour.
    const int bold = cell.fg >= 8;
    // In this mode a foreground of 12 is sent as bold and colour 4.
    cell.fg &= 7;
    cell.bg &= 7;
    if (cell.symbol != ' ' && bold != bold_) {
      // Bold goes off only with every attribute, the colours too.
      char* end = bold ? chafa_term_info_emit_enable_bold(info_, buf) : chafa_term_info_emit_reset_attributes(info_, buf);
      out.append(buf, size_t(end - buf));
      // The reset also dropped the colours. With -1 here the comparisons below see both as changed
      // and send them again.
      if (!bold) fg_ = bg_ = -1;
      bold_ = bold;
    }
  }
  // A space shows only its background, so its foreground can stay as it is.
  const bool need_fg = cell.symbol != ' ' && cell.fg != fg_;
  const bool need_bg = cell.bg != bg_;
  if (!need_fg && !need_bg) return;
  char* end = buf;
  switch (mode_) {
    case CHAFA_CANVAS_MODE_TRUECOLOR:
      if (need_fg && need_bg)
        end = chafa_term_info_emit_set_color_fgbg_direct(info_, buf, R(cell.fg), G(cell.fg), B(cell.fg), R(cell.bg),
                                                         G(cell.bg), B(cell.bg));
      else if (need_fg)
        end = chafa_term_info_emit_set_color_fg_direct(info_, buf, R(cell.fg), G(cell.fg), B(cell.fg));
      else
        end = chafa_term_info_emit_set_color_bg_direct(info_, buf, R(cell.bg), G(cell.bg), B(cell.bg));
      break;
    case CHAFA_CANVAS_MODE_INDEXED_256:
    case CHAFA_CANVAS_MODE_INDEXED_240:
      if (need_fg && need_bg)
        end = chafa_term_info_emit_set_color_fgbg_256(info_, buf, uint8_t(cell.fg), uint8_t(cell.bg));
      else if (need_fg)
        end = chafa_term_info_emit_set_color_fg_256(info_, buf, uint8_t(cell.fg));
      else
        end = chafa_term_info_emit_set_color_bg_256(info_, buf, uint8_t(cell.bg));
      break;
    case CHAFA_CANVAS_MODE_INDEXED_16:
      if (need_fg && need_bg)
        end = chafa_term_info_emit_set_color_fgbg_16(info_, buf, uint8_t(cell.fg), uint8_t(cell.bg));
      else if (need_fg)
        end = chafa_term_info_emit_set_color_fg_16(info_, buf, uint8_t(cell.fg));
      else
        end = chafa_term_info_emit_set_color_bg_16(info_, buf, uint8_t(cell.bg));
      break;
    case CHAFA_CANVAS_MODE_INDEXED_8:
      if (need_fg && need_bg)
        end = chafa_term_info_emit_set_color_fgbg_8(info_, buf, uint8_t(cell.fg & 7), uint8_t(cell.bg));
      else if (need_fg)
        end = chafa_term_info_emit_set_color_fg_8(info_, buf, uint8_t(cell.fg & 7));
      else
        end = chafa_term_info_emit_set_color_bg_8(info_, buf, uint8_t(cell.bg));
      break;
    default:
      // Returns before fg_ and bg_ are updated, as no colour was sent.
      return;  // no colours: the symbols alone
  }
  out.append(buf, size_t(end - buf));
  // Only a colour that was really sent is remembered; after a space, fg_ still names the older
  // foreground.
  if (need_fg) fg_ = cell.fg;
  if (need_bg) bg_ = cell.bg;
}

bool CellScreen::Covered(int col, int row) const {
  return col >= covered_.col && col < covered_.col + covered_.cols && row >= covered_.row &&
         row < covered_.row + covered_.rows;
}

// Marks the area that other output draws over, which EmitChanges then leaves out. Nothing is sent
// here: the cells of the former area are made to look changed, and the next EmitChanges redraws
// those that are no longer covered.
void CellScreen::Cover(const CellRect& area) {
  // In the picture's cells, cut to the picture.
  CellRect covered;
  // For a picture at column 10 that is 20 wide, an area at column 5 that is 10 wide gives columns
  // 0 to 4.
  const int first_col = std::max(area.col - rect_.col, 0), end_col = std::min(area.col + area.cols - rect_.col, rect_.cols);
  const int first_row = std::max(area.row - rect_.row, 0), end_row = std::min(area.row + area.rows - rect_.row, rect_.rows);
  if (area.cols > 0 && area.rows > 0 && first_col < end_col && first_row < end_row)
    covered = {first_col, first_row, end_col - first_col, end_row - first_row};
  // A symbol of 0 is sent by no picture: those cells look changed.
  for (int r = covered_.row; r < covered_.row + covered_.rows; ++r)
    for (int c = covered_.col; c < covered_.col + covered_.cols; ++c)
      shown_[size_t(r) * size_t(rect_.cols) + size_t(c)] = Cell{0, -1, -1, 0};
  // Replaced only now, because the loops above still needed the former area.
  covered_ = covered;
}

// A symbol with its colours swapped for the complement looks the same, so the form that needs
// fewer colour changes is chosen. With fg_ 1 and bg_ 2, a cell of foreground 2 and background 1
// needs two changes as it is and none when swapped. A tie keeps the cell as given.
Cell CellScreen::Oriented(const Cell& cell) const {
  if (cell.complement == 0) return cell;
  if (mode_ == CHAFA_CANVAS_MODE_INDEXED_8 && (cell.fg >= 8) != (cell.bg >= 8)) {
    // Only a foreground can be bright.
    return cell.fg >= 8 ? cell : Cell{cell.complement, cell.bg, cell.fg, cell.symbol};
  }
  const int as_is = (cell.fg != fg_) + (cell.bg != bg_);
  const int swapped = (cell.bg != fg_) + (cell.fg != bg_);
  return swapped < as_is ? Cell{cell.complement, cell.bg, cell.fg, cell.symbol} : cell;
}

// Returns how many cells were sent as changed; cells repeated to bridge a gap are not counted.
int CellScreen::EmitChanges(std::string& out) {
  char buf[CHAFA_TERM_SEQ_LENGTH_MAX];
  int sent_count = 0;
  const size_t row_cells = size_t(rect_.cols);
  for (int r = 0; r < rect_.rows; ++r) {
    // Most rows of most updates are as shown, to the byte.
    const size_t row = size_t(r) * row_cells;
    // Equal bytes let the whole row be skipped. Differing bytes prove nothing yet, as a cell may
    // be shown as its complement, so the loop below looks at each cell.
    if (shown_known_ && std::memcmp(next_.data() + row, shown_.data() + row, row_cells * sizeof(Cell)) == 0) continue;
    int cursor = -1;  // column the cursor is at on this row; -1 elsewhere
    for (int c = 0; c < rect_.cols; ++c) {
      const size_t i = size_t(r) * size_t(rect_.cols) + size_t(c);
      const Cell& cell = next_[i];
      if (shown_known_ && LooksSame(shown_[i], cell)) continue;
      if (Covered(c, r)) {
        cursor = -1;  // never sent again over what covers it
        continue;
      }
      if (cursor != c) {
        char* end = cursor >= 0 ? chafa_term_info_emit_cursor_right(info_, buf, guint(c - cursor))
                                : chafa_term_info_emit_cursor_to_pos(info_, buf, guint(rect_.col + c),
                                                                     guint(rect_.row + r));
        // Over a short gap of cells that stay, sending them again can take
        // fewer bytes than moving the cursor: whichever is shorter is sent.
        bool resent = false;
        if (cursor >= 0 && c - cursor <= kMaxResentGap) {
          const int64_t fg = fg_, bg = bg_;
          gap_.clear();
          for (int k = cursor; k < c; ++k) {
            // Taken from shown_ and not next_, so the form already on the screen is repeated,
            // which may be the complement.
            const Cell& same = shown_[size_t(r) * size_t(rect_.cols) + size_t(k)];
            SetColours(same, gap_);
            AppendUtf8(same.symbol, gap_);
          }
          // buf still holds the cursor move, and at equal length the cells are sent again.
          resent = gap_.size() <= size_t(end - buf);
          if (resent) {
            out += gap_;
          } else {
            fg_ = fg;
            bg_ = bg;
          }
        }
        if (!resent) out.append(buf, size_t(end - buf));
      }
      // Has to come before SetColours, which changes the fg_ and bg_ that the choice is based on.
      const Cell sent = Oriented(cell);
      SetColours(sent, out);
      AppendUtf8(sent.symbol, out);
      // Stores the form that was sent, not the one asked for; LooksSame accepts either next time.
      shown_[i] = sent;
      // Counts on each symbol moving the cursor by exactly one column.
      cursor = c + 1;
      ++sent_count;
    }
  }
  shown_known_ = true;
  return sent_count;
}

}  // namespace platform::terminal
