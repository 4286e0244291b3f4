/*
 * Holds the table of video modes and the card's state across mode changes, and hands out the
 * visible page as a picture. A mode change resets memory, page and DAC together; the widened
 * palette catches up at the next Visible call.
 */
#include "machine/vga_card.h"

#include <algorithm>

namespace platform {
namespace {

// clang-format off
//                                          mode   width height pages linear
constexpr std::array<VideoModeInfo, 5> kModes{{
    {kTextMode,         80,  25,  1, false},
    {0x0E,             640, 200,  4, false},
    {kMode640x350x16,  640, 350,  2, false},
    {0x12,             640, 480,  1, false},
    {kMode320x200x256, 320, 200,  1, true },
}};
// clang-format on

}  // namespace

const VideoModeInfo* FindVideoMode(uint8_t number) {
  for (const auto& m : kModes)
    if (m.number == number) return &m;
  return nullptr;
}

// Members initialise in declaration order, so dac_ must be declared before widened_ and
// widened_from_, which read it.
VgaCard::VgaCard() : mode_(FindVideoMode(kTextMode)), widened_(WidenAll(dac_)), widened_from_(dac_) {}

bool VgaCard::SetMode(uint8_t number) {
  const VideoModeInfo* info = FindVideoMode(number);
  // An unknown number leaves the current mode and its memory untouched.
  if (!info) return false;
  mode_ = info;
  visual_page_ = 0;
  if (info->linear || number == kTextMode) {
    planes_.clear();
    video_memory_.fill(0);
    dac_ = Mode13hDefaultDac();
  } else {
    planes_.assign(size_t(info->pages) * PageBytes(), 0);
    dac_ = SixteenColorDac();
  }
  return true;
}

Picture VgaCard::Visible() {
  if (dac_ != widened_from_) {  // widen again only after the DAC changed
    widened_ = WidenAll(dac_);
    widened_from_ = dac_;
  }
  Picture p;
  p.width = mode_->width;
  p.height = mode_->height;
  p.palette = widened_;
  p.colors = mode_->linear ? 256 : 16;
  // The pixels are a view of the card's memory, not a copy; 320 x 200 gives 64000 bytes. If
  // neither branch applies, no pixels are set.
  if (mode_->linear) {
    p.pixels = std::span<const uint8_t>(video_memory_.data(), size_t(p.width) * size_t(p.height));
  } else if (InGraphics()) {
    p.pixels = std::span<const uint8_t>(Page(visual_page_), PageBytes());
  }
  return p;
}

}  // namespace platform
