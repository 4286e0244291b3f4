// The wave-surface mesh: its vertex and edge tables, how they are built from
// the surface z = sin(x + phase) * sin(y + phase), and how they are turned.
//
// Tables are numbered from 1, as the rest of the program counts them:
// vertex v is vertexTable[v - 1], edge e is edgeTable[e - 1].
#pragma once

#include <cstdint>

namespace wavemesh {

// clang-format off
inline constexpr int    MAX_VERTICES  = 2000;
inline constexpr int    MAX_EDGES     = 2000;
inline constexpr double SURFACE_SCALE = 30.0;
// clang-format on

struct Vertex {
  float x, y, z;
};

struct Edge {
  uint16_t from, to;  // vertex numbers, from 1
};

// The orientation, in radians: the first angle turns about the z axis, the
// second about the y axis, the third about the x axis.
struct RotationAngles {
  float first, second, third;
};

extern Vertex vertexTable[MAX_VERTICES];
extern Edge edgeTable[MAX_EDGES];
extern uint16_t vertexCount;
extern uint16_t edgeCount;

// Refills both tables and counts from scratch. Rows share one x; within a
// row y rises. Each running coordinate starts at its minimum and advances by
// |max - min| / steps, rounded to a float at every step, while it stays below
// its maximum. Each sample is joined to the next one in its row and to the
// sample of the same column in the row before.
//
// Whatever it is given, the build stays within the tables and ends: a step
// count of 0, a step too small to move a float, or a NaN ends the row (or
// the mesh) where the coordinate stops advancing, and the build stops when
// the vertex table is full. Edges beyond the edge table are left out.
void BuildWaveMesh(float xMin, float xMax, uint16_t xSteps, float yMin, float yMax, uint16_t ySteps, float phase);

// Turns vertices 1 to vertexCount in place about the model origin: by the
// first angle about z, then the second about y, then the third about x.
void RotateMesh(const RotationAngles& angles);

// Clears the tables and counts, as a program start does.
void ResetWaveMesh();

}  // namespace wavemesh
