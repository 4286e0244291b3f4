// One picture as an indexed-colour PNG, laid out as indexed_layout.h says.
//
// The desktop builds write through libpng. The browser build has no libpng
// to link (emscripten offers it only as a download at build time), so it
// writes the same layout uncompressed: deflate's stored blocks carry the
// bytes as they are, and a small encoder (chunks, CRC-32, Adler-32) makes a
// valid file. Both sit behind this interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/display.h"

namespace platform {

// The file's bytes, in memory.
std::vector<uint8_t> EncodeIndexedPng(const Picture& picture);

// Writes the file to `out` and flushes it; the caller closes it. False,
// with the reason in `why`, when a write or the flush fails.
bool WriteIndexedPng(std::FILE* out, const Picture& picture, std::string& why);

}  // namespace platform
