#include "tools/vgacap/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace vgacap {
namespace {

struct ErrorText {
  char text[200] = "";
};

// Where libpng's output goes, and why it stopped if it did.
struct Sink {
  std::FILE* out;
  int error = 0;  // errno of the first failed write
};

void WriteBytes(png_structp png, png_bytep bytes, png_size_t count) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (std::fwrite(bytes, 1, count, sink->out) != count) {
    sink->error = errno ? errno : EIO;
    png_error(png, "write failed");
  }
}

void FlushBytes(png_structp) {}  // the caller flushes the file when it is done

void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Everything between setjmp and a possible longjmp lives outside this
// function, so no destructor is skipped.
// `palette` null: rows of RGB bytes.
bool Encode(png_structp png, png_infop info, Sink* sink, int width, int height, int colors, const png_color* palette,
            png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, sink, WriteBytes, FlushBytes);
  if (palette) {
    const int bit_depth = colors <= 16 ? 4 : 8;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bit_depth, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, colors);
  } else {
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  png_write_info(png, info);
  if (palette) png_set_packing(png);  // rows hold one byte a pixel; libpng packs them to 4 bits
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// Runs Encode with its own libpng writer and turns what went wrong into text.
bool EncodePng(std::FILE* out, int width, int height, int colors, const png_color* palette, png_bytep* rows,
               std::string& why) {
  ErrorText error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
  if (!png) {
    why = "PNG writer could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    why = "PNG writer could not start";
    return false;
  }
  Sink sink{out};
  const bool ok = Encode(png, info, &sink, width, height, colors, palette, rows);
  png_destroy_write_struct(&png, &info);
  if (sink.error) {
    why = std::strerror(sink.error);
  } else if (!ok) {
    why = std::string("PNG encoding failed: ") + error.text;
  }
  return ok;
}

}  // namespace

bool WriteRgbPng(std::FILE* out, int width, int height, const uint32_t* argb, std::string& why) {
  std::vector<png_byte> bytes(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    bytes[3 * i] = png_byte(argb[i] >> 16);
    bytes[3 * i + 1] = png_byte(argb[i] >> 8);
    bytes[3 * i + 2] = png_byte(argb[i]);
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[size_t(y)] = bytes.data() + size_t(y) * size_t(width) * 3;
  return EncodePng(out, width, height, 0, nullptr, rows.data(), why);
}

bool WriteIndexedPng(std::FILE* out, const platform::Picture& picture, int colors, std::string& why) {
  std::vector<png_color> palette(static_cast<size_t>(colors));
  for (int i = 0; i < colors; ++i) {
    const platform::Rgb8 c = picture.palette[size_t(i)];
    palette[size_t(i)] = {c.r, c.g, c.b};
  }
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    // libpng only reads the rows; its interface has no const.
    rows[size_t(y)] = const_cast<png_bytep>(picture.pixels.data() + size_t(y) * size_t(picture.width));
  }
  return EncodePng(out, picture.width, picture.height, colors, palette.data(), rows.data(), why);
}

}  // namespace vgacap
