// The VGA card: its video memory, its colour table and its current mode.
//
// Modes modelled here:
//   03h  80 x 25 colour text. The programs only return to it; the console
//        stands in for its screen, so no picture is kept.
//   0Eh  640 x 200, 16 colours, 4 pages  } planar modes, reached through the
//   10h  640 x 350, 16 colours, 2 pages  } graphics library. Each page is
//   12h  640 x 480, 16 colours, 1 page   } kept as one byte (0..15) a pixel.
//   13h  320 x 200, 256 colours, linear: the 65,536 bytes of video memory at
//        A000h, of which the first 64,000 bytes are the picture.
// The card shows one page of a planar mode (the CRTC start address, here
// `visual_page`) and, in every mode, maps indices through the DAC.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/display.h"
#include "machine/palette.h"

namespace platform {

struct VideoModeInfo {
  uint8_t number;
  int width;
  int height;
  int pages;    // planar modes: pages of video memory; 1 for mode 13h
  bool linear;  // mode 13h
};

// Null for a mode the card does not know.
const VideoModeInfo* FindVideoMode(uint8_t number);

inline constexpr uint8_t kTextMode = 0x03;
inline constexpr uint8_t kMode640x350x16 = 0x10;
inline constexpr uint8_t kMode320x200x256 = 0x13;
inline constexpr int kVideoMemoryBytes = 65536;

class VgaCard {
 public:
  VgaCard();

  // Switches mode: clears video memory, loads the mode's default DAC and
  // shows page 0. An unknown mode number leaves everything as it was.
  bool SetMode(uint8_t number);

  const VideoModeInfo& mode() const { return *mode_; }
  bool InGraphics() const { return mode_->number != kTextMode; }

  // Planar modes.
  uint8_t* Page(int page) { return planes_.data() + size_t(page) * PageBytes(); }
  const uint8_t* Page(int page) const { return planes_.data() + size_t(page) * PageBytes(); }
  size_t PageBytes() const { return size_t(mode_->width) * size_t(mode_->height); }
  int visual_page() const { return visual_page_; }
  void set_visual_page(int page) { visual_page_ = page; }

  // Mode 13h video memory (segment A000h).
  std::array<uint8_t, kVideoMemoryBytes>& video_memory() { return video_memory_; }

  Dac& dac() { return dac_; }
  const Dac& dac() const { return dac_; }

  // What the card scans out now. Valid until the next change of mode or DAC.
  Picture Visible();

 private:
  const VideoModeInfo* mode_;
  std::vector<uint8_t> planes_;
  int visual_page_ = 0;
  std::array<uint8_t, kVideoMemoryBytes> video_memory_{};
  Dac dac_{};
  Palette widened_{};
  Dac widened_from_{};
};

}  // namespace platform
