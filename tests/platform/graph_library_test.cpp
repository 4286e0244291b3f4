// The graphics library: start-up results and their texts, pages, clearing,
// the screen size, a change of mode behind its back, and the return to text
// mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/refresh.h"
#include "services/bios_video.h"
#include "services/graph.h"
#include "tests/support/recording_machine.h"

namespace {

using testing_support::RecordingMachine;

struct InitCase {
  const char* name;
  bool registered;
  int16_t driver, mode;
  int16_t result;
  std::string message;
  int16_t max_y;  // when it succeeds
};

TEST(InitGraph, ResultsByDriverAndMode) {
  const std::string not_found = "Device driver file not found (";
  const InitCase cases[] = {
      {"VGA 640x350", true, graph::VGA, graph::VGAMed, 0, "No error", 349},
      {"VGA 640x200", true, graph::VGA, graph::VGALo, 0, "No error", 199},
      {"VGA 640x480", true, graph::VGA, graph::VGAHi, 0, "No error", 479},
      {"detection picks VGA 640x480", true, graph::DETECT, 0, 0, "No error", 479},
      {"VGA driver not registered", false, graph::VGA, graph::VGAMed, -3, not_found + "VGA16.DRV)", 0},
      {"mode above the driver's", true, graph::VGA, 3, -10, "Invalid graphics mode for selected driver", 0},
      {"negative mode", true, graph::VGA, -1, -10, "Invalid graphics mode for selected driver", 0},
      {"unknown driver 11", true, 11, 0, -2, "Graphics hardware not detected", 0},
      {"unknown driver -7", true, -7, 0, -2, "Graphics hardware not detected", 0},
      {"CGA", true, graph::CGA, 0, -3, not_found + "CGA.DRV)", 0},
      {"MCGA", true, graph::MCGA, 0, -3, not_found + "CGA.DRV)", 0},
      {"EGA", true, graph::EGA, 1, -3, not_found + "EGA.DRV)", 0},
      {"EGA monochrome", true, graph::EGAMONO, 1, -3, not_found + "EGAMONO.DRV)", 0},
      {"1024 x 768", true, graph::HIRES, 0, -3, not_found + "HIRES.DRV)", 0},
      {"monochrome", true, graph::MONO, 0, -3, not_found + "MONO.DRV)", 0},
      {"640 x 400", true, graph::CGA400, 0, -3, not_found + "CGA400.DRV)", 0},
      {"terminal", true, graph::TERMINAL, 0, -3, not_found + "TERMINAL.DRV)", 0},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingMachine rm;
    auto scope = rm.scope();
    if (c.registered) {
      EXPECT_EQ(graph::RegisterBGIdriver(graph::VgaDriver()), graph::VGA);
    }
    int16_t driver = c.driver, mode = c.mode;
    graph::InitGraph(driver, mode, "");
    EXPECT_EQ(graph::GraphResult(), c.result);
    EXPECT_EQ(graph::GraphResult(), 0) << "GraphResult resets to 0 once read";
    EXPECT_EQ(graph::GraphErrorMsg(c.result), c.message);
    EXPECT_EQ(rm.machine().card().InGraphics(), c.result == 0);
    EXPECT_EQ(rm.displays_opened(), c.result == 0 ? 1 : 0);
    if (c.result == 0) {
      EXPECT_EQ(graph::GetMaxX(), 639);
      EXPECT_EQ(graph::GetMaxY(), c.max_y);
    }
  }
}

TEST(InitGraph, NoDisplayIsHardwareNotDetected) {
  RecordingMachine rm(true, platform::NoDisplayOpener("no display here"));
  auto scope = rm.scope();
  graph::RegisterBGIdriver(graph::VgaDriver());
  int16_t driver = graph::VGA, mode = graph::VGAMed;
  graph::InitGraph(driver, mode, "");
  EXPECT_EQ(graph::GraphResult(), graph::kHardwareNotDetected);
  EXPECT_FALSE(rm.machine().card().InGraphics());
  EXPECT_EQ(graph::GraphErrorMsg(graph::kHardwareNotDetected), "Graphics hardware not detected");
}

TEST(GraphErrorMsg, EveryTextOfTheTable) {
  RecordingMachine rm;
  auto scope = rm.scope();
  const std::pair<int16_t, std::string> table[] = {
      {0, "No error"},
      {-1, "(BGI) graphics not installed"},
      {-2, "Graphics hardware not detected"},
      {-3, "Device driver file not found (VGA16.DRV)"},
      {-4, "Invalid device driver file (VGA16.DRV)"},
      {-5, "Not enough memory to load driver"},
      {-6, "Out of memory in scan fill"},
      {-7, "Out of memory in flood fill"},
      {-8, "Font file not found (DEFAULT.FNT)"},
      {-9, "Not enough memory to load font"},
      {-10, "Invalid graphics mode for selected driver"},
      {-11, "Graphics error"},
      {-12, "Graphics I/O error"},
      {-13, "Invalid font file (DEFAULT.FNT)"},
      {-14, "Invalid font number"},
      {-15, "Graphics error (-15)"},
      {-16, "Graphics error (-16)"},
      {-17, "Graphics error (-17)"},
      {-18, "Invalid version"},
      {-19, "Graphics error (-19)"},
      {1, "Graphics error (1)"},
      {INT16_MIN, "Graphics error (-32768)"},
      {INT16_MAX, "Graphics error (32767)"},
  };
  for (const auto& [code, text] : table) EXPECT_EQ(graph::GraphErrorMsg(code), text) << "code " << code;
}

class GraphOnVgaMed : public ::testing::Test {
 protected:
  GraphOnVgaMed() : scope_(rm_.scope()) {
    graph::RegisterBGIdriver(graph::VgaDriver());
    int16_t driver = graph::VGA, mode = graph::VGAMed;
    graph::InitGraph(driver, mode, "");
  }
  platform::VgaCard& card() { return rm_.machine().card(); }
  int Count(int page, uint8_t color) {
    const uint8_t* p = card().Page(page);
    return int(std::count(p, p + card().PageBytes(), color));
  }

  RecordingMachine rm_;
  platform::MachineScope scope_;
};

TEST_F(GraphOnVgaMed, PagesAndClearing) {
  ASSERT_EQ(graph::GraphResult(), 0);
  graph::SetColor(10);
  graph::Line(0, 0, 99, 0);  // drawing starts on page 0
  EXPECT_EQ(Count(0, 10), 100);

  graph::SetActivePage(1);
  graph::Line(0, 10, 0, 59);
  EXPECT_EQ(Count(1, 10), 50);
  EXPECT_EQ(Count(0, 10), 100);

  graph::SetActivePage(2);  // pages the mode lacks are ignored
  graph::SetActivePage(-1);
  graph::ClearDevice();  // clears page 1 only
  EXPECT_EQ(Count(1, 0), 640 * 350);
  EXPECT_EQ(Count(0, 10), 100);

  graph::SetVisualPage(1);
  EXPECT_EQ(card().visual_page(), 1);
  graph::SetVisualPage(2);
  EXPECT_EQ(card().visual_page(), 1);

  // The retrace that follows shows page 1, still blank; then page 0.
  rm_.machine().WaitRetraceStart();
  graph::SetVisualPage(0);
  rm_.machine().WaitRetraceStart();
  ASSERT_EQ(rm_.shown().size(), 2u);
  EXPECT_TRUE(std::all_of(rm_.shown()[0].pixels.begin(), rm_.shown()[0].pixels.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(std::count(rm_.shown()[1].pixels.begin(), rm_.shown()[1].pixels.end(), 10), 100);
  EXPECT_EQ(rm_.shown()[1].color10, (platform::Rgb8{85, 255, 85}));
}

// The pixels of the line from (x1, y1) to (x2, y2) with both ends on the
// page, one at a time by the raster's definition: along the major axis,
// pixel i lies floor((2 i minor + major) / (2 major)) off it.
void ReferenceLine(std::vector<uint8_t>& page, int x1, int y1, int x2, int y2, uint8_t color) {
  const int dx = x2 - x1, dy = y2 - y1;
  const int major = std::max(std::abs(dx), std::abs(dy)), minor = std::min(std::abs(dx), std::abs(dy));
  const bool x_major = std::abs(dx) >= std::abs(dy);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  for (int i = 0; i <= major; ++i) {
    const int offset = major == 0 ? 0 : (2 * i * minor + major) / (2 * major);
    const int x = x1 + sx * (x_major ? i : offset), y = y1 + sy * (x_major ? offset : i);
    page[size_t(y) * 640 + size_t(x)] = color;
  }
}

// Lines drawn in place by Line: of every length up to well past the four
// pixels the raster draws a step, in every octant, at the page's corners as
// well as its middle, alternating pages and colours; each page must hold
// exactly what the pixel-by-pixel reference draws.
TEST_F(GraphOnVgaMed, LinesOnThePageMatchThePixelByPixelReference) {
  struct Slope {
    int along, across;  // in steps of the major and minor axis, per 8 along
  };
  const Slope slopes[] = {{8, 0}, {8, 1}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8}};
  struct Start {
    int x, y, sx, sy;  // a point and the quadrant its lines go into
  };
  const Start starts[] = {{320, 175, 1, 1}, {320, 175, -1, -1}, {320, 175, 1, -1}, {320, 175, -1, 1},
                          {0, 0, 1, 1},     {639, 349, -1, -1}, {0, 349, 1, -1},   {639, 0, -1, 1}};
  std::vector<uint8_t> expected[2] = {std::vector<uint8_t>(640 * 350, 0), std::vector<uint8_t>(640 * 350, 0)};
  int n = 0;
  for (const Start& s : starts) {
    for (const Slope& slope : slopes) {
      for (const bool x_major : {true, false}) {
        for (int length = 0; length <= 40; ++length) {
          const int along = length, across = length * slope.across / slope.along;
          const int x2 = s.x + s.sx * (x_major ? along : across), y2 = s.y + s.sy * (x_major ? across : along);
          const int page = n % 2;
          const uint8_t color = uint8_t(1 + n % 15);
          ++n;
          graph::SetActivePage(int16_t(page));
          graph::SetColor(color);
          graph::Line(int16_t(s.x), int16_t(s.y), int16_t(x2), int16_t(y2));
          ReferenceLine(expected[page], s.x, s.y, x2, y2, color);
          for (int p = 0; p < 2; ++p) {
            ASSERT_TRUE(std::equal(expected[p].begin(), expected[p].end(), card().Page(p)))
                << "page " << p << " after (" << s.x << "," << s.y << ")-(" << x2 << "," << y2 << ") on page "
                << page << " in colour " << int(color);
          }
        }
      }
    }
  }
}

// Line keeps the page it draws into between calls; a change of mode made
// behind the library's back (through the BIOS) must not leave it drawing
// through what the card held before. The library still counts itself
// started, and draws on the card as it now is: 320 pixels a row.
TEST_F(GraphOnVgaMed, ModeChangedThroughTheBiosLineDrawsOnTheCardAsItIs) {
  ASSERT_EQ(graph::GraphResult(), 0);
  graph::SetColor(10);
  bios::SetVideoMode(bios::kGraphicsMode320x200x256);
  ASSERT_EQ(card().mode().width, 320);
  graph::Line(5, 1, 5, 1);
  EXPECT_EQ(card().Page(0)[320 + 5], 10);
  EXPECT_EQ(Count(0, 10), 1);
}

TEST_F(GraphOnVgaMed, RestoreCrtModeClosesTheDisplayWithTheLastPicture) {
  ASSERT_EQ(graph::GraphResult(), 0);
  graph::SetColor(10);
  graph::Line(0, 0, 9, 9);
  rm_.machine().WaitRetraceStart();
  graph::RestoreCrtMode();
  EXPECT_FALSE(card().InGraphics());
  ASSERT_TRUE(rm_.closed().has_value());
  EXPECT_EQ(std::count(rm_.closed()->pixels.begin(), rm_.closed()->pixels.end(), 10), 10);
  EXPECT_EQ(rm_.closed()->refresh, rm_.shown().back().refresh + 1);

  // Back in text mode the library is no longer installed.
  graph::Line(0, 0, 9, 9);
  EXPECT_EQ(graph::GraphResult(), graph::kNotInitialized);
}

}  // namespace
