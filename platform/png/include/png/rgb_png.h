// A picture of 32-bit pixels as an 8-bit RGB PNG, through libpng (desktop
// builds only).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Writes `width` x `height` pixels 0xAARRGGBB (alpha ignored) to `out` and
// flushes it; the caller closes it. False, with the reason in `why`, when a
// write or the flush fails.
bool WriteRgbPng(std::FILE* out, int width, int height, const uint32_t* argb, std::string& why);

}  // namespace platform
