/*
 * Builds a PNG in memory in three layers. The picture's indices are first packed into rows, each
 * behind a filter byte; those bytes are then wrapped in a zlib stream with its own checksum; and
 * the result becomes the data of one chunk among the four that follow the signature. The chunk
 * writer appends to a single growing buffer, so the order of the calls is the order in the file,
 * and the buffer is moved out at the end.
 */
#include "displays/canvas/indexed_png.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace platform {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // One step per bit, lowest bit first, so the polynomial is in its bit-reversed form and the
    // register shifts right.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

class PngBytes {
 public:
  void Byte(uint8_t b) { bytes_.push_back(b); }
  void Bytes(const uint8_t* data, size_t n) { bytes_.insert(bytes_.end(), data, data + n); }
  void Big32(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) Byte(uint8_t(v >> shift));
  }

  // A chunk: length, type, data, and the CRC of type and data.
  void Chunk(std::string_view type, const std::vector<uint8_t>& data) {
    Big32(uint32_t(data.size()));
    // Taken after the length is written, because the CRC covers the type and data but not the
    // length.
    const size_t crc_from = bytes_.size();
    for (char c : type) Byte(uint8_t(c));
    Bytes(data.data(), data.size());
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = crc_from; i < bytes_.size(); ++i) crc = kCrcTable[(crc ^ bytes_[i]) & 0xFF] ^ (crc >> 8);
    Big32(crc ^ 0xFFFFFFFFu);
  }

  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each).
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out;
  // Two header bytes, four of Adler-32 and five for the last block make 11, plus five for each
  // full block before it. A 640 x 350 picture at 4 bits gives 350 rows of 321 bytes, 112,350 in
  // all: two blocks, 16 bytes extra.
  out.reserve(raw.size() + raw.size() / 65535 * 5 + 11);
  out.push_back(0x78);  // deflate, 32 KB window
  out.push_back(0x01);  // no dictionary, fastest; 0x7801 is a multiple of 31
  size_t pos = 0;
  // The body runs once even for empty input, since the stream needs a block marked as last.
  do {
    const size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
    const bool last = pos + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(uint8_t(n));
    out.push_back(uint8_t(n >> 8));
    // The format repeats the length with its bits inverted, low byte first like the length itself.
    out.push_back(uint8_t(~n));
    out.push_back(uint8_t(~n >> 8));
    out.insert(out.end(), raw.begin() + ptrdiff_t(pos), raw.begin() + ptrdiff_t(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32, reduced often enough that the sums stay within 32 bits.
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < raw.size();) {
    const size_t end = raw.size() - i < 5552 ? raw.size() : i + 5552;
    for (; i < end; ++i) {
      a += raw[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  PutBig32(out, (b << 16) | a);
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeIndexedPng(const Picture& picture) {
  const int bits = picture.colors <= 16 ? 4 : 8;
  const int entries = bits == 4 ? 16 : 256;
  // An odd width rounds up: 5 pixels take 3 bytes, and the low half of the last one is 0.
  const size_t row_bytes = bits == 4 ? size_t(picture.width + 1) / 2 : size_t(picture.width);

  // Every row starts with its filter type, 0 (none).
  std::vector<uint8_t> raw;
  raw.reserve((row_bytes + 1) * size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    const uint8_t* row = picture.pixels.data() + size_t(y) * size_t(picture.width);
    if (bits == 8) {
      raw.insert(raw.end(), row, row + picture.width);
    } else {
      for (int x = 0; x < picture.width; x += 2) {
        const uint8_t hi = row[x] & 15, lo = x + 1 < picture.width ? row[x + 1] & 15 : 0;
        raw.push_back(uint8_t(hi << 4 | lo));
      }
    }
  }

  PngBytes png;
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.Bytes(kSignature, sizeof kSignature);
  std::vector<uint8_t> header;
  PutBig32(header, uint32_t(picture.width));
  PutBig32(header, uint32_t(picture.height));
  header.insert(header.end(), {uint8_t(bits), 3, 0, 0, 0});  // indexed colour, no interlace
  png.Chunk("IHDR", header);
  std::vector<uint8_t> palette;
  for (int i = 0; i < entries; ++i) {
    const Rgb8 c = picture.palette[size_t(i)];
    palette.insert(palette.end(), {c.r, c.g, c.b});
  }
  // The palette has to come before the image data in an indexed PNG.
  png.Chunk("PLTE", palette);
  png.Chunk("IDAT", StoredZlib(raw));
  png.Chunk("IEND", {});
  return png.Take();
}

}  // namespace platform
