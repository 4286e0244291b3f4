// The GIF writer's own LZW codes, read back by giflib's decoder: both ways
// of going on when the dictionary is full, at every code size, on pixels
// that fill the dictionary many times over and on ones that never do.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "encoders/lzw_encoder.h"

namespace {

using vgacap::LzwEncoder;
using vgacap::LzwWhenFull;

struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

int ReadBytes(GifFileType* gif, GifByteType* to, int count) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const size_t n = std::min(size_t(count), r->bytes->size() - r->at);
  std::memcpy(to, r->bytes->data() + r->at, n);
  r->at += n;
  return int(n);
}

// A one-frame GIF around the codes, as giflib would find it in a file.
std::vector<uint8_t> GifAround(const std::vector<uint8_t>& codes, int width, int height, int code_size) {
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                              uint8_t(height >> 8), uint8_t(0x80 | (code_size - 1)), 0, 0};
  gif.resize(gif.size() + 3 * (size_t(1) << code_size), 0x55);
  const uint8_t image[] = {0x2c, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                           uint8_t(height >> 8), 0, uint8_t(code_size)};
  gif.insert(gif.end(), std::begin(image), std::end(image));
  vgacap::AppendSubBlocks(codes, gif);
  gif.push_back(0);
  gif.push_back(';');
  return gif;
}

std::vector<uint8_t> Decoded(const std::vector<uint8_t>& gif_bytes) {
  Reader reader{&gif_bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
  if (!gif) return {};
  std::vector<uint8_t> pixels;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
    const SavedImage& image = gif->SavedImages[0];
    pixels.assign(image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
  }
  DGifCloseFile(gif, &error);
  return pixels;
}

TEST(LzwEncoder, GiflibReadsBackEveryPixelEitherWayAtEveryCodeSize) {
  struct Case {
    const char* what;
    int code_size;
    int width, height;
    std::vector<uint8_t> pixels;
  };
  std::vector<Case> cases;
  const auto make = [](int n, auto pixel_at) {
    std::vector<uint8_t> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) p[size_t(i)] = uint8_t(pixel_at(i));
    return p;
  };
  uint32_t state = 12345;
  const auto noise = [&](int) {
    state = state * 1103515245u + 12345u;
    return state >> 24;
  };
  cases.push_back({"one pixel", 2, 1, 1, {3}});
  cases.push_back({"noise, 8 bits: the dictionary fills again and again", 8, 400, 250, make(100000, noise)});
  cases.push_back({"noise, 2 bits", 2, 300, 200, make(60000, [&](int i) { return noise(i) & 3; })});
  cases.push_back({"lines of a wireframe, 4 bits", 4, 640, 120,
                   make(640 * 120, [](int i) { return (i % 640) % 37 == (i / 640) % 37 ? 5 : 0; })});
  cases.push_back({"a ramp, 6 bits", 6, 256, 64, make(256 * 64, [](int i) { return (i / 3 + i / 256) % 64; })});
  for (const Case& c : cases) {
    for (const LzwWhenFull when_full : {LzwWhenFull::kClear, LzwWhenFull::kKeep}) {
      SCOPED_TRACE(std::string(c.what) + (when_full == LzwWhenFull::kClear ? ", clearing" : ", keeping"));
      LzwEncoder encoder;
      std::vector<uint8_t> codes;
      const int64_t bits = encoder.Encode(c.pixels, c.code_size, when_full, &codes);
      EXPECT_EQ(int64_t(codes.size()), (bits + 7) / 8);
      EXPECT_EQ(encoder.Encode(c.pixels, c.code_size, when_full, nullptr), bits);  // counting alone agrees
      EXPECT_EQ(Decoded(GifAround(codes, c.width, c.height, c.code_size)), c.pixels);
    }
  }
}

// Keeping the full dictionary pays on pixels that repeat what came long
// before: here six lines of noise, the dictionary full by the end of them,
// then the same lines again and again.
TEST(LzwEncoder, KeepingTheFullDictionaryCodesRepeatedLinesShorter) {
  std::vector<uint8_t> lines(640 * 6);
  uint32_t state = 1;
  for (uint8_t& p : lines) {
    state = state * 1103515245u + 12345u;
    p = uint8_t((state >> 24) % 3);
  }
  std::vector<uint8_t> pixels;
  for (int repeat = 0; repeat < 40; ++repeat) pixels.insert(pixels.end(), lines.begin(), lines.end());
  LzwEncoder encoder;
  EXPECT_LT(encoder.Encode(pixels, 2, LzwWhenFull::kKeep, nullptr) * 20,
            encoder.Encode(pixels, 2, LzwWhenFull::kClear, nullptr) * 19);
}

}  // namespace
