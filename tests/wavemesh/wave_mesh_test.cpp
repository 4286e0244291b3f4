// The wave-surface mesh: the frame loop's mesh figure for figure, what other
// arguments build (degenerate ranges, rows that are not ySteps long, steps
// that do not advance, NaN and infinite bounds, meshes larger than the
// tables), and the rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "tests/wavemesh/float_bits.h"
#include "tests/wavemesh/float_constants.h"
#include "wavemesh/wave_mesh.h"

namespace wavemesh {
namespace {

using wavemesh_test::kInf;
using wavemesh_test::kNaN;
using wavemesh_test::kTwoPi;

void BuildFrameLoopMesh(float phase) { BuildWaveMesh(-kTwoPi, kTwoPi, 25, -kTwoPi, kTwoPi, 25, phase); }

std::vector<Vertex> VerticesInUse() { return {vertexTable, vertexTable + vertexCount}; }
using EdgeList = std::vector<std::pair<int, int>>;
EdgeList EdgesInUse() {
  EdgeList edges;
  for (int e = 0; e < edgeCount; ++e) edges.emplace_back(edgeTable[e].from, edgeTable[e].to);
  return edges;
}
using wavemesh_test::Bits;
bool SameBits(const Vertex& a, const Vertex& b) {
  return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
}

// The edges of R rows of N samples by the link rule as first written: each
// row's row edges, then, once n >= 2 ySteps vertices are built, the links
// (n + 1 - ySteps - j, n + 1 - j) for j = 1 .. ySteps.
EdgeList EdgesByTheWrittenRule(int rows, int n_per_row, int y_steps) {
  EdgeList edges;
  for (int r = 1; r <= rows; ++r) {
    const int first = (r - 1) * n_per_row + 1;
    for (int c = 0; c + 1 < n_per_row; ++c) edges.emplace_back(first + c, first + c + 1);
    const int n = r * n_per_row;
    if (n >= 2 * y_steps) {
      for (int j = 1; j <= y_steps; ++j) edges.emplace_back(n + 1 - y_steps - j, n + 1 - j);
    }
  }
  return edges;
}

// Checks what every build must give: counts within the tables, and every
// edge between vertices in use, either from a sample to the next one of its
// row or to the sample of the same column in the row before (never across
// columns). Rows are found from the data: a row starts where y stops rising.
// Returns the number of rows.
int ExpectSoundMesh() {
  EXPECT_LE(vertexCount, MAX_VERTICES);
  EXPECT_LE(edgeCount, MAX_EDGES);
  std::vector<int> row(vertexCount + 1), column(vertexCount + 1);
  int rows = 0;
  for (int v = 1; v <= vertexCount; ++v) {
    const bool rising = v > 1 && vertexTable[v - 1].y > vertexTable[v - 2].y;
    row[v] = rising ? rows : ++rows;
    column[v] = rising ? column[v - 1] + 1 : 1;
  }
  for (int e = 1; e <= edgeCount; ++e) {
    const Edge& edge = edgeTable[e - 1];
    if (edge.from < 1 || edge.from > vertexCount || edge.to < 1 || edge.to > vertexCount) {
      ADD_FAILURE() << "edge " << e << " (" << edge.from << ", " << edge.to << ") leaves the vertices in use";
      continue;
    }
    const bool row_edge = edge.to == edge.from + 1 && row[edge.to] == row[edge.from];
    const bool link_edge = row[edge.to] == row[edge.from] + 1 && column[edge.to] == column[edge.from];
    EXPECT_TRUE(row_edge || link_edge) << "edge " << e << " (" << edge.from << ", " << edge.to << ") joins row "
                                       << row[edge.from] << " column " << column[edge.from] << " to row "
                                       << row[edge.to] << " column " << column[edge.to];
  }
  return rows;
}

TEST(BuildWaveMesh, FrameLoopMeshFigures) {
  BuildFrameLoopMesh(0.0f);
  ASSERT_EQ(vertexCount, 625);
  ASSERT_EQ(edgeCount, 1200);

  struct VertexFigure {
    int number;
    float x, y;
    double z, z_tolerance;
  };
  const VertexFigure vertices[] = {
      {1, -188.49556f, -188.49556f, 0.0, 1e-5},
      {25, -188.49556f, 173.41594f, 0.0, 1e-5},
      {26, -173.41591f, -188.49556f, 0.0, 1e-5},
      {625, 173.41594f, 173.41594f, 6.9625745f, 0.0},
  };
  for (const VertexFigure& f : vertices) {
    SCOPED_TRACE(f.number);
    const Vertex& v = vertexTable[f.number - 1];
    EXPECT_EQ(v.x, f.x);
    EXPECT_EQ(v.y, f.y);
    EXPECT_NEAR(v.z, f.z, f.z_tolerance);
  }

  struct EdgeFigure {
    int number;
    std::pair<int, int> edge;
  };
  const EdgeFigure edges[] = {
      {1, {1, 2}},     {24, {24, 25}},  {25, {26, 27}}, {48, {49, 50}},    {49, {25, 50}},
      {50, {24, 49}},  {73, {1, 26}},   {74, {51, 52}}, {1200, {576, 601}},
  };
  for (const EdgeFigure& f : edges) {
    EXPECT_EQ(EdgesInUse()[f.number - 1], f.edge) << "edge " << f.number;
  }
  EXPECT_TRUE(EdgesInUse() == EdgesByTheWrittenRule(25, 25, 25)) << "rows of ySteps samples: the rule as written";

  // Row r, column c is vertex (r - 1) * 25 + c: one x per row, one y per column.
  for (int v = 1; v <= 625; ++v) {
    const int r = (v - 1) / 25, c = (v - 1) % 25;
    EXPECT_EQ(vertexTable[v - 1].x, vertexTable[r * 25].x);
    EXPECT_EQ(vertexTable[v - 1].y, vertexTable[c].y);
    EXPECT_LE(std::fabs(vertexTable[v - 1].z), 30.0f);
  }
  EXPECT_EQ(ExpectSoundMesh(), 25);
}

TEST(BuildWaveMesh, RebuildIsIdenticalAndThePhaseMovesOnlyZ) {
  BuildFrameLoopMesh(0.0f);
  const std::vector<Vertex> first = VerticesInUse();
  const EdgeList first_edges = EdgesInUse();
  BuildFrameLoopMesh(0.0f);
  ASSERT_EQ(vertexCount, first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(SameBits(vertexTable[i], first[i])) << "vertex " << i + 1;
  EXPECT_TRUE(EdgesInUse() == first_edges);

  BuildFrameLoopMesh(1.25f);
  ASSERT_EQ(vertexCount, first.size());
  EXPECT_TRUE(EdgesInUse() == first_edges);
  int z_changed = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(vertexTable[i].x, first[i].x);
    EXPECT_EQ(vertexTable[i].y, first[i].y);
    z_changed += vertexTable[i].z != first[i].z;
  }
  EXPECT_GT(z_changed, 600);
}

TEST(BuildWaveMesh, DegenerateRanges) {
  struct Case {
    const char* name;
    float x_min, x_max, y_min, y_max;
    int vertices, edges, rows;
  };
  const Case cases[] = {
      // One sample per row, at yMin; no row edges, each row linked to the one before.
      {"yMin = yMax", -kTwoPi, kTwoPi, 1.5f, 1.5f, 25, 24, 25},
      {"yMin > yMax", -kTwoPi, kTwoPi, 2.0f, -2.0f, 25, 24, 25},
      // Exactly one row.
      {"xMin = xMax", 0.5f, 0.5f, -kTwoPi, kTwoPi, 25, 24, 1},
      {"xMin > xMax", 3.0f, -3.0f, -kTwoPi, kTwoPi, 25, 24, 1},
      {"both", 1.0f, 1.0f, 2.0f, 2.0f, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildWaveMesh(c.x_min, c.x_max, 25, c.y_min, c.y_max, 25, 0.0f);
    EXPECT_EQ(vertexCount, c.vertices);
    EXPECT_EQ(edgeCount, c.edges);
    EXPECT_EQ(ExpectSoundMesh(), c.rows);
    for (int v = 1; v <= vertexCount; ++v) {
      if (c.rows == c.vertices) {
        EXPECT_EQ(vertexTable[v - 1].y, float(30.0 * c.y_min));
      }
      if (c.rows == 1) {
        EXPECT_EQ(vertexTable[v - 1].x, float(30.0 * c.x_min));
      }
    }
  }
}

// Arguments the frame loop never passes: whatever they are, the build ends,
// stays within the tables and gives a mesh whose edges make sense.
TEST(BuildWaveMesh, AnyArgumentsGiveASoundMeshWithinTheTables) {
  struct Case {
    const char* name;
    float x_min, x_max;
    uint16_t x_steps;
    float y_min, y_max;
    uint16_t y_steps;
    int vertices, edges;  // -1: not checked
  };
  const Case cases[] = {
      {"two rows of 25", 0.0f, 1.0f, 2, -kTwoPi, kTwoPi, 25, 50, 24 + 24 + 25},
      // The tenth step of 0.2 ends at 0.99999994: rows and columns of 11.
      {"-1..1 in 10 steps", -1.0f, 1.0f, 10, -1.0f, 1.0f, 10, 121, 110 + 110},
      {"xSteps 0", -1.0f, 1.0f, 0, -1.0f, 1.0f, 10, 11, 10},
      {"ySteps 0", -1.0f, 1.0f, 10, -1.0f, 1.0f, 0, 11, 10},
      {"both steps 0", -1.0f, 1.0f, 0, -1.0f, 1.0f, 0, 1, 0},
      {"steps below half a float step", 1e6f, 1000001.0f, 65535, 1e6f, 1000001.0f, 65535, 1, 0},
      {"x step below half a float step", 1e6f, 1000001.0f, 65535, -1.0f, 1.0f, 10, 11, 10},
      {"xMin NaN", kNaN, 1.0f, 10, -1.0f, 1.0f, 10, 11, 10},
      {"xMax NaN", -1.0f, kNaN, 10, -1.0f, 1.0f, 10, 11, 10},
      {"yMin NaN", -1.0f, 1.0f, 10, kNaN, 1.0f, 10, 11, 10},
      {"yMax NaN", -1.0f, 1.0f, 10, -1.0f, kNaN, 10, 11, 10},
      {"xMax infinite", -1.0f, kInf, 10, -1.0f, 1.0f, 10, 11, 10},
      {"xMin -infinite", -kInf, 1.0f, 10, -1.0f, 1.0f, 10, 11, 10},
      {"yMax infinite", -1.0f, 1.0f, 10, -1.0f, kInf, 10, 11, 10},
      {"all bounds infinite", -kInf, kInf, 10, -kInf, kInf, 10, 1, 0},
      {"100 x 100 steps", -kTwoPi, kTwoPi, 100, -kTwoPi, kTwoPi, 100, 2000, 2000},
      {"one row longer than the table", -1.0f, 1.0f, 65535, -1.0f, 1.0f, 65535, 2000, 1999},
      {"widest finite range", -3e38f, 3e38f, 1, -3e38f, 3e38f, 1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildWaveMesh(c.x_min, c.x_max, c.x_steps, c.y_min, c.y_max, c.y_steps, 0.0f);
    if (c.vertices >= 0) {
      EXPECT_EQ(vertexCount, c.vertices);
    }
    if (c.edges >= 0) {
      EXPECT_EQ(edgeCount, c.edges);
    }
    ExpectSoundMesh();
  }
}

// The mesh as the build reads when done sample by sample: both sines of
// every sample, each row walking y from yMin, edges in the order they are
// made, and those beyond the edge table left out.
struct Mesh {
  std::vector<Vertex> vertices;
  EdgeList edges;
};
Mesh BuildSampleBySample(float x_min, float x_max, uint16_t x_steps, float y_min, float y_max, uint16_t y_steps,
                         float phase) {
  const auto step = [](float lo, float hi, uint16_t steps) {
    return steps == 0 ? std::numeric_limits<double>::infinity() : std::fabs(double(hi) - double(lo)) / steps;
  };
  const double step_x = step(x_min, x_max, x_steps), step_y = step(y_min, y_max, y_steps);
  Mesh mesh;
  int prev_start = 0, prev_count = 0;
  for (float x = x_min;;) {
    const int start = int(mesh.vertices.size()) + 1;
    for (float y = y_min;;) {
      const double s = std::sin(double(x) + double(phase)) * std::sin(double(y) + double(phase));
      mesh.vertices.push_back({float(30.0 * double(x)), float(30.0 * double(y)), float(30.0 * s)});
      const int v = int(mesh.vertices.size());
      const float y_next = float(double(y) + step_y);
      if (!(y_next < y_max && y_next > y && v < MAX_VERTICES)) break;
      mesh.edges.emplace_back(v, v + 1);
      y = y_next;
    }
    const int count = int(mesh.vertices.size()) + 1 - start;
    for (int c = std::min(count, prev_count); c >= 1; --c) mesh.edges.emplace_back(prev_start + c - 1, start + c - 1);
    prev_start = start;
    prev_count = count;
    const float x_next = float(double(x) + step_x);
    if (int(mesh.vertices.size()) >= MAX_VERTICES || !(x_next < x_max) || !(x_next > x)) break;
    x = x_next;
  }
  if (mesh.edges.size() > size_t(MAX_EDGES)) mesh.edges.resize(MAX_EDGES);
  return mesh;
}

TEST(BuildWaveMesh, SameMeshAsSampleBySample) {
  struct Case {
    const char* name;
    float x_min, x_max;
    uint16_t x_steps;
    float y_min, y_max;
    uint16_t y_steps;
    float phase;
  };
  const Case cases[] = {
      {"frame loop, phase 0", -kTwoPi, kTwoPi, 25, -kTwoPi, kTwoPi, 25, 0.0f},
      {"frame loop, phase 1.25", -kTwoPi, kTwoPi, 25, -kTwoPi, kTwoPi, 25, 1.25f},
      {"frame loop, last phase", -kTwoPi, kTwoPi, 25, -kTwoPi, kTwoPi, 25, 2.4499989f},
      {"rows and columns apart", -3.0f, 5.0f, 7, 1.0f, -2.0f, 40, 0.3f},
      // Rows from -0 and columns from +0 are equal but not alike: with a
      // phase of -0 their sines are -0 and +0.
      {"rows from -0, columns from +0", -0.0f, 1.0f, 4, 0.0f, 1.0f, 4, -0.0f},
      {"one sample a row", -kTwoPi, kTwoPi, 25, 1.5f, 1.5f, 25, 0.0f},
      {"one row", 0.5f, 0.5f, 25, -kTwoPi, kTwoPi, 25, 0.0f},
      {"steps 0", -1.0f, 1.0f, 0, -1.0f, 1.0f, 0, 0.0f},
      {"y step lost", -1.0f, 1.0f, 10, 1e6f, 1000001.0f, 65535, 0.0f},
      {"NaN bound", -1.0f, 1.0f, 10, kNaN, 1.0f, 10, 0.0f},
      {"NaN phase", -1.0f, 1.0f, 10, -1.0f, 1.0f, 10, kNaN},
      {"infinite bound", -kInf, 1.0f, 10, -1.0f, kInf, 10, 0.0f},
      // Where the tables fill: the vertex table at the end of a row or
      // inside one (the first, when it is longer than the table), the edge
      // table among a row's links or among its row edges.
      {"rows of 100: vertices at a row's end, edges among links", -kTwoPi, kTwoPi, 100, -kTwoPi, kTwoPi, 100, 0.5f},
      {"rows of 45: vertices inside a row, edges among links", -kTwoPi, kTwoPi, 60, -kTwoPi, kTwoPi, 44, 0.5f},
      {"rows of 30: edges among row edges", -kTwoPi, kTwoPi, 80, -kTwoPi, kTwoPi, 29, 0.5f},
      {"one row longer than the table", -1.0f, 1.0f, 65535, -1.0f, 1.0f, 65535, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh expected = BuildSampleBySample(c.x_min, c.x_max, c.x_steps, c.y_min, c.y_max, c.y_steps, c.phase);
    BuildWaveMesh(c.x_min, c.x_max, c.x_steps, c.y_min, c.y_max, c.y_steps, c.phase);
    ASSERT_EQ(vertexCount, expected.vertices.size());
    for (size_t i = 0; i < expected.vertices.size(); ++i) {
      ASSERT_TRUE(SameBits(vertexTable[i], expected.vertices[i])) << "vertex " << i + 1;
    }
    EXPECT_TRUE(EdgesInUse() == expected.edges);
  }
}

TEST(RotateMesh, ZeroAnglesKeepEveryVertex) {
  BuildFrameLoopMesh(0.4f);
  const std::vector<Vertex> before = VerticesInUse();
  RotateMesh({0.0f, 0.0f, 0.0f});
  for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(SameBits(vertexTable[i], before[i])) << "vertex " << i + 1;
}

TEST(RotateMesh, QuarterTurns) {
  constexpr float kQuarter = 1.5707964f;  // pi / 2 as a float
  struct Case {
    const char* name;
    RotationAngles angles;
    Vertex in, out;
  };
  const Case cases[] = {
      {"first angle: x to y", {kQuarter, 0, 0}, {30, 0, 0}, {0, 30, 0}},
      {"first angle: y to -x", {kQuarter, 0, 0}, {0, 30, 0}, {-30, 0, 0}},
      {"first angle: z stays", {kQuarter, 0, 0}, {0, 0, 30}, {0, 0, 30}},
      {"second angle: x to -z", {0, kQuarter, 0}, {30, 0, 0}, {0, 0, -30}},
      {"second angle: z to x", {0, kQuarter, 0}, {0, 0, 30}, {30, 0, 0}},
      {"third angle: y to z", {0, 0, kQuarter}, {0, 30, 0}, {0, 0, 30}},
      {"third angle: z to -y", {0, 0, kQuarter}, {0, 0, 30}, {0, -30, 0}},
      // The turns apply first about z, then y, then x.
      {"first then second", {kQuarter, kQuarter, 0}, {30, 0, 0}, {0, 30, 0}},
      {"first then third", {kQuarter, 0, kQuarter}, {30, 0, 0}, {0, 0, 30}},
      {"second then third", {0, kQuarter, kQuarter}, {0, 0, 30}, {30, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vertexTable[0] = c.in;
    vertexCount = 1;
    RotateMesh(c.angles);
    EXPECT_NEAR(vertexTable[0].x, c.out.x, 1e-4);
    EXPECT_NEAR(vertexTable[0].y, c.out.y, 1e-4);
    EXPECT_NEAR(vertexTable[0].z, c.out.z, 1e-4);
  }
}

TEST(RotateMesh, KeepsEveryDistanceFromTheOrigin) {
  const RotationAngles angle_sets[] = {{0.3f, 1.1f, 2.9f}, {6.2831755f, 4.0238967f, 5.2534242f}, {-1.0f, 0.5f, 3.0f}};
  for (const RotationAngles& angles : angle_sets) {
    BuildFrameLoopMesh(0.7f);
    const std::vector<Vertex> before = VerticesInUse();
    RotateMesh(angles);
    for (size_t i = 0; i < before.size(); ++i) {
      const Vertex& a = before[i];
      const Vertex& b = vertexTable[i];
      const double ra = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
      const double rb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
      EXPECT_NEAR(rb, ra, 1e-6 * ra + 1e-5) << "vertex " << i + 1;
    }
  }
}

// Each new coordinate, one at a time in double: (m1 x + m2 y) + m3 z, with
// the matrix Rx(third) * Ry(second) * Rz(first) rounded to floats first.
// (Built in place, gcc 12 at -O2 and -O3 kept some entries unrounded.)
TEST(RotateMesh, EveryVertexAsTheProductOneCoordinateAtATime) {
  const RotationAngles angle_sets[] = {{0.3f, 1.1f, 2.9f}, {4.1887922f, 4.0238967f, 5.2534242f}, {-1.0f, 0.5f, 3.0f}};
  for (const RotationAngles& a : angle_sets) {
    const double ca = std::cos(double(a.first)), sa = std::sin(double(a.first));
    const double cb = std::cos(double(a.second)), sb = std::sin(double(a.second));
    const double cc = std::cos(double(a.third)), sc = std::sin(double(a.third));
    const double m[3][3] = {
        {float(ca * cb), float(-sa * cb), float(sb)},
        {float(ca * sb * sc + sa * cc), float(ca * cc - sa * sb * sc), float(-cb * sc)},
        {float(sa * sc - ca * sb * cc), float(ca * sc + sa * sb * cc), float(cb * cc)},
    };
    BuildFrameLoopMesh(0.7f);
    const std::vector<Vertex> before = VerticesInUse();
    RotateMesh(a);
    for (size_t i = 0; i < before.size(); ++i) {
      const double x = before[i].x, y = before[i].y, z = before[i].z;
      const Vertex expected{float(m[0][0] * x + m[0][1] * y + m[0][2] * z), float(m[1][0] * x + m[1][1] * y + m[1][2] * z),
                            float(m[2][0] * x + m[2][1] * y + m[2][2] * z)};
      ASSERT_TRUE(SameBits(vertexTable[i], expected)) << "vertex " << i + 1;
    }
  }
}

TEST(RotateMesh, NoVerticesInUseNothingTouched) {
  vertexTable[0] = {1.0f, 2.0f, 3.0f};
  vertexCount = 0;
  RotateMesh({1.0f, 2.0f, 3.0f});
  EXPECT_TRUE(SameBits(vertexTable[0], Vertex{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(vertexCount, 0);
}

}  // namespace
}  // namespace wavemesh
