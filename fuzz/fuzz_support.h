// What every fuzz target shares: one machine for the whole fuzzing process,
// and a reader that takes fixed-size fields off the front of an input.
//
// The machine runs on the virtual clock and hands its pictures to a recorder
// that keeps nothing, so no input can wait on real time or need a window.
// Fields are little-endian and read from the front, so a seed file can be
// written by hand (printf with \x escapes); a field past the end of the
// input reads as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "machine/machine.h"

namespace fuzz {

// The machine, made current on first use and kept for the whole process.
platform::Machine& TheMachine();

// Puts the machine, once per process, in the 640 x 350 two-page mode through
// the graphics library, or in the 320 x 200 256-colour mode through the BIOS.
void StartGraphics640x350Once();
void SetMode320x200Once();

// Stops the process with a message naming the broken property. libFuzzer
// takes the abort as a crash and saves the input that caused it.
[[noreturn]] void Fail(const char* what);

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t U8() { return uint8_t(Take(1)); }
  uint16_t U16() { return uint16_t(Take(2)); }
  int16_t I16() { return int16_t(U16()); }
  float F32() {
    const uint32_t bits = uint32_t(Take(4));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

  // Whatever the fields did not use.
  std::span<const uint8_t> Rest() const { return {data_ + pos_, size_ - pos_}; }

 private:
  uint64_t Take(size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i, ++pos_) {
      if (pos_ < size_) v |= uint64_t{data_[pos_]} << (8 * i);
    }
    if (pos_ > size_) pos_ = size_;
    return v;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace fuzz
