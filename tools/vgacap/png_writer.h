// One picture as a PNG, through libpng: indexed colour for the display's own
// pixels, RGB for a scaled picture.
//
// Raw display pixels, one palette index each, with the palette of that
// moment. A 16-colour picture is stored with 4 bits a pixel and a 16-entry
// palette, a 256-colour one with 8 bits and all 256 entries, so that a
// reader gets back exactly the indices the display memory held.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "machine/display.h"

namespace vgacap {

// Writes `picture` to `out`. False, with the reason in `why`, on failure.
bool WriteIndexedPng(std::FILE* out, const platform::Picture& picture, int colors, std::string& why);

// Writes `width` x `height` pixels 0xAARRGGBB (alpha ignored) as 8-bit RGB.
bool WriteRgbPng(std::FILE* out, int width, int height, const uint32_t* argb, std::string& why);

}  // namespace vgacap
