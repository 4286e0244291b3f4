// The picture as character cells, and the bytes that bring a terminal from
// what it shows to what it should show.
//
// Each cell is one symbol with a foreground and a background colour, in the
// form the colour mode uses: 0xRRGGBB for 24-bit colour, a palette number
// for 256, 240, 16 or 8 colours, ignored for no colour. CellScreen remembers
// what the terminal was last sent and sends only the cells that differ,
// moving the cursor over the ones that stay, and setting a colour only when
// it changes. A cell whose symbol has a complement (the lower half block and
// the upper half, ...) looks the same as that complement with its colours
// swapped; it is sent in whichever form needs fewer colours set, and counts
// as unchanged in either. Escape sequences come from chafa's description of
// the terminal.
#pragma once

#include <chafa.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "displays/terminal/terminal_layout.h"

namespace platform::terminal {

struct Cell {
  uint32_t symbol = ' ';  // a Unicode code point one cell wide
  int32_t fg = 0;
  int32_t bg = 0;
  // The symbol that inks what `symbol` leaves, 0 when there is none.
  uint32_t complement = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};
// Rows of cells are compared as bytes.
static_assert(sizeof(Cell) == 16 && std::has_unique_object_representations_v<Cell>);

class CellScreen {
 public:
  CellScreen(ChafaTermInfo* info, ChafaCanvasMode mode) : info_(info), mode_(mode) {}

  // The picture now covers `rect`, on a screen just cleared: every cell
  // will be sent, and the colours in force are unknown.
  void Reset(const CellRect& rect);

  const CellRect& rect() const { return rect_; }

  // Cells of the next picture, row-major, rect().cols x rect().rows.
  std::vector<Cell>& next() { return next_; }

  // Appends to `out` what turns the terminal's cells into next(), and takes
  // next() as what the terminal shows. Returns the number of cells sent.
  int EmitChanges(std::string& out);

  // Something else (the keys' help) is drawn over `area` (screen cells;
  // empty for nothing): its cells are not sent while it is there, and
  // those it no longer covers are sent again by the next EmitChanges.
  void Cover(const CellRect& area);

  // The colours in force are unknown again: something else set its own.
  void ForgetColours() { fg_ = bg_ = -1, bold_ = -1; }

 private:
  void SetColours(const Cell& given, std::string& out);
  // `cell` or its complement with the colours swapped: the one that needs
  // fewer of the colours in force changed.
  Cell Oriented(const Cell& cell) const;

  ChafaTermInfo* info_;
  ChafaCanvasMode mode_;
  bool Covered(int col, int row) const;

  CellRect rect_;
  CellRect covered_;  // in the picture's cells
  std::vector<Cell> shown_;
  std::vector<Cell> next_;
  bool shown_known_ = false;
  int64_t fg_ = -1, bg_ = -1;  // colours in force; -1 unknown
  int bold_ = -1;               // in 8 colours: bold in force; -1 unknown
  std::string gap_;             // cells that stay, as they would be sent again

  // Gaps longer than this are always crossed by moving the cursor.
  static constexpr int kMaxResentGap = 4;
};

}  // namespace platform::terminal
