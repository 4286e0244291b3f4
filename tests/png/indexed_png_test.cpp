// The indexed PNG writer, read back with libpng (which checks every CRC,
// and zlib the Adler-32): the same indices and palette come out, at 4 bits
// a pixel for 16 colours (odd widths too, and indices beyond 15 taken
// modulo 16 without touching their neighbours) and 8 for 256, across
// several of the browser encoder's stored blocks; a file gets the same bytes
// as memory, and a full disk is a failure with its reason.
//
// Built twice: against the libpng writer (png_tests) and against the
// browser build's stored-block encoder (png_stored_tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "machine/display.h"
#include "png/indexed_png.h"
#include "tests/support/indexed_png_reader.h"

namespace {

using testing_support::DecodeIndexedPng;
using testing_support::IndexedImage;

platform::Palette TestPalette() {
  platform::Palette palette{};
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  return palette;
}

TEST(IndexedPng, DecodesToTheSameIndicesAndPalette) {
  struct Case {
    int width, height, colors, depth;
  };
  for (const Case c : {Case{5, 3, 16, 4}, Case{640, 350, 16, 4}, Case{320, 200, 256, 8}, Case{1, 1, 256, 8}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.colors << " colours");
    const platform::Palette palette = TestPalette();
    std::vector<uint8_t> pixels(size_t(c.width) * size_t(c.height));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 31 + i / 7) % size_t(c.colors));
    const platform::Picture picture{c.width, c.height, pixels, palette, c.colors};

    const std::optional<IndexedImage> d = DecodeIndexedPng(platform::EncodeIndexedPng(picture));
    ASSERT_TRUE(d) << "libpng rejected the file";
    EXPECT_EQ(d->width, c.width);
    EXPECT_EQ(d->height, c.height);
    EXPECT_EQ(d->bit_depth, c.depth);
    EXPECT_EQ(d->pixels, pixels);
    ASSERT_EQ(d->palette.size(), size_t(c.colors));
    EXPECT_TRUE(std::equal(d->palette.begin(), d->palette.end(), palette.begin()));
  }
}

TEST(IndexedPng, SixteenColoursKeepIndicesModuloSixteenEachInItsOwnHalfByte) {
  const std::vector<uint8_t> pixels = {0x1F, 0x02, 0x01, 0x24, 0xFF};  // one row of 5
  const platform::Picture picture{5, 1, pixels, TestPalette(), 16};
  const std::optional<IndexedImage> d = DecodeIndexedPng(platform::EncodeIndexedPng(picture));
  ASSERT_TRUE(d) << "libpng rejected the file";
  EXPECT_EQ(d->pixels, (std::vector<uint8_t>{0xF, 0x2, 0x1, 0x4, 0xF}));
}

TEST(IndexedPng, AFileGetsTheBytesOfMemoryAndAFullDiskFails) {
  std::vector<uint8_t> pixels(640 * 350);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 % 16);
  const platform::Picture picture{640, 350, pixels, TestPalette(), 16};

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string why;
  ASSERT_TRUE(platform::WriteIndexedPng(file, picture, why)) << why;
  std::fflush(file);
  std::vector<uint8_t> written(size_t(std::ftell(file)));
  std::rewind(file);
  ASSERT_EQ(std::fread(written.data(), 1, written.size(), file), written.size());
  std::fclose(file);
  EXPECT_EQ(written, platform::EncodeIndexedPng(picture));

  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  why.clear();
  EXPECT_FALSE(platform::WriteIndexedPng(full, picture, why));
  EXPECT_EQ(why, std::strerror(ENOSPC));
  std::fclose(full);
}

}  // namespace
