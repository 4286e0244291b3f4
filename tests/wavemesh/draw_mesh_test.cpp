// The oblique projection, its rounding (halves to even, the centre row
// rounded on its own), and the calls DrawMesh makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/graph.h"
#include "tests/support/recording_machine.h"
#include "tests/wavemesh/float_constants.h"
#include "wavemesh/draw_mesh.h"
#include "wavemesh/wave_mesh.h"

namespace wavemesh {
namespace {

using wavemesh_test::kInf;
using wavemesh_test::kNaN;
using wavemesh_test::kScale;
using wavemesh_test::kTwoPi;

TEST(ProjectVertex, ScreenImagesOfModelPoints) {
  struct Case {
    float x, y, z;
    int16_t max_x, max_y;
    float k;
    int16_t column, row;
  };
  const Case cases[] = {
      {0, 0, 0, 639, 349, kScale, 320, 174},      // 319.5 goes to the even 320
      {1, 0, 0, 639, 349, kScale, 320, 174},      // 320.5 also goes to 320
      {1.5f, 0, 0, 639, 349, kScale, 321, 174},
      {2, 0, 0, 639, 349, kScale, 322, 174},      // 321.5 goes to 322
      {0, 0, 30, 639, 349, kScale, 334, 185},     // 334.5 to 334; 15 k = 10.65 to 11
      {0, 0, -30, 639, 349, kScale, 304, 163},
      {100, 0, 0, 639, 349, kScale, 420, 174},
      {0, 100, 0, 639, 349, kScale, 320, 245},
      {0, -100, 0, 639, 349, kScale, 320, 103},
      // The centre row and the offset round apart: 174.5 + 2.5 is not 177.
      {0, 2.5f, 0, 639, 349, 1.0f, 320, 176},
      {0, 3.5f, 0, 639, 349, 1.0f, 320, 178},
      {0, -2.5f, 0, 639, 349, 1.0f, 320, 172},
      {0, 0, 5, 639, 349, 1.0f, 322, 176},        // z shifts half its value both ways
      {0, 0, 0, 641, 351, kScale, 320, 176},      // 320.5 to 320, 175.5 to 176
      // At the ends of the 16-bit range, and beyond it: -32768, and the row
      // adds to the centre with 16-bit wrap.
      {32447, 0, 0, 639, 349, 1.0f, 32766, 174},  // 32766.5 to 32766
      {32448, 0, 0, 639, 349, 1.0f, INT16_MIN, 174},  // 32767.5 to 32768: beyond
      {-33086, 0, 0, 639, 349, 1.0f, -32766, 174},
      {1e30f, 0, 0, 639, 349, 1.0f, INT16_MIN, 174},
      {-1e16f, 0, 0, 639, 349, 1.0f, INT16_MIN, 174},  // far below the 16-bit range
      {kInf, 0, 0, 639, 349, 1.0f, INT16_MIN, 174},
      {kNaN, 0, 0, 639, 349, 1.0f, INT16_MIN, 174},
      {0, -1e30f, 0, 639, 349, 1.0f, 320, int16_t(174 - 32768)},
  };
  for (const Case& c : cases) {
    const ScreenPoint p = ProjectVertex(c.x, c.y, c.z, c.max_x, c.max_y, c.k);
    EXPECT_EQ(p.column, c.column) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(p.row, c.row) << c.x << "," << c.y << "," << c.z;
  }
}

TEST(ProjectVertex, CornersOfTheUnturnedSurface) {
  BuildWaveMesh(-kTwoPi, kTwoPi, 25, -kTwoPi, kTwoPi, 25, 0.0f);
  const Vertex& first = vertexTable[0];
  const Vertex& last = vertexTable[624];
  const ScreenPoint a = ProjectVertex(first.x, first.y, first.z, 639, 349, kScale);
  const ScreenPoint b = ProjectVertex(last.x, last.y, last.z, 639, 349, kScale);
  EXPECT_EQ(a.column, 131);
  EXPECT_EQ(a.row, 40);
  EXPECT_EQ(b.column, 496);
  EXPECT_EQ(b.row, 300);
}

class DrawMeshOnVgaMed : public ::testing::Test {
 protected:
  DrawMeshOnVgaMed() : scope_(rm_.scope()) {
    graph::RegisterBGIdriver(graph::VgaDriver());
    int16_t driver = graph::VGA, mode = graph::VGAMed;
    graph::InitGraph(driver, mode, "");
    trace_start_ = rm_.trace().size();
  }
  std::vector<std::string> CallsSinceStart() const {
    std::vector<std::string> calls;
    for (size_t i = trace_start_; i < rm_.trace().size(); ++i) calls.push_back(rm_.trace()[i].line);
    return calls;
  }

  testing_support::RecordingMachine rm_{false};
  platform::MachineScope scope_;
  size_t trace_start_ = 0;
};

TEST_F(DrawMeshOnVgaMed, OneLinePerEdgeInEdgeOrder) {
  BuildWaveMesh(-kTwoPi, kTwoPi, 25, -kTwoPi, kTwoPi, 25, 0.6f);
  RotateMesh({0.8f, 0.3f, 0.2f});  // a corner turned towards the top leaves the screen
  DrawMesh();

  std::vector<std::string> expected = {"GetMaxX -> 639", "GetMaxY -> 349", "SetColor 10"};
  int off_screen = 0;
  for (int e = 1; e <= edgeCount; ++e) {
    const Vertex& a = vertexTable[edgeTable[e - 1].from - 1];
    const Vertex& b = vertexTable[edgeTable[e - 1].to - 1];
    const ScreenPoint p = ProjectVertex(a.x, a.y, a.z, 639, 349, kScale);
    const ScreenPoint q = ProjectVertex(b.x, b.y, b.z, 639, 349, kScale);
    off_screen += p.row < 0 || p.row > 349;
    expected.push_back("Line " + std::to_string(p.column) + " " + std::to_string(p.row) + " " +
                       std::to_string(q.column) + " " + std::to_string(q.row));
  }
  EXPECT_GT(off_screen, 0) << "the case should reach past the screen";
  EXPECT_EQ(CallsSinceStart(), expected);

  // Only the active page got ink, and only colour 10.
  platform::VgaCard& card = rm_.machine().card();
  const uint8_t* page = card.Page(0);
  int ink = 0, other = 0;
  for (size_t i = 0; i < card.PageBytes(); ++i) {
    ink += page[i] == 10;
    other += page[i] != 10 && page[i] != 0;
  }
  EXPECT_GT(ink, 5000);
  EXPECT_EQ(other, 0);
}

TEST_F(DrawMeshOnVgaMed, NoEdgesOnlyAsksForTheScreenAndColour) {
  edgeCount = 0;
  DrawMesh();
  EXPECT_EQ(CallsSinceStart(), (std::vector<std::string>{"GetMaxX -> 639", "GetMaxY -> 349", "SetColor 10"}));
}

}  // namespace
}  // namespace wavemesh
