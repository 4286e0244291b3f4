// The bob sprite: a 20 x 20 filled disc, 2 inside and 0 outside, on the heap.
//
// Drawn by addition it raises every pixel under the disc by 2 and leaves the
// pixels around it as they were; drawn by subtraction at the same place it
// takes exactly that back.
#pragma once

#include <array>
#include <cstdint>

namespace bobtrail {

inline constexpr int16_t BOB_WIDTH = 20;
inline constexpr int16_t BOB_HEIGHT = 20;

// The disc, one byte a pixel, row-major: 1 inside, 0 outside.
extern const std::array<uint8_t, 400> BOB_SHAPE;

// Stores 20 as the width and the height, allocates width * height bytes and
// fills them with the disc shifted left by one bit (1 becomes 2). The caller
// owns the block and gives it back with heap::Release.
//
// The program cannot go on without its sprite, and the flow that calls this
// has no error path of its own. So when the heap refuses the 400 bytes, this
// says so on standard error and ends the program with exit code 1; since it
// runs before the display mode is set, the screen is never touched.
void MakeBob(uint8_t*& sprite, int16_t& width, int16_t& height);

}  // namespace bobtrail
