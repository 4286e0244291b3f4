/*
 * Draws the status band and the key help with GDI into whatever device context the caller passes,
 * sizing margins, bar and font for the given dpi. Both drawing methods select the font that
 * FontFor caches, measure its line height, lay out their boxes from that and put the caller's font
 * back at the end. The painter keeps no other state between calls, so a caller can draw either
 * part, at any dpi, on a fresh copy of the picture.
 */
#include "displays/win32/win32_overlay.h"

#include <algorithm>
#include <string_view>

#include "machine/key_map.h"

namespace platform {
namespace {

// Sizes at 96 dpi, scaled to the monitor's.
constexpr int kFontPoints = 10;
constexpr int kMarginPx = 8;
constexpr int kBarPx = 4;

// MulDiv rounds to the nearest pixel: 8 px at 144 dpi becomes 12.
int Scaled(int px_at_96, int dpi) { return MulDiv(px_at_96, dpi, 96); }

const COLORREF kBackground = RGB(16, 16, 16);
const COLORREF kText = RGB(230, 230, 230);
const COLORREF kTrack = RGB(90, 90, 90);
const COLORREF kFilled = RGB(230, 230, 230);

// The stock DC brush takes its colour from the device context, so there is no brush to create or
// delete for each colour.
void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  SetDCBrushColor(dc, colour);
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

}  // namespace

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  // The first call only measures, the second converts. The length is passed explicitly, so no
  // terminating zero is counted; a length of zero would make the call fail, hence the early
  // return.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
  return wide;
}

OverlayPainter::~OverlayPainter() {
  if (font_) DeleteObject(font_);
}

// Returns the cached font, made anew when the dpi changes. The painter owns it: callers must not
// delete it, and must deselect it before the next call, which may.
HFONT OverlayPainter::FontFor(int dpi) {
  if (font_ && font_dpi_ == dpi) return font_;
  if (font_) DeleteObject(font_);
  // A negative height asks for the height of the characters rather than of the line. At 72 points
  // to the inch, 10 points are 13 pixels at 96 dpi and 20 at 144.
  font_ = CreateFontW(-MulDiv(kFontPoints, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                      L"Segoe UI");
  font_dpi_ = dpi;
  return font_;
}

void OverlayPainter::DrawStatus(HDC dc, const RECT& area, const PlayerStatus& status, int dpi) {
  const HGDIOBJ old_font = SelectObject(dc, FontFor(dpi));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int margin = Scaled(kMarginPx, dpi);
  const int bar = std::max(2, Scaled(kBarPx, dpi));
  const int line = metrics.tmHeight;

  // A dark band: the line, then the bar, with margins round them.
  RECT band = area;
  // At 96 dpi the band is the text line plus 8 + 4 + 4 + 8 = 24 pixels. In a window lower than
  // that it starts at the top edge.
  band.top = std::max(area.top, area.bottom - (margin + line + margin / 2 + bar + margin));
  Fill(dc, band, kBackground);

  RECT text = {band.left + margin, band.top + margin, band.right - margin, band.top + margin + line};
  const std::wstring words = Widen(StatusLine(status, false));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kText);
  DrawTextW(dc, words.c_str(), int(words.size()), &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);

  RECT track = {band.left + margin, text.bottom + margin / 2, band.right - margin, text.bottom + margin / 2 + bar};
  Fill(dc, track, kTrack);
  // With no known length the track stays empty, and the division by zero is avoided.
  if (status.length_ns > 0 && track.right > track.left) {
    const double share = std::clamp(double(status.position_ns) / double(status.length_ns), 0.0, 1.0);
    RECT filled = track;
    // The half rounds to the nearest pixel: a share of 0.25 on a track from 100 to 500 fills up to
    // 200.
    filled.right = track.left + int(share * double(track.right - track.left) + 0.5);
    Fill(dc, filled, kFilled);
  }
  SelectObject(dc, old_font);
}

void OverlayPainter::DrawKeyHelp(HDC dc, const RECT& area, int dpi) {
  const HGDIOBJ old_font = SelectObject(dc, FontFor(dpi));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int margin = Scaled(kMarginPx, dpi);
  const int line = metrics.tmHeight;

  // Two columns, each as wide as its widest entry.
  int keys_w = 0, does_w = 0;
  for (const KeyHelpRow& row : KeyHelp()) {
    SIZE size{};
    const std::wstring keys = Widen(std::string(row.keys)), does = Widen(std::string(row.does));
    GetTextExtentPoint32W(dc, keys.c_str(), int(keys.size()), &size);
    keys_w = std::max<int>(keys_w, size.cx);
    GetTextExtentPoint32W(dc, does.c_str(), int(does.size()), &size);
    does_w = std::max<int>(does_w, size.cx);
  }
  const int rows = int(KeyHelp().size());
  const int box_w = margin + keys_w + 2 * margin + does_w + margin;
  const int box_h = margin + rows * line + margin;
  // In a window smaller than the box the offset is held at 0, so the first rows and the key column
  // stay visible and the rest is cut off.
  const int left = area.left + std::max(0, int(area.right - area.left - box_w) / 2);
  const int top = area.top + std::max(0, int(area.bottom - area.top - box_h) / 2);
  const RECT box = {left, top, left + box_w, top + box_h};
  Fill(dc, box, kBackground);

  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kText);
  int y = top + margin;
  for (const KeyHelpRow& row : KeyHelp()) {
    const std::wstring keys = Widen(std::string(row.keys)), does = Widen(std::string(row.does));
    RECT keys_rect = {left + margin, y, left + margin + keys_w, y + line};
    RECT does_rect = {keys_rect.right + 2 * margin, y, box.right - margin, y + line};
    DrawTextW(dc, keys.c_str(), int(keys.size()), &keys_rect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    DrawTextW(dc, does.c_str(), int(does.size()), &does_rect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    y += line;
  }
  SelectObject(dc, old_font);
}

}  // namespace platform
