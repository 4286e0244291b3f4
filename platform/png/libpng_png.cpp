// The indexed and RGB writers through libpng.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "png/indexed_layout.h"
#include "png/indexed_png.h"
#include "png/rgb_png.h"

namespace platform {
namespace {

struct ErrorText {
  char text[200] = "";
};

// Where libpng's output goes (a file, or else bytes in memory), and why it
// stopped if it did.
struct Sink {
  std::FILE* out = nullptr;
  std::vector<uint8_t>* bytes = nullptr;
  int error = 0;  // errno of the first failed write
};

void WriteBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (sink->bytes) {
    sink->bytes->insert(sink->bytes->end(), data, data + count);
    return;
  }
  if (std::fwrite(data, 1, count, sink->out) != count) {
    sink->error = errno ? errno : EIO;
    png_error(png, "write failed");
  }
}

void FlushBytes(png_structp) {}  // flushed once, when the file is done

void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// What goes into the file: the header's depth and colour type, the palette
// (empty for RGB) and the rows, already packed.
struct Image {
  int width, height, bit_depth, color_type;
  std::vector<png_color> palette;
  std::vector<png_bytep> rows;
};

// Everything between setjmp and a possible longjmp lives outside this
// function, so no destructor is skipped.
bool Encode(png_structp png, png_infop info, Sink* sink, Image* image) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, sink, WriteBytes, FlushBytes);
  png_set_IHDR(png, info, png_uint_32(image->width), png_uint_32(image->height), image->bit_depth, image->color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!image->palette.empty()) png_set_PLTE(png, info, image->palette.data(), int(image->palette.size()));
  png_write_info(png, info);
  png_write_image(png, image->rows.data());
  png_write_end(png, nullptr);
  return true;
}

// Runs Encode with its own libpng writer and turns what went wrong into text.
bool EncodePng(Sink& sink, Image& image, std::string& why) {
  ErrorText error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    why = "PNG writer could not start";
    return false;
  }
  bool ok = Encode(png, info, &sink, &image);
  png_destroy_write_struct(&png, &info);
  if (ok && sink.out && std::fflush(sink.out) != 0) {
    ok = false;
    sink.error = errno ? errno : EIO;
  }
  if (sink.error) {
    why = std::strerror(sink.error);
  } else if (!ok) {
    why = std::string("PNG encoding failed: ") + error.text;
  }
  return ok;
}

// The picture's rows packed as the layout says, and `image` pointing at them.
std::vector<uint8_t> IndexedImage(const Picture& picture, Image& image) {
  const IndexedLayout layout = IndexedLayoutOf(picture);
  std::vector<uint8_t> packed(layout.row_bytes * size_t(picture.height));
  image = {picture.width, picture.height, layout.bit_depth, PNG_COLOR_TYPE_PALETTE, {}, {}};
  for (int i = 0; i < layout.palette_entries; ++i) {
    const Rgb8 c = picture.palette[size_t(i)];
    image.palette.push_back({c.r, c.g, c.b});
  }
  for (int y = 0; y < picture.height; ++y) {
    uint8_t* row = packed.data() + size_t(y) * layout.row_bytes;
    PackIndexedRow(picture, layout, y, row);
    image.rows.push_back(row);
  }
  return packed;
}

}  // namespace

std::vector<uint8_t> EncodeIndexedPng(const Picture& picture) {
  Image image;
  std::vector<uint8_t> packed = IndexedImage(picture, image);
  std::vector<uint8_t> bytes;
  Sink sink;
  sink.bytes = &bytes;
  std::string why;
  if (!EncodePng(sink, image, why)) bytes.clear();
  return bytes;
}

bool WriteIndexedPng(std::FILE* out, const Picture& picture, std::string& why) {
  Image image;
  std::vector<uint8_t> packed = IndexedImage(picture, image);
  Sink sink;
  sink.out = out;
  return EncodePng(sink, image, why);
}

bool WriteRgbPng(std::FILE* out, int width, int height, const uint32_t* argb, std::string& why) {
  std::vector<png_byte> bytes(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    bytes[3 * i] = png_byte(argb[i] >> 16);
    bytes[3 * i + 1] = png_byte(argb[i] >> 8);
    bytes[3 * i + 2] = png_byte(argb[i]);
  }
  Image image{width, height, 8, PNG_COLOR_TYPE_RGB, {}, {}};
  for (int y = 0; y < height; ++y) image.rows.push_back(bytes.data() + size_t(y) * size_t(width) * 3);
  Sink sink;
  sink.out = out;
  return EncodePng(sink, image, why);
}

}  // namespace platform
