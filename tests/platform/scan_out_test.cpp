// Every scan-out path this processor runs (blocks of one index filled,
// 16-colour blocks shuffled, the rest looked up a word of indices at a time)
// gives the plain look-up's pixels for every index, for pictures of each
// kind of block, lengths that leave a partial block, and unaligned starts.
#include "scaling/scan_out.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

// Every entry different, and the four bytes of an entry different from one
// another, so that a byte taken from the wrong entry or the wrong place shows.
uint32_t ColorOf(int i) {
  return uint32_t(i) | uint32_t(255 - i) << 8 | uint32_t((i * 7 + 3) & 255) << 16 | uint32_t((i * 13 + 5) & 255) << 24;
}

struct PictureKind {
  const char* name;
  std::function<uint8_t(size_t i, std::mt19937& rng)> index;
};

const PictureKind kKinds[] = {
    {"runs of one index, every index in turn", [](size_t i, std::mt19937&) { return uint8_t(i / 40); }},
    {"16 colours at random", [](size_t, std::mt19937& rng) { return uint8_t(rng() % 16); }},
    {"256 colours at random", [](size_t, std::mt19937& rng) { return uint8_t(rng()); }},
    {"runs of 16 colours broken by one high index",
     [](size_t i, std::mt19937& rng) { return i % 29 == 0 ? uint8_t(16 + rng() % 240) : uint8_t(i / 7 % 16); }},
    {"runs of high indices ending mid-block", [](size_t i, std::mt19937&) { return uint8_t(255 - i / 13 % 40); }},
};

TEST(ScanOut, EveryPathMatchesThePlainLookUp) {
  uint32_t colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = ColorOf(i);
  ASSERT_FALSE(platform::ScanOutPaths().empty());
  EXPECT_EQ(platform::ScanOutPaths().back().run, &platform::ScanOutPortable);
  // A whole picture of either mode, and lengths around one and two blocks
  // (tails of every kind: none, under a word, a word, more), from starts on
  // and off the block grid.
  const size_t lengths[] = {640 * 350, 320 * 200, 0, 1, 7, 8, 15, 16, 17, 24, 33};
  const size_t starts[] = {0, 1, 3};
  for (const PictureKind& kind : kKinds) {
    for (size_t length : lengths) {
      for (size_t start : starts) {
        std::mt19937 rng(7);
        std::vector<uint8_t> indices(start + length);
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = kind.index(i, rng);
        std::vector<uint32_t> expected(length);
        platform::ScanOutPlain(indices.data() + start, length, colors, expected.data());
        for (const platform::ScanOutPath& path : platform::ScanOutPaths()) {
          SCOPED_TRACE(testing::Message() << path.name << ": " << kind.name << ", " << length << " pixels from "
                                          << start);
          std::vector<uint32_t> got(start + length + 1, 0xDEADBEEF);
          path.run(indices.data() + start, length, colors, got.data() + start);
          EXPECT_EQ(std::vector<uint32_t>(got.begin() + long(start), got.end() - 1), expected);
          EXPECT_EQ(got.back(), 0xDEADBEEF) << "written past the end";
          for (size_t i = 0; i < start; ++i) EXPECT_EQ(got[i], 0xDEADBEEF) << "written before the start";
        }
      }
    }
  }
}

}  // namespace
