// Scan-out: a run of palette indices into 32-bit pixels, one output value
// per index from a table of 256.
//
// Pictures of the card are mostly long runs of one index (the background)
// and, in the 16-colour modes, use sixteen entries only. So the pixels go in
// blocks of 16: a block of one index is one value stored 16 times; on x86
// processors with SSSE3 a block of indices below 16 is four byte shuffles
// through the first 16 table entries; any other block is 16 look-ups, taken
// eight indices to a load and stored several pixels at a time (16 or 32
// bytes with SSSE3 or AVX2). The result is the plain look-up's, byte for
// byte, whichever way a block goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

using ScanOutFunction = void (*)(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out);

// out[i] = colors[indices[i]] for i < count, by the fastest of
// ScanOutPaths().
void ScanOut(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out);

// One way of doing ScanOut.
struct ScanOutPath {
  const char* name;
  ScanOutFunction run;
};

// Every way this processor can run, fastest first; the last is
// ScanOutPortable, which every processor can.
std::span<const ScanOutPath> ScanOutPaths();

// The blocks without processor-specific instructions.
void ScanOutPortable(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out);

// The same, one look-up a pixel: the definition the fast paths keep to.
void ScanOutPlain(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out);

}  // namespace platform
