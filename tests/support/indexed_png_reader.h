// An indexed-colour PNG read back with libpng, which checks every CRC (and
// zlib the Adler-32): its size, bit depth, palette and one index a pixel.
// For tests that link libpng.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "machine/display.h"

namespace testing_support {

struct IndexedImage {
  int width = 0;
  int height = 0;
  int bit_depth = 0;
  std::vector<uint8_t> pixels;  // one index a pixel
  std::vector<platform::Rgb8> palette;
};

// Nothing when the bytes are no PNG, libpng rejects them, or the PNG is not
// indexed-colour.
inline std::optional<IndexedImage> DecodeIndexedPng(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t pos = 8;
  } reader{&bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  IndexedImage image;
  std::vector<png_bytep> rows;
  volatile bool ok = false;  // set between setjmp and a possible longjmp
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, size_t n) {
      auto* r = static_cast<Reader*>(png_get_io_ptr(p));
      if (r->pos + n > r->bytes->size()) png_error(p, "read past the end");
      std::memcpy(out, r->bytes->data() + r->pos, n);
      r->pos += n;
    });
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
      image.width = int(png_get_image_width(png, info));
      image.height = int(png_get_image_height(png, info));
      image.bit_depth = png_get_bit_depth(png, info);
      png_colorp colors = nullptr;
      int count = 0;
      png_get_PLTE(png, info, &colors, &count);
      for (int i = 0; i < count; ++i) image.palette.push_back({colors[i].red, colors[i].green, colors[i].blue});
      png_set_packing(png);  // one byte an index, whatever the bit depth
      png_read_update_info(png, info);
      image.pixels.resize(size_t(image.width) * size_t(image.height));
      rows.resize(size_t(image.height));
      for (int y = 0; y < image.height; ++y) rows[size_t(y)] = image.pixels.data() + size_t(y) * size_t(image.width);
      png_read_image(png, rows.data());
      png_read_end(png, nullptr);
      ok = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return std::nullopt;
  return image;
}

}  // namespace testing_support
