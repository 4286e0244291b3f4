#include "bobtrail/bob_sprite.h"

#include <string_view>

#include "services/console.h"
#include "services/end_program.h"
#include "services/heap.h"

namespace bobtrail {
namespace {

// One row of the disc per line, column 0 on the left: '#' is inside.
// The disc is symmetric top to bottom but not quite left to right: rows 1 to
// 4 and 15 to 18 have one more empty column on the left.
// clang-format off
constexpr std::string_view kBobRows[BOB_HEIGHT] = {
    ".........##.........",
    ".......#######......",
    ".....###########....",
    "....#############...",
    "...###############..",
    "..################..",
    "..################..",
    ".##################.",
    ".##################.",
    "####################",
    "####################",
    ".##################.",
    ".##################.",
    "..################..",
    "..################..",
    "...###############..",
    "....#############...",
    ".....###########....",
    ".......#######......",
    ".........##.........",
};
// clang-format on

constexpr std::array<uint8_t, 400> ShapeFromRows() {
  std::array<uint8_t, 400> shape{};
  for (int r = 0; r < BOB_HEIGHT; ++r) {
    if (kBobRows[r].size() != size_t(BOB_WIDTH)) throw "every row of the bob is 20 columns wide";
    for (int c = 0; c < BOB_WIDTH; ++c) {
      const char pixel = kBobRows[r][size_t(c)];
      if (pixel != '#' && pixel != '.') throw "a bob row holds only '#' and '.'";
      shape[size_t(r * BOB_WIDTH + c)] = pixel == '#' ? 1 : 0;
    }
  }
  return shape;
}

}  // namespace

constexpr std::array<uint8_t, 400> BOB_SHAPE = ShapeFromRows();

void MakeBob(uint8_t*& sprite, int16_t& width, int16_t& height) {
  width = BOB_WIDTH;
  height = BOB_HEIGHT;
  const uint16_t bytes = uint16_t(width * height);
  sprite = heap::Allocate(bytes);
  if (!sprite) {
    console::WriteErrorLine("cannot allocate the 400-byte bob sprite: the heap has no room");
    platform::EndProgram(1);
  }
  for (uint16_t k = 0; k < bytes; ++k) sprite[k] = uint8_t(BOB_SHAPE[k] << 1);
}

}  // namespace bobtrail
