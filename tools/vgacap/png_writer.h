// One picture as a PNG: the platform's writers, which the displays'
// screenshots use too, so both come out alike.
#pragma once

#include "png/indexed_png.h"
#include "png/rgb_png.h"

namespace vgacap {

using platform::WriteIndexedPng;
using platform::WriteRgbPng;

}  // namespace vgacap
