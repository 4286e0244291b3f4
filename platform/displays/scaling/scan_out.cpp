/*
 * Turns palette indices into 32-bit pixels through a 256-entry table, 16 at a time. ScanOut picks
 * the SSSE3 path when the processor has it and the portable one otherwise. Both test each block
 * for a single repeated index first, and both hand the last 0 to 15 pixels to ScanOutPlain. Any
 * new path has to give the same output as that plain loop.
 */
#include "displays/scaling/scan_out.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VGADEMOS_SCAN_OUT_SSSE3 1
#endif

namespace platform {
namespace {

constexpr size_t kBlock = 16;
// Multiplying a byte by this copies it into all eight bytes: 7 becomes 0x0707070707070707.
constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// A block of 16 of any indices: one look-up a pixel.
inline void LookUpBlock(const uint8_t* indices, const uint32_t (&colors)[256], uint32_t* out) {
  for (size_t k = 0; k < kBlock; ++k) out[k] = colors[indices[k]];
}

// A block of 16 indices that are all the same, from two 8-byte words.
bool OneIndex(const uint8_t* block) {
  // Copied with memcpy because the block may start at any address.
  uint64_t a, b;
  std::memcpy(&a, block, 8);
  std::memcpy(&b, block + 8, 8);
  return a == b && a == uint64_t{block[0]} * kEveryByte;
}

}  // namespace

// Blocks of one index are filled; others are looked up pixel by pixel.
void ScanOutPortable(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out) {
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    if (OneIndex(indices + i)) {
      const uint32_t c = colors[indices[i]];
      for (size_t k = 0; k < kBlock; ++k) out[i + k] = c;
    } else {
      LookUpBlock(indices + i, colors, out + i);
    }
  }
  ScanOutPlain(indices + i, count - i, colors, out + i);
}

#ifdef VGADEMOS_SCAN_OUT_SSSE3
namespace {

// The same with the 16-colour blocks done by byte shuffles: each of the four
// bytes of the first 16 table entries is a 16-byte table, and a shuffle
// looks up 16 indices in it at once.
__attribute__((target("ssse3"))) void ScanOutBlocksSsse3(const uint8_t* indices, size_t count,
                                                          const uint32_t (&colors)[256], uint32_t* out) {
  alignas(16) uint8_t planes[4][16];
  // Splits the 16 colours by byte position: entry 0x00A1B2C3 puts C3 in plane 0, B2 in plane 1, A1
  // in plane 2 and 00 in plane 3.
  for (int c = 0; c < 16; ++c)
    for (int b = 0; b < 4; ++b) planes[b][c] = uint8_t(colors[c] >> (8 * b));
  const __m128i plane0 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[0]));
  const __m128i plane1 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[1]));
  const __m128i plane2 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[2]));
  const __m128i plane3 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[3]));
  const __m128i high_nibbles = _mm_set1_epi8(static_cast<char>(0xF0));
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
    auto* to = reinterpret_cast<__m128i*>(out + i);
    const __m128i first = _mm_set1_epi8(static_cast<char>(indices[i]));
    // The mask has one bit per byte compared, so 0xFFFF means all 16 indices equal the first.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, first)) == 0xFFFF) {
      const __m128i c = _mm_set1_epi32(static_cast<int>(colors[indices[i]]));
      _mm_storeu_si128(to, c);
      _mm_storeu_si128(to + 1, c);
      _mm_storeu_si128(to + 2, c);
      _mm_storeu_si128(to + 3, c);
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(block, high_nibbles), zero)) == 0xFFFF) {
      // The shuffle uses only an index's low four bits, and gives 0 when its top bit is set. That
      // is why a block gets here only with every high nibble zero: index 0x13 would otherwise read
      // entry 3.
      const __m128i b0 = _mm_shuffle_epi8(plane0, block), b1 = _mm_shuffle_epi8(plane1, block);
      const __m128i b2 = _mm_shuffle_epi8(plane2, block), b3 = _mm_shuffle_epi8(plane3, block);
      // Puts the four bytes of each pixel back together. The first interleave pairs bytes 0 and 1,
      // and bytes 2 and 3; the 16-bit one below joins the pairs into whole pixels, lowest byte
      // first, stored in order as pixels 0-3, 4-7, 8-11 and 12-15.
      const __m128i low01 = _mm_unpacklo_epi8(b0, b1), high01 = _mm_unpackhi_epi8(b0, b1);
      const __m128i low23 = _mm_unpacklo_epi8(b2, b3), high23 = _mm_unpackhi_epi8(b2, b3);
      _mm_storeu_si128(to, _mm_unpacklo_epi16(low01, low23));
      _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low01, low23));
      _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high01, high23));
      _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high01, high23));
    } else {
      LookUpBlock(indices + i, colors, out + i);
    }
  }
  ScanOutPlain(indices + i, count - i, colors, out + i);
}

}  // namespace
#endif

void ScanOutPlain(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out) {
  for (size_t i = 0; i < count; ++i) out[i] = colors[indices[i]];
}

void ScanOut(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out) {
#ifdef VGADEMOS_SCAN_OUT_SSSE3
  // Asked once and kept. The SSSE3 function is compiled for that instruction set whatever the rest
  // of the build targets, so it must not be called without this check.
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return ScanOutBlocksSsse3(indices, count, colors, out);
#endif
  ScanOutPortable(indices, count, colors, out);
}

}  // namespace platform
