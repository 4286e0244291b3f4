// Drawing the mesh: an oblique parallel projection of every edge in use,
// as lines in colour 10 on the active page.
//
// For a vertex (x, y, z), with maxX, maxY the largest column and row and
// k = maxY * 1.3 / maxX rounded to a float:
//   column = nearest((0.5 z + x) + maxX / 2)
//   row    = nearest(maxY / 2) + nearest((0.5 z + y) * k)
// where nearest rounds halves to even.
#pragma once

#include <cstdint>

namespace wavemesh {

// clang-format off
inline constexpr int16_t MESH_COLOR  = 10;
inline constexpr double  DEPTH_SHEAR = 0.5;
// clang-format on

struct ScreenPoint {
  int16_t column, row;
};

// The screen image of a model point, for a screen of maxX by maxY.
ScreenPoint ProjectVertex(float x, float y, float z, int16_t maxX, int16_t maxY, float k);

void DrawMesh();

}  // namespace wavemesh
