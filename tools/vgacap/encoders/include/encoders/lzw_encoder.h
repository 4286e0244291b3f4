// GIF's LZW coding of a frame's pixels, with a choice of what to do when
// the dictionary is full.
//
// The codes are those every GIF decoder reads: a clear code first, codes
// one bit wider once the dictionary outgrows each power of two, and the end
// code. What happens when all 4096 codes are taken is the encoder's choice:
// giflib, and most encoders, send a clear code and start again; a frame
// whose pixels repeat what came before often codes shorter if the full
// dictionary is kept and used to the end instead (the decoder then stops
// adding codes, as the format allows). Encode tries what it is asked and
// the writer keeps the shorter.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vgacap {

enum class LzwWhenFull {
  kClear,  // a clear code, a fresh dictionary: what giflib writes
  kKeep,   // the full dictionary, to the end of the frame
};

class LzwEncoder {
 public:
  // The LZW codes of `pixels`, every one below 2^min_code_size (2 to 8),
  // packed low bit first into `out` (replaced), without the sub-block
  // lengths; `out` may be null to count only. Returns the length in bits.
  int64_t Encode(std::span<const uint8_t> pixels, int min_code_size, LzwWhenFull when_full,
                 std::vector<uint8_t>* out);

 private:
  // The dictionary as an open-addressed hash of (prefix code, next pixel),
  // emptied in O(1) by moving to the next generation.
  static constexpr int kSlotBits = 13;
  static constexpr uint32_t kSlots = 1u << kSlotBits;
  std::vector<uint32_t> keys_ = std::vector<uint32_t>(kSlots);
  std::vector<uint16_t> codes_ = std::vector<uint16_t>(kSlots);
  std::vector<uint32_t> generation_of_ = std::vector<uint32_t>(kSlots);
  // For up to 16 pixel values: the successor of code c by pixel p at
  // c * 16 + p, made when first needed.
  std::vector<uint32_t> direct_generation_;
  std::vector<uint16_t> direct_codes_;
  uint32_t generation_ = 0;
};

// `codes` (as Encode packs them) in GIF data sub-blocks: up to 255 bytes
// each after a length byte, appended to `out` without the terminating empty
// block.
void AppendSubBlocks(std::span<const uint8_t> codes, std::vector<uint8_t>& out);

}  // namespace vgacap
