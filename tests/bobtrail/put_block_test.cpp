#include "bobtrail/put_block.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/bobtrail/bobtrail_machine.h"

namespace bobtrail {
namespace {

using bobtrail_test::ScopedMachine;
using bobtrail_test::VideoMemory;

// Fills video memory with a pattern in which neighbouring bytes differ.
void FillPattern(VideoMemory& w) {
  for (size_t k = 0; k < w.size(); ++k) w[k] = uint8_t(k * 7 + 3);
}

struct RuleCase {
  int16_t mode;
  uint8_t f;  // frame-buffer byte before
  uint8_t b;  // block byte
  uint8_t expected;
};

// clang-format off
const RuleCase kRuleCases[] = {
    {BLOCK_COPY, 0x5A, 0xC3, 0xC3}, {BLOCK_COPY, 0x5A, 0, 0},
    {BLOCK_AND,  0x5A, 0xC3, 0x42}, {BLOCK_AND,  0x5A, 0, 0},
    {BLOCK_OR,   0x5A, 0xC3, 0xDB}, {BLOCK_OR,   0x5A, 0, 0x5A},
    {BLOCK_XOR,  0x5A, 0xC3, 0x99}, {BLOCK_XOR,  0x5A, 0, 0x5A},
    {BLOCK_ADD,  0x5A, 0xC3, 0x1D}, {BLOCK_ADD,  255,  2, 1},    {BLOCK_ADD, 0x5A, 0, 0x5A},
    {BLOCK_SUB,  0x5A, 0xC3, 0x97}, {BLOCK_SUB,  1,    2, 255},  {BLOCK_SUB, 0x5A, 0, 0x5A},
};
// clang-format on

TEST(PutBlock, EachRuleCombinesFrameByteAndBlockByte) {
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " F " << int(c.f) << " B " << int(c.b));
    ScopedMachine m;
    VideoMemory& w = m.video_memory();
    FillPattern(w);
    const VideoMemory before = w;
    const uint16_t at = 50 * 320 + 100;
    w[at] = c.f;
    PutBlock(&c.b, 1, 1, 100, 50, c.mode);
    EXPECT_EQ(w[at], c.expected);
    w[at] = before[at];
    EXPECT_EQ(w, before);  // nothing else moved
  }
}

TEST(PutBlock, AddThenSubtractRestoresEveryCoveredByte) {
  ScopedMachine m;
  VideoMemory& w = m.video_memory();
  FillPattern(w);
  const VideoMemory before = w;
  std::vector<uint8_t> block(13 * 9);
  for (size_t k = 0; k < block.size(); ++k) block[k] = uint8_t(k * 37 + 200);
  PutBlock(block.data(), 13, 9, 311, 195, BLOCK_ADD);  // across the edge and the hidden bytes
  EXPECT_NE(w, before);
  PutBlock(block.data(), 13, 9, 311, 195, BLOCK_SUB);
  EXPECT_EQ(w, before);
}

TEST(PutBlock, UnknownModesClearTheRectangleWithoutReadingTheBlock) {
  for (int16_t mode : {int16_t(0), int16_t(7), int16_t(-1), int16_t(32767), int16_t(-32768)}) {
    SCOPED_TRACE(mode);
    ScopedMachine m;
    VideoMemory& w = m.video_memory();
    FillPattern(w);
    VideoMemory expected = w;
    for (int row = 40; row < 43; ++row)
      for (int col = 30; col < 34; ++col) expected[size_t(row * 320 + col)] = 0;
    PutBlock(nullptr, 4, 3, 30, 40, mode);  // a read of the block would crash
    EXPECT_EQ(w, expected);
  }
}

TEST(PutBlock, ZeroOrNegativeSizeDrawsNothing) {
  const int16_t sizes[][2] = {{0, 5}, {5, 0}, {-1, 5}, {5, -1}, {-32768, -32768}, {0, 0}};
  for (const auto& size : sizes) {
    for (int16_t mode : {BLOCK_COPY, BLOCK_SUB, int16_t(0)}) {
      SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1] << " mode " << mode);
      ScopedMachine m;
      FillPattern(m.video_memory());
      const VideoMemory before = m.video_memory();
      PutBlock(nullptr, size[0], size[1], 10, 10, mode);
      EXPECT_EQ(m.video_memory(), before);
    }
  }
}

// Where block byte (i, j) must land, as an offset in video memory, for a block placed
// where the offset does not simply follow the picture.
struct WrapCase {
  const char* what;
  int16_t x, y, width, height;
  std::function<uint32_t(int i, int j)> offset;
};

uint32_t Pixel(int col, int row) { return uint32_t(row * 320 + col); }

const WrapCase kWrapCases[] = {
    {"right edge into the next row", 310, 10, 20, 20,
     [](int i, int j) { return j < 10 ? Pixel(310 + j, 10 + i) : Pixel(j - 10, 11 + i); }},
    {"bottom into the hidden bytes, then round to the top", 0, 198, 20, 20,
     [](int i, int j) {
       if (i < 2) return Pixel(j, 198 + i);
       if (i < 7) return 64000u + uint32_t((i - 2) * 320 + j);
       return Pixel(64 + j, i - 7);
     }},
    {"past offset 65535 to offset 0", 250, 204, 20, 1,
     [](int, int j) { return j < 6 ? 65530u + uint32_t(j) : uint32_t(j - 6); }},
    // Row 204 starts at offset 65280: a 20-byte row from column 235, 236 or
    // 237 ends one short of the last byte of video memory, on it, or one past it
    // (that byte wraps to offset 0).
    {"a row ending at offset 65534", 235, 204, 20, 1, [](int, int j) { return 65515u + uint32_t(j); }},
    {"a row ending at offset 65535, the last byte of video memory", 236, 204, 20, 1,
     [](int, int j) { return 65516u + uint32_t(j); }},
    {"a row one byte past offset 65535", 237, 204, 20, 1,
     [](int, int j) { return j < 19 ? 65517u + uint32_t(j) : 0u; }},
    {"row -1 and column -1", -1, -1, 3, 2,
     [](int i, int j) { return i == 0 ? 65215u + uint32_t(j) : (j == 0 ? 65535u : uint32_t(j - 1)); }},
};

TEST(PutBlock, OffsetsWrapModulo65536WithoutClipping) {
  for (const WrapCase& c : kWrapCases) {
    SCOPED_TRACE(c.what);
    ScopedMachine m;
    VideoMemory& w = m.video_memory();
    std::vector<uint8_t> block(size_t(c.width * c.height));
    for (size_t k = 0; k < block.size(); ++k) block[k] = uint8_t(k % 255 + 1);
    PutBlock(block.data(), c.width, c.height, c.x, c.y, BLOCK_COPY);
    VideoMemory expected{};
    for (int i = 0; i < c.height; ++i)
      for (int j = 0; j < c.width; ++j) expected[c.offset(i, j)] = block[size_t(i * c.width + j)];
    EXPECT_EQ(w, expected);
  }
}

}  // namespace
}  // namespace bobtrail
