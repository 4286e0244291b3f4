// Scan-out's fast paths (blocks of one index filled, 16-colour blocks
// shuffled) give the plain look-up's pixels for every index, for pictures
// of each kind of block and lengths that leave a partial block.
#include "displays/scaling/scan_out.h"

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

TEST(ScanOut, FastPathsMatchThePlainLookUp) {
  uint32_t colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = ColorOf(i);
  const std::function<void(const uint8_t*, size_t, const uint32_t(&)[256], uint32_t*)> fast[] = {
      platform::ScanOut, platform::ScanOutPortable};
  // A whole picture of either mode, and lengths around one block, starting
  // one byte off the block grid.
  const size_t lengths[] = {640 * 350, 320 * 200, 0, 1, 15, 16, 17, 33};
  for (const PictureKind& kind : kKinds) {
    for (size_t length : lengths) {
      SCOPED_TRACE(testing::Message() << kind.name << ", " << length << " pixels");
      std::mt19937 rng(7);
      std::vector<uint8_t> indices(length + 1);
      for (size_t i = 0; i < indices.size(); ++i) indices[i] = kind.index(i, rng);
      std::vector<uint32_t> expected(length);
      platform::ScanOutPlain(indices.data() + 1, length, colors, expected.data());
      for (const auto& scan_out : fast) {
        std::vector<uint32_t> got(length + 1, 0xDEADBEEF);
        scan_out(indices.data() + 1, length, colors, got.data());
        EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.end() - 1), expected);
        EXPECT_EQ(got.back(), 0xDEADBEEF) << "written past the end";
      }
    }
  }
}

}  // namespace
