// The pure pieces of the terminal display: where the picture goes on the
// cell grid, what is sent when cells change, and thin lines surviving the
// resampling to the cell grid.
#include <gtest/gtest.h>

#include <chafa.h>

#include <string>
#include <vector>

#include "displays/terminal/cell_screen.h"
#include "displays/terminal/picture_scaler.h"
#include "displays/terminal/terminal_layout.h"
#include "displays/terminal/terminal_overlay.h"

namespace platform::terminal {
namespace {

TEST(TerminalLayout, FitsTheLargestCentred4By3Area) {
  struct Case {
    int cols, rows;
    CellRect expected;
  };
  // clang-format off
  const Case cases[] = {
    //  screen      col row cols rows
    {160, 50,     { 13,  0, 133,  50}},  // wide: bars left and right
    { 80, 24,     {  8,  0,  64,  24}},
    { 40, 12,     {  4,  0,  32,  12}},  // the smallest screen accepted
    { 64, 24,     {  0,  0,  64,  24}},  // exactly 8:3
    { 80, 60,     {  0, 15,  80,  30}},  // tall: bars above and below
    {100, 60,     {  0, 11, 100,  38}},  // 37.5 rows round to 38
    {  1,  1,     {  0,  0,   1,   1}},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(FitPicture(c.cols, c.rows), c.expected) << c.cols << " x " << c.rows;
  }
}

TEST(TerminalOverlay, TheStatusRowFillsItsCellsExactlyWithTheLineAndABarOfThePosition) {
  constexpr int64_t kMs = 1'000'000;
  const PlayerStatus at_325{3250 * kMs, 7300 * kMs};
  PlayerStatus paused = at_325;
  paused.paused = paused.loop = true;
  paused.speed_log2 = 1;
  PlayerStatus paused_at_end{7300 * kMs, 7300 * kMs};
  paused_at_end.paused = true;
  std::string full_bar;
  for (int i = 0; i < 10; ++i) full_bar += "\u2588";
  struct Case {
    PlayerStatus status;
    bool unicode;
    int cols;
    std::string row;
  };
  const Case cases[] = {
      // 21 cells of bar, 3.25 / 7.30 of them filled (9.3).
      {at_325, false, 40, " 3.25 s / 7.30 s  #########------------ "},
      // The pause sign is one cell of three bytes.
      {paused_at_end, true, 40, " 7.30 s / 7.30 s  \u275a\u275a paused  " + full_bar + " "},
      // No room for a bar of 8 cells: the line alone, cut.
      {paused, false, 30, " 3.25 s / 7.30 s  || paused  2"},
      {at_325, false, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string row = StatusRow(c.status, c.unicode, c.cols);
    EXPECT_EQ(row, c.row) << c.cols << " cells";
    EXPECT_EQ(CellWidth(row), c.cols);
  }
}

class CellScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* env[] = {"TERM=xterm-256color", "COLORTERM=truecolor", nullptr};
    info_ = chafa_term_db_detect(chafa_term_db_get_default(), const_cast<char**>(env));
  }
  void TearDown() override { chafa_term_info_unref(info_); }
  ChafaTermInfo* info_ = nullptr;
};

TEST_F(CellScreenTest, SendsOnlyChangedCellsAtTheirPlaceAndColoursOnlyWhenTheyChange) {
  CellScreen screen(info_, CHAFA_CANVAS_MODE_TRUECOLOR);
  screen.Reset({10, 2, 4, 2});  // 4 x 2 cells at column 10, row 2
  for (Cell& c : screen.next()) c = Cell{'A', 0x00ff00, 0x000000};
  std::string out;
  EXPECT_EQ(screen.EmitChanges(out), 8);  // a fresh screen: every cell
  // One colour change for all eight cells, one cursor move per row.
  EXPECT_EQ(out, "\033[3;11H\033[38;2;0;255;0;48;2;0;0;0mAAAA\033[4;11HAAAA");

  out.clear();
  EXPECT_EQ(screen.EmitChanges(out), 0);
  EXPECT_EQ(out, "");

  // Row 1, columns 0 and 3 change: the two cells in between are sent again,
  // two bytes where moving the cursor over them would take four.
  screen.next()[4] = Cell{'B', 0x00ff00, 0x000000};
  screen.next()[7] = Cell{' ', 0x123456, 0x0000ff};  // a space: background only
  out.clear();
  EXPECT_EQ(screen.EmitChanges(out), 2);
  EXPECT_EQ(out, "\033[4;11HBAA\033[48;2;0;0;255m ");
}

TEST_F(CellScreenTest, CrossesAGapByWhicheverTakesFewerBytes) {
  CellScreen screen(info_, CHAFA_CANVAS_MODE_TRUECOLOR);
  screen.Reset({0, 0, 12, 1});
  for (Cell& c : screen.next()) c = Cell{'A', 0x00ff00, 0x000000};
  for (int i = 6; i < 12; ++i) screen.next()[size_t(i)].fg = 0xff0000;
  std::string out;
  screen.EmitChanges(out);
  // Changes at 0 and 11, with ten cells between: the cursor moves.
  screen.next()[0].symbol = 'B';
  screen.next()[11].symbol = 'B';
  out.clear();
  EXPECT_EQ(screen.EmitChanges(out), 2);
  EXPECT_EQ(out, "\033[1;1H\033[38;2;0;255;0mB\033[10C\033[38;2;255;0;0mB");
  // Changes at 4 and 7: the two between are resent only as long as that is
  // shorter, here not, since one of them would need its colour set.
  screen.next()[4].symbol = 'C';
  screen.next()[7].symbol = 'C';
  out.clear();
  EXPECT_EQ(screen.EmitChanges(out), 2);
  EXPECT_EQ(out, "\033[1;5H\033[38;2;0;255;0mC\033[2C\033[38;2;255;0;0mC");
}

TEST_F(CellScreenTest, SendsACellOrItsComplementWhicheverKeepsTheColoursInForce) {
  CellScreen screen(info_, CHAFA_CANVAS_MODE_TRUECOLOR);
  screen.Reset({0, 0, 3, 1});
  // Black on green in the lower half looks as green on black in the upper
  // half does, which needs no colours set after the 'A'.
  const Cell lower{0x2584, 0x000000, 0x00ff00, 0x2580};
  screen.next() = {Cell{'A', 0x00ff00, 0x000000}, lower, lower};
  std::string out;
  EXPECT_EQ(screen.EmitChanges(out), 3);
  EXPECT_EQ(out, "\033[1;1H\033[38;2;0;255;0;48;2;0;0;0mA\xe2\x96\x80\xe2\x96\x80");  // two \u2580
  // Either form is what the terminal shows: nothing to send.
  screen.next()[1] = Cell{0x2580, 0x00ff00, 0x000000, 0x2584};
  out.clear();
  EXPECT_EQ(screen.EmitChanges(out), 0);
  // A symbol with no complement goes as it is.
  screen.next()[2] = Cell{0x2500, 0x000000, 0x00ff00};
  out.clear();
  EXPECT_EQ(screen.EmitChanges(out), 1);
  EXPECT_EQ(out, "\033[1;3H\033[38;2;0;0;0;48;2;0;255;0m\xe2\x94\x80");  // \u2500
}

TEST_F(CellScreenTest, SendsTheStandardColoursAsTerminalsOf16And8HaveThem) {
  // Light green (10) on black, then green (2) on black, black on green,
  // then black on light green in the lower half (the same as light green in
  // the upper half on black), then a line on light green, which has no
  // complement.
  const std::vector<Cell> cells = {Cell{'A', 10, 0}, Cell{'B', 2, 0}, Cell{'C', 0, 2}, Cell{0x2584, 0, 10, 0x2580},
                                   Cell{0x2500, 0, 10}};
  struct Case {
    ChafaCanvasMode mode;
    std::string bytes;
  };
  const Case cases[] = {
      {CHAFA_CANVAS_MODE_INDEXED_16,
       "\033[1;1H\033[92;40mA\033[32mB\033[30;42mC\033[102m\xe2\x96\x84\xe2\x94\x80"},
      // Bright is bold, which only a reset ends, and a foreground only.
      {CHAFA_CANVAS_MODE_INDEXED_8,
       "\033[1;1H\033[1m\033[32;40mA\033[0m\033[32;40mB\033[30;42mC\033[1m\033[32;40m\xe2\x96\x80\033[0m\033[30;42m\xe2\x94\x80"},
  };
  for (const Case& c : cases) {
    CellScreen screen(info_, c.mode);
    screen.Reset({0, 0, 5, 1});
    screen.next() = cells;
    std::string out;
    EXPECT_EQ(screen.EmitChanges(out), 5);
    EXPECT_EQ(out, c.bytes) << "canvas mode " << int(c.mode);
  }
}

TEST(PictureScaler, KeepsOnePixelLinesWhenScalingDown) {
  // 640 x 350, black, with a one-pixel vertical line of colour 1 at x = 321
  // and a one-pixel horizontal line at y = 175; scaled to 160 x 100 both
  // must still light a whole column and a whole row.
  std::vector<uint8_t> pixels(640 * 350, 0);
  for (int y = 0; y < 350; ++y) pixels[size_t(y) * 640 + 321] = 1;
  for (int x = 0; x < 640; ++x) pixels[175 * 640 + size_t(x)] = 1;
  Palette palette{};
  palette[1] = {85, 255, 85};
  const Picture picture{640, 350, pixels, palette, 16};
  PictureScaler scaler;
  std::vector<uint8_t> rgb;
  scaler.Scale(picture, 160, 100, rgb);
  ASSERT_EQ(rgb.size(), 160u * 100u * 3u);
  auto green = [&](int x, int y) { return rgb[(size_t(y) * 160 + size_t(x)) * 3 + 1]; };
  int lit_columns = 0, lit_rows = 0;
  for (int x = 0; x < 160; ++x) {
    int lit = 0;
    for (int y = 0; y < 100; ++y) lit += green(x, y) == 255;
    lit_columns += lit == 100;
  }
  for (int y = 0; y < 100; ++y) {
    int lit = 0;
    for (int x = 0; x < 160; ++x) lit += green(x, y) == 255;
    lit_rows += lit == 160;
  }
  EXPECT_EQ(lit_columns, 1);
  EXPECT_EQ(lit_rows, 1);
  EXPECT_EQ(green(0, 0), 0);  // and the background stays black
}

}  // namespace
}  // namespace platform::terminal
