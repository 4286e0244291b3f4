#include "wavemesh/draw_mesh.h"

#include <cmath>

#include "services/graph.h"
#include "wavemesh/wave_mesh.h"

namespace wavemesh {
namespace {

// Rounds to the nearest integer, halves to even, as a 16-bit screen
// coordinate. A value with no 16-bit image (never met by the mesh) gives
// -32768, which is off every screen.
int16_t Nearest(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -32768.0 && r <= 32767.0)) return INT16_MIN;
  return int16_t(r);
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
  for (int e = 1; e <= edgeCount; ++e) {
    const Vertex& a = vertexTable[edgeTable[e - 1].from - 1];
    const Vertex& b = vertexTable[edgeTable[e - 1].to - 1];
    const ScreenPoint p = ProjectVertex(a.x, a.y, a.z, maxX, maxY, k);
    const ScreenPoint q = ProjectVertex(b.x, b.y, b.z, maxX, maxY, k);
    graph::Line(p.column, p.row, q.column, q.row);
  }
}

}  // namespace wavemesh
