// The player's on-screen display, laid out on a canvas of any size: the
// status band along its lower edge (the status line, and a thin bar of
// the position in the run) and the keys' help in a box at its centre.
// Each sits on a shaded backing, so it reads on any picture.
#pragma once

#include <span>

#include "displays/overlay/overlay_canvas.h"
#include "machine/key_map.h"
#include "machine/player.h"

namespace platform {

// The font's whole scale for a canvas `canvas_height` pixels high.
int OverlayScale(int canvas_height);

// Where the status band goes: the full width of the canvas at its foot.
OverlayRect StatusBandRect(int canvas_width, int canvas_height, int scale);
void DrawStatusBand(const OverlayCanvas& canvas, OverlayRect band, const PlayerStatus& status,
                    const OverlayColors& colors, int scale);

// Where the help box goes, centred; `scale` comes down until it fits.
OverlayRect HelpBoxRect(int canvas_width, int canvas_height, std::span<const KeyHelpRow> rows, int& scale);
void DrawHelpBox(const OverlayCanvas& canvas, OverlayRect box, std::span<const KeyHelpRow> rows,
                 const OverlayColors& colors, int scale);

// The played part of a bar `width` pixels wide: 0 at the start, `width`
// at the end, never outside those.
int PlayedWidthPx(const PlayerStatus& status, int width);

}  // namespace platform
