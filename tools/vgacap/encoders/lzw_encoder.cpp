#include "encoders/lzw_encoder.h"

#include <algorithm>

namespace vgacap {
namespace {

// Codes packed low bit first, as GIF stores them.
struct BitWriter {
  std::vector<uint8_t>* out;
  int64_t bits = 0;
  uint32_t pending = 0;
  int pending_bits = 0;
  void Put(int code, int width) {
    bits += width;
    if (!out) return;
    pending |= uint32_t(code) << pending_bits;
    pending_bits += width;
    while (pending_bits >= 8) {
      out->push_back(uint8_t(pending));
      pending >>= 8;
      pending_bits -= 8;
    }
  }
  void Flush() {
    if (out && pending_bits > 0) out->push_back(uint8_t(pending));
    pending = 0;
    pending_bits = 0;
  }
};

constexpr int kMaxCodes = 4096;

}  // namespace

int64_t LzwEncoder::Encode(std::span<const uint8_t> pixels, int min_code_size, LzwWhenFull when_full,
                           std::vector<uint8_t>* out) {
  if (out) out->clear();
  BitWriter writer{out};
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  int width = 0;
  int next = 0;
  const auto reset = [&] {
    ++generation_;
    width = min_code_size + 1;
    next = clear + 2;
  };
  reset();
  writer.Put(clear, width);
  if (!pixels.empty()) {
    // Up to 16 pixel values the dictionary is a plain table of every code's
    // successors; above, a hash.
    const bool direct = min_code_size <= 4;
    if (direct && direct_generation_.empty()) {
      direct_generation_.assign(size_t(kMaxCodes) * 16, 0);
      direct_codes_.assign(size_t(kMaxCodes) * 16, 0);
    }
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
      const uint32_t key = (uint32_t(prefix) << 8) | pixels[i];
      uint32_t slot = 0;
      if (direct) {
        slot = (uint32_t(prefix) << 4) | pixels[i];
        if (direct_generation_[slot] == generation_) {
          prefix = direct_codes_[slot];
          continue;
        }
      } else {
        slot = (key * 2654435761u) >> (32 - kSlotBits);
        while (generation_of_[slot] == generation_ && keys_[slot] != key) slot = (slot + 1) & (kSlots - 1);
        if (generation_of_[slot] == generation_) {
          prefix = codes_[slot];
          continue;
        }
      }
      writer.Put(prefix, width);
      if (when_full == LzwWhenFull::kClear && next >= kMaxCodes - 1) {
        // giflib's point of starting again, one code short of the end.
        writer.Put(clear, width);
        reset();
      } else if (next < kMaxCodes) {
        if (direct) {
          direct_generation_[slot] = generation_;
          direct_codes_[slot] = uint16_t(next++);
        } else {
          generation_of_[slot] = generation_;
          keys_[slot] = key;
          codes_[slot] = uint16_t(next++);
        }
        // The decoder learns each code one code later than it is made, so
        // it widens once the code after the one that filled a width is made.
        if (next > (1 << width) && width < 12) ++width;
      }
      prefix = pixels[i];
    }
    writer.Put(prefix, width);
    // The decoder would make one more code on reading the last one.
    if (next < kMaxCodes && next + 1 > (1 << width) && width < 12) ++width;
  }
  writer.Put(end, width);
  writer.Flush();
  return writer.bits;
}

void AppendSubBlocks(std::span<const uint8_t> codes, std::vector<uint8_t>& out) {
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - at);
    out.push_back(uint8_t(n));
    out.insert(out.end(), codes.begin() + std::ptrdiff_t(at), codes.begin() + std::ptrdiff_t(at + n));
  }
}

}  // namespace vgacap
