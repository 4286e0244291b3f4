// One picture as an indexed-colour PNG: the platform's writer, which the
// displays' screenshots use too, so both come out alike.
#pragma once

#include "displays/screenshot/indexed_png.h"

namespace vgacap {

using platform::WriteIndexedPng;

}  // namespace vgacap
