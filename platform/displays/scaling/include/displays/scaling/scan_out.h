// Scan-out: a run of palette indices into 32-bit pixels, one output value
// per index from a table of 256.
//
// Pictures of the card are mostly long runs of one index (the background)
// and, in the 16-colour modes, use sixteen entries only. So the pixels go in
// blocks of 16: a block of one index is one value stored 16 times; on x86
// processors with SSSE3 a block of indices below 16 is four byte shuffles
// through the first 16 table entries; any other block is 16 look-ups. The
// result is the plain look-up's, byte for byte, whichever way a block goes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// out[i] = colors[indices[i]] for i < count.
void ScanOut(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out);

// The blocks without processor-specific instructions (what ScanOut does on
// other processors).
void ScanOutPortable(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out);

// The same, one look-up a pixel: the definition the fast paths keep to.
void ScanOutPlain(const uint8_t* indices, size_t count, const uint32_t (&colors)[256], uint32_t* out);

}  // namespace platform
