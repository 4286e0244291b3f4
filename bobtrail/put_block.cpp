#include "bobtrail/put_block.h"

#include "services/bios_video.h"

namespace bobtrail {
namespace {

// Offset of block row i, column 0, in the video memory: the 16-bit
// remainder of x + (y + i) * 320. The low 16 bits of a sum or product do not
// depend on how wide the intermediate is, so plain int arithmetic then a
// cast gives exactly the wrapped offset.
inline uint16_t RowOffset(int16_t x, int16_t y, int16_t i) { return uint16_t(x + (y + i) * FRAME_WIDTH); }

// The rule is chosen once per call; each rule then runs its own pair of row
// and column loops, instantiated from this template with the combine inlined,
// so a pixel costs one offset, one block read and one combine.
template <typename Combine>
void CombineBlock(uint8_t* video_memory, const uint8_t* block, int16_t width, int16_t height, int16_t x, int16_t y,
                  Combine combine) {
  for (int16_t i = 0; i < height; ++i) {
    const uint16_t row = RowOffset(x, y, i);
    const uint16_t source_row = uint16_t(width * i);
    if (int{row} + width <= 65536 && int{source_row} + width <= 65536) {
      // Neither offset wraps within this row (the usual case): the same
      // bytes as below, as a plain run the compiler can vectorise.
      uint8_t* f = video_memory + row;
      const uint8_t* b = block + source_row;
      for (int j = 0; j < width; ++j) f[j] = combine(f[j], b[j]);
      continue;
    }
    for (int16_t j = 0; j < width; ++j) {
      uint8_t& f = video_memory[uint16_t(row + j)];
      f = combine(f, block[uint16_t(source_row + j)]);
    }
  }
}

// Unknown modes clear the rectangle and never touch the block, so a caller
// may pass any pointer, even null.
void ClearBlock(uint8_t* video_memory, int16_t width, int16_t height, int16_t x, int16_t y) {
  for (int16_t i = 0; i < height; ++i) {
    const uint16_t row = RowOffset(x, y, i);
    for (int16_t j = 0; j < width; ++j) video_memory[uint16_t(row + j)] = 0;
  }
}

}  // namespace

void PutBlock(const uint8_t* block, int16_t width, int16_t height, int16_t x, int16_t y, int16_t mode) {
  uint8_t* video_memory = bios::VideoMemory();
  switch (mode) {
    case BLOCK_COPY:
      CombineBlock(video_memory, block, width, height, x, y, [](uint8_t, uint8_t b) { return b; });
      break;
    case BLOCK_AND:
      CombineBlock(video_memory, block, width, height, x, y, [](uint8_t f, uint8_t b) { return uint8_t(f & b); });
      break;
    case BLOCK_OR:
      CombineBlock(video_memory, block, width, height, x, y, [](uint8_t f, uint8_t b) { return uint8_t(f | b); });
      break;
    case BLOCK_XOR:
      CombineBlock(video_memory, block, width, height, x, y, [](uint8_t f, uint8_t b) { return uint8_t(f ^ b); });
      break;
    case BLOCK_ADD:
      CombineBlock(video_memory, block, width, height, x, y, [](uint8_t f, uint8_t b) { return uint8_t(f + b); });
      break;
    case BLOCK_SUB:
      CombineBlock(video_memory, block, width, height, x, y, [](uint8_t f, uint8_t b) { return uint8_t(f - b); });
      break;
    default:
      ClearBlock(video_memory, width, height, x, y);
      break;
  }
}

}  // namespace bobtrail
