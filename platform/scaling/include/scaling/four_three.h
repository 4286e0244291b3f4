// The shape a picture is shown in: 4:3, the shape of the monitors of its
// day, whatever its pixel grid (640 x 350 and 320 x 200 both filled a 4:3
// screen, with pixels taller than wide).
#pragma once

namespace platform {

struct FitRect {
  int x = 0, y = 0;  // left and top edge, 0-based
  int w = 0, h = 0;
  friend bool operator==(const FitRect&, const FitRect&) = default;
};

// The largest 4:3 rectangle, to the nearest unit, centred in an area of
// `area_w` x `area_h` units that are each `unit_height` times as tall as
// they are wide: 1 for pixels, 2 for a terminal's cells (so there a 4:3
// picture is 8 cells wide for every 3 of height). Empty for an empty area.
FitRect FitFourThree(int area_w, int area_h, int unit_height = 1);

}  // namespace platform
