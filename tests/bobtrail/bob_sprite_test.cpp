/*
 * Builds the bob sprite with MakeBob on a fresh machine in each test and compares it with the
 * expected disc by totals, by rows and against BOB_SHAPE, then stamps it into video memory with
 * PutBlock and takes it off again. The sprite belongs to the caller, so both tests hand it to
 * heap::Release while the machine is still current.
 */
#include "bobtrail/bob_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bobtrail/put_block.h"
#include "services/heap.h"
#include "tests/bobtrail/bobtrail_machine.h"

namespace bobtrail {
namespace {

using bobtrail_test::ScopedMachine;
using bobtrail_test::VideoMemory;

TEST(MakeBob, BuildsTheDiscOfTwosOnTheHeap) {
  ScopedMachine m;
  uint8_t* sprite = nullptr;
  int16_t width = 0;
  int16_t height = 0;
  MakeBob(sprite, width, height);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 20);
  EXPECT_EQ(m.machine.machine().live_allocations(), 1);

  EXPECT_EQ(std::count(sprite, sprite + 400, 2), 272);
  EXPECT_EQ(std::count(sprite, sprite + 400, 0), 128);
  EXPECT_EQ(sprite[0 * 20 + 9], 2);
  EXPECT_EQ(sprite[0 * 20 + 0], 0);
  EXPECT_TRUE(std::all_of(sprite + 9 * 20, sprite + 11 * 20, [](uint8_t b) { return b == 2; }));

  // Pixels inside the disc, row by row, and their leftmost column: this
  // pins every row, including the rows that sit one column to the right.
  const int inside[20] = {2, 7, 11, 13, 15, 16, 16, 18, 18, 20, 20, 18, 18, 16, 16, 15, 13, 11, 7, 2};
  // Row 1 holds 7 pixels from column 7, so it covers columns 7 to 13 with 7 blanks on its left and
  // 6 on its right: an odd count cannot be centred in 20 columns.
  const int first[20] = {9, 7, 5, 4, 3, 2, 2, 1, 1, 0, 0, 1, 1, 2, 2, 3, 4, 5, 7, 9};
  for (int r = 0; r < 20; ++r) {
    SCOPED_TRACE(r);
    const uint8_t* row = sprite + r * 20;
    EXPECT_EQ(std::count(row, row + 20, 2), inside[r]);
    EXPECT_EQ(std::find(row, row + 20, 2) - row, first[r]);
    // One run of twos: the disc has no holes.
    EXPECT_EQ(std::count(row + first[r], row + first[r] + inside[r], 2), inside[r]);
  }
  for (int k = 0; k < 400; ++k) EXPECT_EQ(sprite[k], BOB_SHAPE[size_t(k)] << 1);

  heap::Release(sprite);
  EXPECT_EQ(m.machine.machine().live_allocations(), 0);
}

TEST(MakeBob, AddedOntoZerosThenSubtractedLeavesZerosAgain) {
  ScopedMachine m;
  uint8_t* sprite = nullptr;
  int16_t width = 0;
  int16_t height = 0;
  MakeBob(sprite, width, height);
  VideoMemory& w = m.video_memory();
  PutBlock(sprite, width, height, 100, 50, BLOCK_ADD);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 20; ++c) EXPECT_EQ(w[size_t((50 + r) * 320 + 100 + c)], sprite[r * 20 + c]);
  // Counting over the whole of video memory, not just the 20 x 20 square, shows that no twos
  // landed outside it.
  EXPECT_EQ(std::count(w.begin(), w.end(), 2), 272);
  PutBlock(sprite, width, height, 100, 50, BLOCK_SUB);
  EXPECT_EQ(w, VideoMemory{});
  heap::Release(sprite);
}

}  // namespace
}  // namespace bobtrail
