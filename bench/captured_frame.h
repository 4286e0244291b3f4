// The Line calls of real wavemesh frames, for the line benchmarks.
//
// A whole run of the program on the virtual clock, with a call trace that
// keeps the arguments of every Line call, pass by pass (each pass begins
// with its SetVisualPage). Nothing is recomputed here, so the segments are
// exactly what DrawMesh asked for, clipping cases included.
#pragma once

#include <vector>

namespace bench {

struct Segment {
  int x1, y1, x2, y2;
};

inline constexpr int kPageWidth = 640;
inline constexpr int kPageHeight = 350;
inline constexpr int kMeshColor = 10;

using Frame = std::vector<Segment>;

// The lines of every pass of a whole run: element 0 is pass 1. Aborts if
// the run fails. Made once, on first use.
const std::vector<Frame>& RunFrames();

// How many of `segments` have an end off the 640 x 350 page.
int CountClipped(const Frame& segments);

}  // namespace bench
