// The one drawing primitive: combines a rectangular block of bytes into the
// 320 x 200 frame buffer under one of seven rules.
//
// The frame buffer is the start of the 65,536 bytes of video memory; the byte
// of column x, row y is at offset y * 320 + x. PutBlock does not clip: the
// offset is taken modulo 65,536, so a block that runs past column 319 goes on
// at the left of the next row, rows 200 and below land in the hidden bytes
// from 64,000 up and then wrap to offset 0, and negative positions wrap the
// same way (row -1 is offsets 65,216 to 65,535). Every write therefore stays
// inside video memory.
//
// `block` holds width * height bytes, row-major; it is read only in modes 1
// to 6. A width or height of 0 or less draws nothing.
#pragma once

#include <cstdint>

namespace bobtrail {

// clang-format off
// Block modes: how a covered frame-buffer byte F combines with its block
// byte B. Any other value sets F to 0 without reading the block.
inline constexpr int16_t BLOCK_COPY = 1;  // B
inline constexpr int16_t BLOCK_AND  = 2;  // F AND B
inline constexpr int16_t BLOCK_OR   = 3;  // F OR B
inline constexpr int16_t BLOCK_XOR  = 4;  // F XOR B
inline constexpr int16_t BLOCK_ADD  = 5;  // (F + B) mod 256, no saturation
inline constexpr int16_t BLOCK_SUB  = 6;  // (F - B) mod 256, no saturation
// clang-format on

inline constexpr int16_t FRAME_WIDTH = 320;

void PutBlock(const uint8_t* block, int16_t width, int16_t height, int16_t x, int16_t y, int16_t mode);

}  // namespace bobtrail
