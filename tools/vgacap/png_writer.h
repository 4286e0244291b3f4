// One picture as a PNG: the platform's writer, which the displays'
// screenshots use too, so both come out alike.
#pragma once

#include "displays/screenshot/indexed_png.h"

namespace vgacap {

using platform::WriteIndexedPng;
using platform::WriteRgbPng;

}  // namespace vgacap
