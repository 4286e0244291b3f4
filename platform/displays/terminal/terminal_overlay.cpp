/*
 * Builds the text laid over the picture, a status row with a progress bar and a framed help box,
 * and works out where the box goes. Widths are counted in cells, one for each byte that starts a
 * UTF-8 character, so the text must hold only characters one cell wide. Placing and sending the
 * strings is left to the caller.
 */
#include "displays/terminal/terminal_overlay.h"

#include <algorithm>

#include "machine/key_map.h"

namespace platform::terminal {
namespace {

bool StartsCell(char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }

std::string Repeat(const char* cell, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += cell;
  return out;
}

}  // namespace

int CellWidth(const std::string& text) {
  return int(std::count_if(text.begin(), text.end(), StartsCell));
}

std::string FirstCells(const std::string& text, int cols) {
  int cells = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Cuts before the start byte of the first cell too many, so no multi-byte character is split.
    if (StartsCell(text[i]) && cells++ == cols) return text.substr(0, i);
  }
  return text;
}

std::string StatusRow(const PlayerStatus& status, bool unicode, int cols) {
  if (cols <= 0) return {};
  std::string row(" ");
  row.append(StatusLine(status, unicode)).append("  ");
  // One cell stays blank after the bar: 80 columns with 30 cells of text leave 49, of which 24 are
  // filled half way through.
  const int bar = cols - CellWidth(row) - 1;
  if (bar >= 8) {
    const int64_t length = std::max<int64_t>(status.length_ns, 1);
    const int64_t position = std::clamp<int64_t>(status.position_ns, 0, length);
    const int filled = int(position * bar / length);
    row.append(Repeat(unicode ? "\u2588" : "#", filled)).append(Repeat(unicode ? "\u2591" : "-", bar - filled));
  }
  // The cut must come before the padding: a row wider than cols would make the padding count
  // negative, and huge as size_t.
  row = FirstCells(row, cols);
  row.append(size_t(cols - CellWidth(row)), ' ');
  return row;
}

std::vector<std::string> HelpBox(bool unicode) {
  size_t keys_width = 0, does_width = 0;
  for (const KeyHelpRow& help : KeyHelp()) {
    keys_width = std::max(keys_width, help.keys.size());
    does_width = std::max(does_width, help.does.size());
  }
  // One space before the keys, three after the longest, one after the text.
  const int inner = int(keys_width + 3 + does_width + 2);
  const char* across = unicode ? "\u2500" : "-";
  const char* side = unicode ? "\u2502" : "|";
  const auto edge = [&](const char* left, const char* right) {
    std::string line(left);
    line.append(Repeat(across, inner)).append(right);
    return line;
  };
  std::vector<std::string> box;
  box.push_back(unicode ? edge("\u250c", "\u2510") : edge("+", "+"));
  for (const KeyHelpRow& help : KeyHelp()) {
    std::string line(side);
    line.append(" ").append(help.keys).append(keys_width - help.keys.size() + 3, ' ');
    line.append(help.does).append(does_width - help.does.size() + 1, ' ').append(side);
    box.push_back(line);
  }
  box.push_back(unicode ? edge("\u2514", "\u2518") : edge("+", "+"));
  return box;
}

CellRect HelpBoxRect(int box_cols, int box_rows, int cols, int rows) {
  CellRect r;
  r.cols = std::clamp(box_cols, 0, cols);
  // The last row stays free for the status: on 24 rows a box of 10 starts at row 6.
  r.rows = std::clamp(box_rows, 0, std::max(rows - 1, 0));
  r.col = (cols - r.cols) / 2;
  r.row = (rows - 1 - r.rows) / 2;
  return r;
}

}  // namespace platform::terminal
