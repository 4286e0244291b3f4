#include "wavemesh/wave_mesh.h"

#include <cmath>
#include <limits>

namespace wavemesh {

Vertex vertexTable[MAX_VERTICES];
Edge edgeTable[MAX_EDGES];
uint16_t vertexCount;
uint16_t edgeCount;

namespace {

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

  int v = 1;  // next vertex number
  int e = 1;  // next edge number
  int prevRowStart = 0, prevRowCount = 0;
  float x = xMin;
  for (;;) {
    const int rowStart = v;
    float y = yMin;
    for (;;) {
      const double s = std::sin(double(x) + double(phase)) * std::sin(double(y) + double(phase));
      vertexTable[v - 1] = {float(SURFACE_SCALE * double(x)), float(SURFACE_SCALE * double(y)),
                            float(SURFACE_SCALE * s)};
      const float yNext = float(double(y) + stepY);
      // A coordinate that does not rise (a lost step, a NaN) ends the row as
      // reaching the end would; so does a full vertex table.
      const bool another = yNext < yMax && yNext > y && v < MAX_VERTICES;
      if (another && e <= MAX_EDGES) {
        edgeTable[e - 1] = {uint16_t(v), uint16_t(v + 1)};  // row edge
        ++e;
      }
      ++v;
      y = yNext;
      if (!another) break;
    }
    const int rowCount = v - rowStart;

    // Link edges, from the last column back to the first, each to the same
    // column of the row before. For rows of ySteps samples these are the
    // ySteps links (n + 1 - ySteps - j, n + 1 - j), j = 1 .. ySteps.
    if (prevRowCount > 0) {
      for (int c = rowCount; c >= 1; --c) {
        if (c > prevRowCount || e > MAX_EDGES) continue;
        edgeTable[e - 1] = {uint16_t(prevRowStart + c - 1), uint16_t(rowStart + c - 1)};
        ++e;
      }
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
  for (int v = 1; v <= vertexCount; ++v) {
    const Vertex p = vertexTable[v - 1];
    const double x = p.x, y = p.y, z = p.z;
    vertexTable[v - 1] = {float(double(m.m11) * x + double(m.m12) * y + double(m.m13) * z),
                          float(double(m.m21) * x + double(m.m22) * y + double(m.m23) * z),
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
