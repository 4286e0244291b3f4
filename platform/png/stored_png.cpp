// The indexed writer of the browser build: no compression, as deflate's
// stored blocks, with the chunks' CRC-32 and the stream's Adler-32 worked
// out here. A 640 x 350 picture at 4 bits a pixel is 112 KB.
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "png/indexed_layout.h"
#include "png/indexed_png.h"

namespace platform {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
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
  out.reserve(raw.size() + raw.size() / 65535 * 5 + 11);
  out.push_back(0x78);  // deflate, 32 KB window
  out.push_back(0x01);  // no dictionary, fastest; 0x7801 is a multiple of 31
  size_t pos = 0;
  do {
    const size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
    const bool last = pos + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(uint8_t(n));
    out.push_back(uint8_t(n >> 8));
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
  const IndexedLayout layout = IndexedLayoutOf(picture);
  // Every row starts with its filter type, 0 (none).
  std::vector<uint8_t> raw((layout.row_bytes + 1) * size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    uint8_t* row = raw.data() + size_t(y) * (layout.row_bytes + 1);
    row[0] = 0;
    PackIndexedRow(picture, layout, y, row + 1);
  }

  PngBytes png;
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.Bytes(kSignature, sizeof kSignature);
  std::vector<uint8_t> header;
  PutBig32(header, uint32_t(picture.width));
  PutBig32(header, uint32_t(picture.height));
  header.insert(header.end(), {uint8_t(layout.bit_depth), 3, 0, 0, 0});  // indexed colour, no interlace
  png.Chunk("IHDR", header);
  std::vector<uint8_t> palette;
  for (int i = 0; i < layout.palette_entries; ++i) {
    const Rgb8 c = picture.palette[size_t(i)];
    palette.insert(palette.end(), {c.r, c.g, c.b});
  }
  png.Chunk("PLTE", palette);
  png.Chunk("IDAT", StoredZlib(raw));
  png.Chunk("IEND", {});
  return png.Take();
}

bool WriteIndexedPng(std::FILE* out, const Picture& picture, std::string& why) {
  const std::vector<uint8_t> bytes = EncodeIndexedPng(picture);
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0) return true;
  why = std::strerror(errno ? errno : EIO);
  return false;
}

}  // namespace platform
