#include "bobtrail/program_flow.h"

#include <cmath>

#include "bobtrail/bob_sprite.h"
#include "bobtrail/display_mode.h"
#include "bobtrail/put_block.h"
#include "bobtrail/write_text.h"
#include "services/console.h"
#include "services/heap.h"

namespace bobtrail {

// Rows 1 to 9 are padded with blanks to 35 characters; a blank draws nothing.
// clang-format off
const GreetingRow GREETING_SCRIPT[GREETING_ROWS] = {
    {"this                               ",  10,  10, 10},
    {"this is                            ",  10,  10, 10},
    {"this is my                         ",  10,  10, 10},
    {"this is my first                   ",  10,  10, 10},
    {"this is my first shadebob          ",  10,  10, 10},
    {"this is my first shadebob effect   ",  10,  10, 10},
    {"this is my first shadebob effect.  ",  10,  10, 10},
    {"this is my first shadebob effect.. ",  10,  10, 10},
    {"this is my first shadebob effect...",  10,  10, 10},
    {"so what do ya think?",                 10,  20, 40},
    {"quorvelint",                          250, 190, 30},
};
// clang-format on

uint8_t* bob_sprite;
int16_t bob_width;
int16_t bob_height;
BobPath first_bob;
BobPath second_bob;
int16_t second_bob_on;

namespace {

// Adds the step to the scale, rounding the sum to a float, then turns the
// step round when the new value lies strictly outside [0.1, 1.0], compared
// in double. The scale itself is not clamped: a value past a bound stays,
// and the reversed step carries it back.
void AdvanceScale(float& scale, float& step) {
  scale = float(double(scale) + double(step));
  if (double(scale) < SCALE_MIN || double(scale) > SCALE_MAX) step = -step;
}

}  // namespace

void AdvanceBob(BobPath& path, int16_t width, int16_t height, int16_t& x, int16_t& y) {
  path.angle = int16_t((path.angle + 1) % 360);
  path.steps = int16_t(path.steps + 1);
  AdvanceScale(path.xScale, path.xScaleStep);
  AdvanceScale(path.yScale, path.yScaleStep);
  const int16_t hw = int16_t(width / 2);
  const int16_t hh = int16_t(height / 2);
  // Between the stores everything is double. The vertical phase runs on
  // steps + angle (a 16-bit sum), twice as fast as the horizontal one, which
  // xScale nudges a little. All positions are positive, so truncating toward
  // zero is flooring.
  const double x_phase = (2.0 * double(path.xScale) + double(path.angle) * PATH_PI) / DEGREES_PER_PI;
  const double x_radius = double(RADIUS_X - hw) * double(path.xScale);
  x = int16_t(std::trunc(std::cos(x_phase) * x_radius + double(CENTRE_X - hw)));
  const auto phase_steps = int16_t(path.steps + path.angle);
  const double y_phase = double(phase_steps) * PATH_PI / DEGREES_PER_PI;
  const double y_radius = double(RADIUS_Y - hh) * double(path.yScale);
  y = int16_t(std::trunc(std::sin(y_phase) * y_radius + double(CENTRE_Y - hh)));
}

void DrawGreeting() {
  for (const GreetingRow& row : GREETING_SCRIPT) {
    for (int16_t n = 0; n < row.drawings; ++n) WriteText(row.text, row.x, row.y, BLOCK_ADD);
  }
}

void RunAnimation() {
  int16_t x = 0;
  int16_t y = 0;
  while (first_bob.steps < BOB_STEPS) {
    AdvanceBob(first_bob, bob_width, bob_height, x, y);
    PutBlock(bob_sprite, bob_width, bob_height, x, y, BLOCK_ADD);
    console::Delay(STEP_DELAY_MS);
    if (first_bob.steps == SECOND_BOB_STEP) second_bob_on = 1;
    if (second_bob_on) {
      AdvanceBob(second_bob, bob_width, bob_height, x, y);
      PutBlock(bob_sprite, bob_width, bob_height, x, y, BLOCK_SUB);
    }
  }
}

int BobtrailProgram() {
  bob_sprite = nullptr;
  bob_width = 0;
  bob_height = 0;
  first_bob = BOB_PATH_START;
  second_bob = BOB_PATH_START;
  second_bob_on = 0;

  MakeBob(bob_sprite, bob_width, bob_height);
  SetGraphicsMode();
  LoadPaletteRamp();
  DrawGreeting();
  RunAnimation();
  heap::Release(bob_sprite);
  bob_sprite = nullptr;
  SetTextMode();
  return 0;
}

}  // namespace bobtrail
