// The window's on-screen display, drawn with GDI over a copy of the
// picture (never into the machine's picture, so screenshots stay clean):
// the player's status line above a thin bar of position / length along the
// window's lower edge, and the keys' help in a box in the middle.
#pragma once

#include <windows.h>

#include <string>

#include "machine/player.h"

namespace platform {

class OverlayPainter {
 public:
  OverlayPainter() = default;
  ~OverlayPainter();
  OverlayPainter(const OverlayPainter&) = delete;
  OverlayPainter& operator=(const OverlayPainter&) = delete;

  // Along the lower edge of `area` (the window's client area), sized for
  // `dpi` dots per inch.
  void DrawStatus(HDC dc, const RECT& area, const PlayerStatus& status, int dpi);

  // The keys and what they do, centred in `area`.
  void DrawKeyHelp(HDC dc, const RECT& area, int dpi);

 private:
  HFONT FontFor(int dpi);

  HFONT font_ = nullptr;
  int font_dpi_ = 0;
};

// `text` (UTF-8) as Windows' UTF-16.
std::wstring Widen(const std::string& text);

}  // namespace platform
