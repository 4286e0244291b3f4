// The bits of a float, for comparing results bit for bit (NaNs and signed
// zeros included).
#pragma once

#include <cstdint>
#include <cstring>

namespace wavemesh_test {

inline uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

}  // namespace wavemesh_test
