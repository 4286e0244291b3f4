// PutBlock with any size, position and mode, on the 256-colour display.
//
// Input: width, height, x, y, mode (16-bit little-endian integers, 10
// bytes), then the bytes of the block, repeated as needed to fill it.
//
// The block is a heap buffer of exactly width * height bytes, so reading a
// byte past it is caught by AddressSanitizer; in the modes that do not read
// the block (any mode outside 1 to 6) it is an empty allocation, so any read
// at all is caught. To keep each run short, a block is at most 256 KiB (four
// times video memory): a larger one loses rows from the bottom.
//
// Checks, besides what the sanitizers catch: the whole video memory
// afterwards equals the model in reference_block.h applied to video memory as
// it was, and the palette is untouched.
#include <algorithm>
#include <memory>

#include "bobtrail/put_block.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reference_block.h"
#include "services/bios_video.h"

// The demo under test, by its own names.
using namespace bobtrail;

namespace {

constexpr int kMaxBlockBytes = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::SetMode320x200Once();
  fuzz::Input in(data, size);
  const int16_t width = in.I16();
  int16_t height = in.I16();
  const int16_t x = in.I16(), y = in.I16(), mode = in.I16();
  const auto fill = in.Rest();

  if (width > 0 && height > 0 && int{width} * height > kMaxBlockBytes) height = int16_t(kMaxBlockBytes / width);
  const bool reads_block = mode >= 1 && mode <= 6;
  const size_t bytes = width > 0 && height > 0 && reads_block ? size_t(width) * size_t(height) : 0;
  std::unique_ptr<uint8_t[]> block(new uint8_t[bytes]);
  for (size_t k = 0; k < bytes; ++k) block[k] = fill.empty() ? uint8_t(k * 37) : fill[k % fill.size()];

  auto& card = fuzz::TheMachine().card();
  const platform::Dac dac_before = card.dac();
  fuzz::VideoMemory expected;
  std::copy_n(bios::VideoMemory(), fuzz::kVideoMemoryBytes, expected.begin());
  fuzz::ReferenceBlock(expected, block.get(), width, height, x, y, mode);

  PutBlock(block.get(), width, height, x, y, mode);
  fuzz::Check(std::equal(expected.begin(), expected.end(), bios::VideoMemory()),
              "the video memory matches the model");
  fuzz::Check(card.dac() == dac_before, "the palette is untouched");
  return 0;
}
