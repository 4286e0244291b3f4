// BuildWaveMesh with any floats (NaN and infinities included) and any step
// counts, then RotateMesh by any angles and DrawMesh of the result.
//
// Input: xMin, xMax (32-bit floats), xSteps (16-bit), yMin, yMax (floats),
// ySteps (16-bit), phase, then the three rotation angles (floats); all
// little-endian, 36 bytes.
//
// Checks, besides what the sanitizers catch:
// - both counts stay within the 2000-entry tables, and every edge in use
//   joins two vertices in use;
// - RotateMesh touches only vertices 1 to vertexCount, keeps the edges and
//   counts, and keeps each finite vertex at its distance from the origin up
//   to float rounding;
// - DrawMesh changes no table and draws only into the active page.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "services/graph.h"
#include "wavemesh/draw_mesh.h"
#include "wavemesh/wave_mesh.h"

// The demo under test, by its own names.
using namespace wavemesh;

namespace {

struct Tables {
  std::vector<Vertex> vertices{vertexTable, vertexTable + MAX_VERTICES};
  std::vector<Edge> edges{edgeTable, edgeTable + MAX_EDGES};
  uint16_t vertex_count = vertexCount, edge_count = edgeCount;
};

bool SameBytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

bool Finite(const Vertex& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

double Length(const Vertex& p) {
  return std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartGraphics640x350Once();
  fuzz::Input in(data, size);
  const float x_min = in.F32(), x_max = in.F32();
  const uint16_t x_steps = in.U16();
  const float y_min = in.F32(), y_max = in.F32();
  const uint16_t y_steps = in.U16();
  const float phase = in.F32();
  const RotationAngles angles{in.F32(), in.F32(), in.F32()};

  BuildWaveMesh(x_min, x_max, x_steps, y_min, y_max, y_steps, phase);
  fuzz::Check(vertexCount <= MAX_VERTICES, "vertex count within the table");
  fuzz::Check(edgeCount <= MAX_EDGES, "edge count within the table");
  for (int e = 0; e < edgeCount; ++e) {
    const Edge& edge = edgeTable[e];
    fuzz::Check(edge.from >= 1 && edge.from <= vertexCount && edge.to >= 1 && edge.to <= vertexCount,
                "every edge in use joins vertices in use");
  }

  const Tables built;
  RotateMesh(angles);
  fuzz::Check(vertexCount == built.vertex_count && edgeCount == built.edge_count, "RotateMesh keeps the counts");
  fuzz::Check(SameBytes(edgeTable, built.edges.data(), sizeof edgeTable), "RotateMesh keeps the edges");
  fuzz::Check(SameBytes(vertexTable + vertexCount, built.vertices.data() + vertexCount,
                        sizeof(Vertex) * size_t(MAX_VERTICES - vertexCount)),
              "RotateMesh leaves the vertices above the count alone");
  const bool finite_angles = std::isfinite(angles.first) && std::isfinite(angles.second) && std::isfinite(angles.third);
  for (int v = 0; finite_angles && v < vertexCount; ++v) {
    const Vertex& before = built.vertices[size_t(v)];
    const Vertex& after = vertexTable[v];
    // Squares of floats near the top of their range still fit a double, and
    // a turn there may round to infinity; only finite results are compared.
    if (!Finite(before) || !Finite(after)) continue;
    const double r = Length(before), r_turned = Length(after);
    // Matrix entries rounded to floats, three float-rounded products summed:
    // a relative error of a few parts in ten million, plus the absolute
    // error of rounding components near zero.
    fuzz::Check(std::fabs(r_turned - r) <= 1e-5 * r + 1e-30, "RotateMesh keeps each vertex's distance");
  }

  auto& card = fuzz::TheMachine().card();
  for (int16_t p = 0; p < 2; ++p) {
    graph::SetActivePage(p);
    graph::ClearDevice();
  }
  const Tables turned;
  DrawMesh();  // into page 1, the active one
  fuzz::Check(SameBytes(vertexTable, turned.vertices.data(), sizeof vertexTable), "DrawMesh keeps the vertices");
  fuzz::Check(SameBytes(edgeTable, turned.edges.data(), sizeof edgeTable), "DrawMesh keeps the edges");
  fuzz::Check(vertexCount == turned.vertex_count && edgeCount == turned.edge_count, "DrawMesh keeps the counts");
  static const std::vector<uint8_t> zeros(card.PageBytes(), 0);
  fuzz::Check(SameBytes(card.Page(0), zeros.data(), zeros.size()), "DrawMesh draws only into the active page");
  const uint8_t* page1 = card.Page(1);
  fuzz::Check(std::all_of(page1, page1 + card.PageBytes(), [](uint8_t b) { return b == 0 || b == MESH_COLOR; }),
              "DrawMesh draws only in the mesh colour");
  return 0;
}
