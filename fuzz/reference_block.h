// A plain model of the block operation, for the block and text fuzzers to
// compare with: every covered byte, one at a time, at offset
// (x + j + (y + i) * 320) mod 65,536, combined by the rule the mode picks.
// Sizes and positions are 16-bit, so block indices and offsets keep their
// low 16 bits, as in the operation itself.
#pragma once

#include <array>
#include <cstdint>

namespace fuzz {

inline constexpr int kVideoMemoryBytes = 65536;
using VideoMemory = std::array<uint8_t, kVideoMemoryBytes>;

inline void ReferenceBlock(VideoMemory& w, const uint8_t* block, int16_t width, int16_t height, int16_t x, int16_t y,
                           int16_t mode) {
  for (int i = 0; i < height; ++i) {
    for (int j = 0; j < width; ++j) {
      uint8_t& f = w[uint16_t(x + j + (y + i) * 320)];
      if (mode < 1 || mode > 6) {
        f = 0;
        continue;
      }
      const uint8_t b = block[uint16_t(width * i + j)];
      switch (mode) {
        case 1: f = b; break;
        case 2: f = uint8_t(f & b); break;
        case 3: f = uint8_t(f | b); break;
        case 4: f = uint8_t(f ^ b); break;
        case 5: f = uint8_t(f + b); break;
        default: f = uint8_t(f - b); break;
      }
    }
  }
}

}  // namespace fuzz
