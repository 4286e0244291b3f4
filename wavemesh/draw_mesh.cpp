#include "wavemesh/draw_mesh.h"

#include <cstring>
#include <utility>

#include "services/graph.h"
#include "wavemesh/wave_mesh.h"

namespace wavemesh {
namespace {

// The bits of a double, as an unsigned integer (std::bit_cast is missing
// from some standard libraries this builds with; memcpy compiles to a move).
uint64_t BitsOf(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// Rounds to the nearest integer, halves to even, as a 16-bit screen
// coordinate. A value with no 16-bit image (never met by the mesh) gives
// -32768, which is off every screen.
//
// Adding 1.5 * 2^52 rounds any magnitude below 2^51 to a whole number in the
// default rounding mode (nearest, halves to even: the sum lies in [2^52,
// 2^53), where the spacing of doubles is 1, and the added constant is even),
// exactly as std::nearbyint does, without its branches or the library call
// that saves and restores the floating-point environment. There the doubles
// are consecutive integers in their bits too, so the sum's bits less the
// constant's are the rounded value; any other sum (a larger magnitude, an
// infinity, a NaN, of either sign) is at least 2^51 away in its bits, far
// beyond the 16-bit range.
int16_t Nearest(double v) {
  constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52
  // The difference of the bits, taken without sign (the sum may have any
  // bits), and moved up by 32768 so that the 16-bit range is [0, 65535].
  const uint64_t shifted = BitsOf(v + kRound) - BitsOf(kRound) + 32768;
  return shifted <= 65535 ? int16_t(int32_t(shifted) - 32768) : int16_t{INT16_MIN};
}

}  // namespace

ScreenPoint ProjectVertex(float x, float y, float z, int16_t maxX, int16_t maxY, float k) {
  const double zs = DEPTH_SHEAR * double(z);
  const int16_t column = Nearest((zs + double(x)) + double(maxX) / 2.0);
  const int16_t centre = Nearest(double(maxY) / 2.0);
  const int16_t offset = Nearest((zs + double(y)) * double(k));
  return {column, int16_t(uint16_t(centre) + uint16_t(offset))};
}

void DrawMesh() {
  const int16_t maxX = graph::GetMaxX();
  const int16_t maxY = graph::GetMaxY();
  const float k = float(double(maxY) * 1.3 / double(maxX));
  graph::SetColor(MESH_COLOR);
  // Most vertices end four edges: each is projected once, and the edges
  // join the projected points.
  static ScreenPoint screenTable[MAX_VERTICES];
  for (int v = 1; v <= vertexCount; ++v) {
    const Vertex& p = vertexTable[v - 1];
    screenTable[v - 1] = ProjectVertex(p.x, p.y, p.z, maxX, maxY, k);
  }
  // Each edge's points are looked up one edge ahead, so that a line never
  // waits on the loads that find its ends.
  const auto ends = [](int e) {
    return std::pair{screenTable[edgeTable[e - 1].from - 1], screenTable[edgeTable[e - 1].to - 1]};
  };
  auto next = edgeCount > 0 ? ends(1) : std::pair<ScreenPoint, ScreenPoint>{};
  for (int e = 1; e <= edgeCount; ++e) {
    const auto [p, q] = next;
    if (e < edgeCount) next = ends(e + 1);
    graph::Line(p.column, p.row, q.column, q.row);
  }
}

}  // namespace wavemesh
