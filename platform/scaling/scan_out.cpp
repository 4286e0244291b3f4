#include "scaling/scan_out.h"

#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VGADEMOS_SCAN_OUT_X86 1
#endif

namespace platform {
namespace {

constexpr size_t kBlock = 16;
constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// A block's 16 indices as two words, the first index in the low byte of the
// first word (the look-ups below take the indices from the low byte up).
struct BlockWords {
  uint64_t first, second;

  explicit BlockWords(const uint8_t* block) {
    std::memcpy(&first, block, 8);
    std::memcpy(&second, block + 8, 8);
  }
  bool OneIndex() const { return first == second && first == (first & 0xFF) * kEveryByte; }
  bool SixteenColors() const { return ((first | second) & (0xF0 * kEveryByte)) == 0; }
};

// Eight pixels from the eight indices of one word, stored two at a time:
// taking the indices from one load and storing 8 bytes at once spends half
// the memory operations of a look-up a pixel, and those bound that loop.
inline void LookUpEight(uint64_t word, const uint32_t (&colors)[256], uint32_t* out) {
  for (int k = 0; k < 4; ++k, word >>= 16) {
    const uint64_t pair = colors[word & 0xFF] | uint64_t{colors[(word >> 8) & 0xFF]} << 32;
    std::memcpy(out + 2 * k, &pair, sizeof pair);
  }
}

}  // namespace

void ScanOutPortable(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out) {
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    const BlockWords block(indices + i);
    if (block.OneIndex()) {
      const uint32_t c = colors[indices[i]];
      for (size_t k = 0; k < kBlock; ++k) out[i + k] = c;
    } else if constexpr (std::endian::native == std::endian::little) {
      LookUpEight(block.first, colors, out + i);
      LookUpEight(block.second, colors, out + i + 8);
    } else {
      for (size_t k = 0; k < kBlock; ++k) out[i + k] = colors[indices[i + k]];
    }
  }
  ScanOutPlain(indices + i, count - i, colors, out + i);
}

#ifdef VGADEMOS_SCAN_OUT_X86
namespace {

// Four pixels from the four indices of one word, each loaded straight into
// a vector register and packed there: no byte of a pixel goes through a
// general register, and the four are one 16-byte store.
__attribute__((target("sse2"))) inline __m128i LookUpFour(uint32_t word, const uint32_t (&colors)[256]) {
  const __m128i p0 = _mm_cvtsi32_si128(static_cast<int>(colors[word & 0xFF]));
  const __m128i p1 = _mm_cvtsi32_si128(static_cast<int>(colors[(word >> 8) & 0xFF]));
  const __m128i p2 = _mm_cvtsi32_si128(static_cast<int>(colors[(word >> 16) & 0xFF]));
  const __m128i p3 = _mm_cvtsi32_si128(static_cast<int>(colors[word >> 24]));
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(p0, p1), _mm_unpacklo_epi32(p2, p3));
}

// The 16-colour shuffles: each of the four bytes of the first 16 table
// entries as a 16-byte table, in which one shuffle looks up 16 indices.
struct SixteenColorPlanes {
  __m128i plane[4];
};

__attribute__((target("ssse3"))) inline SixteenColorPlanes MakePlanes(const uint32_t (&colors)[256]) {
  alignas(16) uint8_t bytes[4][16];
  for (int c = 0; c < 16; ++c)
    for (int b = 0; b < 4; ++b) bytes[b][c] = uint8_t(colors[c] >> (8 * b));
  SixteenColorPlanes planes;
  for (int b = 0; b < 4; ++b) planes.plane[b] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[b]));
  return planes;
}

// The 16 pixels of a block of indices below 16, as four vectors of four.
__attribute__((target("ssse3"))) inline void ShuffleBlock(const SixteenColorPlanes& planes, const uint8_t* indices,
                                                          __m128i (&pixels)[4]) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices));
  const __m128i b0 = _mm_shuffle_epi8(planes.plane[0], block), b1 = _mm_shuffle_epi8(planes.plane[1], block);
  const __m128i b2 = _mm_shuffle_epi8(planes.plane[2], block), b3 = _mm_shuffle_epi8(planes.plane[3], block);
  const __m128i low01 = _mm_unpacklo_epi8(b0, b1), high01 = _mm_unpackhi_epi8(b0, b1);
  const __m128i low23 = _mm_unpacklo_epi8(b2, b3), high23 = _mm_unpackhi_epi8(b2, b3);
  pixels[0] = _mm_unpacklo_epi16(low01, low23);
  pixels[1] = _mm_unpackhi_epi16(low01, low23);
  pixels[2] = _mm_unpacklo_epi16(high01, high23);
  pixels[3] = _mm_unpackhi_epi16(high01, high23);
}

// Blocks of one index filled, 16-colour blocks shuffled, the rest looked up
// four pixels to a vector; 16-byte stores.
__attribute__((target("ssse3"))) void ScanOutBlocksSsse3(const uint8_t* indices, size_t count,
                                                          const uint32_t (&colors)[256], uint32_t* out) {
  const SixteenColorPlanes planes = MakePlanes(colors);
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    const BlockWords block(indices + i);
    auto* to = reinterpret_cast<__m128i*>(out + i);
    __m128i pixels[4];
    if (block.OneIndex()) {
      pixels[0] = pixels[1] = pixels[2] = pixels[3] = _mm_set1_epi32(static_cast<int>(colors[block.first & 0xFF]));
    } else if (block.SixteenColors()) {
      ShuffleBlock(planes, indices + i, pixels);
    } else {
      pixels[0] = LookUpFour(uint32_t(block.first), colors);
      pixels[1] = LookUpFour(uint32_t(block.first >> 32), colors);
      pixels[2] = LookUpFour(uint32_t(block.second), colors);
      pixels[3] = LookUpFour(uint32_t(block.second >> 32), colors);
    }
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(to + k, pixels[k]);
  }
  ScanOutPlain(indices + i, count - i, colors, out + i);
}

// The same with 32-byte stores, half as many: stores are most of what a
// filled block costs, and a good part of the others.
__attribute__((target("avx2"))) void ScanOutBlocksAvx2(const uint8_t* indices, size_t count,
                                                        const uint32_t (&colors)[256], uint32_t* out) {
  const SixteenColorPlanes planes = MakePlanes(colors);
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    const BlockWords block(indices + i);
    auto* to = reinterpret_cast<__m256i*>(out + i);
    if (block.OneIndex()) {
      const __m256i c = _mm256_set1_epi32(static_cast<int>(colors[block.first & 0xFF]));
      _mm256_storeu_si256(to, c);
      _mm256_storeu_si256(to + 1, c);
      continue;
    }
    __m128i pixels[4];
    if (block.SixteenColors()) {
      ShuffleBlock(planes, indices + i, pixels);
    } else {
      pixels[0] = LookUpFour(uint32_t(block.first), colors);
      pixels[1] = LookUpFour(uint32_t(block.first >> 32), colors);
      pixels[2] = LookUpFour(uint32_t(block.second), colors);
      pixels[3] = LookUpFour(uint32_t(block.second >> 32), colors);
    }
    _mm256_storeu_si256(to, _mm256_set_m128i(pixels[1], pixels[0]));
    _mm256_storeu_si256(to + 1, _mm256_set_m128i(pixels[3], pixels[2]));
  }
  ScanOutPlain(indices + i, count - i, colors, out + i);
}

}  // namespace
#endif

void ScanOutPlain(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out) {
  for (size_t i = 0; i < count; ++i) out[i] = colors[indices[i]];
}

std::span<const ScanOutPath> ScanOutPaths() {
  static const std::vector<ScanOutPath> paths = [] {
    std::vector<ScanOutPath> supported;
#ifdef VGADEMOS_SCAN_OUT_X86
    if (__builtin_cpu_supports("avx2")) supported.push_back({"avx2", ScanOutBlocksAvx2});
    if (__builtin_cpu_supports("ssse3")) supported.push_back({"ssse3", ScanOutBlocksSsse3});
#endif
    supported.push_back({"portable", ScanOutPortable});
    return supported;
  }();
  return paths;
}

void ScanOut(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out) {
  static const ScanOutFunction fastest = ScanOutPaths().front().run;
  fastest(indices, count, colors, out);
}

}  // namespace platform
