// One picture as an indexed-colour PNG, in memory, with no library.
//
// The page's "Save picture" needs PNG bytes inside the browser, where there
// is no zlib or libpng to link (emscripten offers them only as downloads at
// build time). A PNG does not need compression, though: deflate's stored
// blocks carry the bytes as they are, so a small encoder (the chunk layout,
// CRC-32 and Adler-32) writes a valid file. A 640 x 350 picture at 4 bits a
// pixel is 112 KB.
//
// The layout is the capture tool's: a 16-colour picture with 4 bits a pixel
// and 16 palette entries, a 256-colour one with 8 bits and all 256, so that
// a reader gets back exactly the indices the display memory held.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/display.h"

namespace platform {

// The picture's mode has 16 or 256 colours; a 16-colour picture's indices
// are stored modulo 16.
std::vector<uint8_t> EncodeIndexedPng(const Picture& picture);

}  // namespace platform
