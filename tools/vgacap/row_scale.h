// The GIF's rows: display rows repeated to the 4:3 shape of the monitor.
//
// Both display modes filled a 4:3 screen, so their pixels were taller than
// wide: 640 x 350 shows as 640 x 480, 320 x 200 as 320 x 240. A GIF has one
// palette index per pixel and cannot blend neighbouring rows, so rows are
// repeated (nearest neighbour, sampled at each output row's middle): 200 to
// 240 doubles every fifth row; 350 to 480 doubles 130 of the 350. Lines then
// keep their exact colours, at the price of uneven thickness where rows
// double, which is how such pictures look on any non-integer scaling.
#pragma once

#include <vector>

#include "tools/vgacap/options.h"

namespace vgacap {

// The display row shown in each GIF row.
std::vector<int> GifRowSources(int width, int height, Aspect aspect);

}  // namespace vgacap
