// WriteText with any string, position and mode, on the 256-colour display.
//
// Input: x, y, mode (16-bit little-endian integers, 6 bytes), then the
// string. It is copied into a heap buffer of exactly its length plus the
// terminating zero, so reading past the end is caught by AddressSanitizer;
// a zero byte inside it ends the string there, as it would for the program.
//
// Checks, besides what the sanitizers catch: the video memory afterwards
// equals the model of reference_block.h applied, character by character, at
// x + 6 i (16-bit), with each character's glyph and nothing for a byte
// without one.
#include <algorithm>
#include <cstring>
#include <memory>

#include "bobtrail/glyph_set.h"
#include "bobtrail/write_text.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reference_block.h"
#include "services/bios_video.h"

// The demo under test, by its own names.
using namespace bobtrail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::SetMode320x200Once();
  fuzz::Input in(data, size);
  const int16_t x = in.I16(), y = in.I16(), mode = in.I16();
  const auto rest = in.Rest();
  // The writer counts characters in 16 bits; no string of the program comes
  // near that, and the fuzzer's inputs stay far below it too.
  const size_t length = std::min<size_t>(rest.size(), 65535);
  std::unique_ptr<char[]> text(new char[length + 1]);
  std::memcpy(text.get(), rest.data(), length);
  text[length] = '\0';

  fuzz::VideoMemory expected;
  std::copy_n(bios::VideoMemory(), fuzz::kVideoMemoryBytes, expected.begin());
  const size_t drawn = std::strlen(text.get());
  for (size_t i = 0; i < drawn; ++i) {
    const uint8_t* glyph = FindGlyph(uint8_t(text[i]));
    if (glyph) fuzz::ReferenceBlock(expected, glyph, 5, 7, int16_t(x + 6 * i), y, mode);
  }

  WriteText(text.get(), x, y, mode);
  fuzz::Check(std::equal(expected.begin(), expected.end(), bios::VideoMemory()),
              "the video memory matches the model");
  return 0;
}
