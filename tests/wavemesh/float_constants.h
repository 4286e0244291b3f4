// Floats the wave tests use as inputs and expected values.
#pragma once

#include <limits>

namespace wavemesh_test {

inline constexpr float kTwoPi = 6.2831855f;  // the float nearest 2 pi
inline constexpr float kScale = 0.71001565f;  // 349 * 1.3 / 639 as a float
inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace wavemesh_test
