#include "wavemesh/wave_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace wavemesh {

Vertex vertexTable[MAX_VERTICES];
Edge edgeTable[MAX_EDGES];
uint16_t vertexCount;
uint16_t edgeCount;

namespace {

// The bits of a float (std::bit_cast is missing from some standard
// libraries this builds with; memcpy compiles to a move).
uint32_t BitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// |max - min| / steps in double; a step count of 0 gives a step so large that
// the first value is the only one.
double StepSize(float lo, float hi, uint16_t steps) {
  if (steps == 0) return std::numeric_limits<double>::infinity();
  return std::fabs(double(hi) - double(lo)) / double(steps);
}

}  // namespace

void BuildWaveMesh(float xMin, float xMax, uint16_t xSteps, float yMin, float yMax, uint16_t ySteps, float phase) {
  const double stepX = StepSize(xMin, xMax, xSteps);
  const double stepY = StepSize(yMin, yMax, ySteps);

  // Every row walks the same y values from yMin, so the columns are worked
  // out once: each one's y, scaled, and the second factor of its samples,
  // sin(y + phase). A coordinate that does not rise (a lost step, a NaN)
  // ends the row as reaching the end would; no row is longer than the
  // vertex table. Each sample is then sin(x + phase) * sin(y + phase), from
  // 50 sines instead of 1250; and from 25 when, as in the frame loop, the
  // rows walk the same values as the columns: a row whose x has the bits of
  // its column's y takes that column's sine.
  static float columnAt[MAX_VERTICES];
  static float columnY[MAX_VERTICES];
  static double columnFactor[MAX_VERTICES];
  int columns = 0;
  for (float y = yMin;;) {
    columnAt[columns] = y;
    columnY[columns] = float(SURFACE_SCALE * double(y));
    columnFactor[columns] = std::sin(double(y) + double(phase));
    ++columns;
    const float yNext = float(double(y) + stepY);
    if (!(yNext < yMax && yNext > y) || columns == MAX_VERTICES) break;
    y = yNext;
  }

  int v = 1;  // next vertex number
  int e = 1;  // next edge number
  int prevRowStart = 0, prevRowCount = 0;
  float x = xMin;
  for (int row = 0;; ++row) {
    // A row as long as the columns, or as the vertex table has room for.
    const int rowStart = v;
    const int rowCount = std::min(columns, MAX_VERTICES + 1 - rowStart);
    const bool likeColumn = row < columns && BitsOf(x) == BitsOf(columnAt[row]);
    const double rowFactor = likeColumn ? columnFactor[row] : std::sin(double(x) + double(phase));
    const float rowX = likeColumn ? columnY[row] : float(SURFACE_SCALE * double(x));
    for (int column = 0; column < rowCount; ++column) {
      const double s = rowFactor * columnFactor[column];
      vertexTable[rowStart + column - 1] = {rowX, columnY[column], float(SURFACE_SCALE * s)};
    }
    v += rowCount;

    // Row edges, each sample to the next; then link edges, from the last
    // column back to the first, each to the same column of the row before.
    // For rows of ySteps samples these are the ySteps links (n + 1 - ySteps
    // - j, n + 1 - j), j = 1 .. ySteps. Edges beyond the table are left out.
    const int rowEdges = std::min(rowCount - 1, MAX_EDGES + 1 - e);
    for (int column = 0; column < rowEdges; ++column) {
      edgeTable[e - 1 + column] = {uint16_t(rowStart + column), uint16_t(rowStart + column + 1)};
    }
    e += rowEdges;
    if (prevRowCount > 0) {
      const int links = std::min(std::min(rowCount, prevRowCount), MAX_EDGES + 1 - e);
      for (int c = std::min(rowCount, prevRowCount), n = 0; n < links; --c, ++n) {
        edgeTable[e - 1 + n] = {uint16_t(prevRowStart + c - 1), uint16_t(rowStart + c - 1)};
      }
      e += links;
    }
    prevRowStart = rowStart;
    prevRowCount = rowCount;

    if (v > MAX_VERTICES) break;
    const float xNext = float(double(x) + stepX);
    const bool advanced = xNext > x;
    x = xNext;
    if (!(x < xMax) || !advanced) break;
  }
  vertexCount = uint16_t(v - 1);
  edgeCount = uint16_t(e - 1);
}

namespace {

// M = Rx(c) * Ry(b) * Rz(a), each entry rounded to a float.
struct RotationMatrix {
  float m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

// Out of line, so that the entries reach RotateMesh as the floats they are:
// compiled in place, gcc 12's vectorizer pairs some of these products and
// drops their rounding to float (-O2 and -O3 alike).
[[gnu::noinline]] RotationMatrix MatrixOf(const RotationAngles& angles) {
  const double ca = std::cos(double(angles.first)), sa = std::sin(double(angles.first));
  const double cb = std::cos(double(angles.second)), sb = std::sin(double(angles.second));
  const double cc = std::cos(double(angles.third)), sc = std::sin(double(angles.third));
  return {float(ca * cb),
          float(-sa * cb),
          float(sb),
          float(ca * sb * sc + sa * cc),
          float(ca * cc - sa * sb * sc),
          float(-cb * sc),
          float(sa * sc - ca * sb * cc),
          float(ca * sc + sa * sb * cc),
          float(cb * cc)};
}

}  // namespace

void RotateMesh(const RotationAngles& angles) {
  const RotationMatrix m = MatrixOf(angles);
  // The new x and y side by side, each with the same operations in the
  // same order as the new z: (m1 x + m2 y) + m3 z, every product and sum
  // rounded to a double.
  using Pair = double __attribute__((vector_size(16)));
  const Pair first{double(m.m11), double(m.m21)}, second{double(m.m12), double(m.m22)},
      third{double(m.m13), double(m.m23)};
  for (int v = 1; v <= vertexCount; ++v) {
    const Vertex p = vertexTable[v - 1];
    const double x = p.x, y = p.y, z = p.z;
    const Pair xy = first * x + second * y + third * z;
    vertexTable[v - 1] = {float(xy[0]), float(xy[1]),
                          float(double(m.m31) * x + double(m.m32) * y + double(m.m33) * z)};
  }
}

void ResetWaveMesh() {
  for (auto& p : vertexTable) p = {};
  for (auto& l : edgeTable) l = {};
  vertexCount = 0;
  edgeCount = 0;
}

}  // namespace wavemesh
