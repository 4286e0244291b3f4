// The program: it makes the bob sprite, switches to the 256-colour display
// with its palette ramp, builds the greeting word by word, then runs 5000
// animation steps in which the first bob is added along a breathing
// figure-eight and, from step 1000 on, a second bob retraces the same path
// 999 steps behind and subtracts. The picture thus keeps the greeting plus
// the first bob's latest stamps, at most 999 of them. At the end the sprite
// is released and the text screen comes back.
#pragma once

#include <cstdint>

namespace bobtrail {

// clang-format off
inline constexpr int16_t  BOB_STEPS       = 5000;
inline constexpr int16_t  SECOND_BOB_STEP = 1000;
inline constexpr uint16_t STEP_DELAY_MS   = 3;

// Path constants. PATH_PI is 3.141, not pi: the positions depend on it.
inline constexpr double PATH_PI         = 3.141;
inline constexpr double DEGREES_PER_PI  = 180.0;
inline constexpr double SCALE_MIN       = 0.1;
inline constexpr double SCALE_MAX       = 1.0;
inline constexpr int16_t CENTRE_X       = 160;
inline constexpr int16_t CENTRE_Y       = 100;
inline constexpr int16_t RADIUS_X       = 159;  // one less than the centre
inline constexpr int16_t RADIUS_Y       = 99;
// clang-format on

// The motion of one bob.
struct BobPath {
  int16_t angle;     // degrees, 0..359
  int16_t steps;     // path steps taken so far
  float xScale;      // horizontal radius factor; also a small phase offset
  float xScaleStep;  // added every step; flips sign past a bound
  float yScale;      // vertical radius factor
  float yScaleStep;
};

// Both bobs start here: the decimal values rounded to single precision.
inline constexpr BobPath BOB_PATH_START = {0, 0, 1.0f, 0.0008f, 0.1f, 0.001f};

struct GreetingRow {
  const char* text;
  int16_t x;
  int16_t y;
  int16_t drawings;  // times in a row that the text is added
};

inline constexpr int GREETING_ROWS = 11;
extern const GreetingRow GREETING_SCRIPT[GREETING_ROWS];

// Program state.
extern uint8_t* bob_sprite;
extern int16_t bob_width;
extern int16_t bob_height;
extern BobPath first_bob;
extern BobPath second_bob;
extern int16_t second_bob_on;  // set in step SECOND_BOB_STEP, never cleared

// Advances `path` by one step and gives the top-left corner (x, y) at which
// a sprite of `width` x `height` stands, so that its middle swings about the
// screen centre.
void AdvanceBob(BobPath& path, int16_t width, int16_t height, int16_t& x, int16_t& y);

// Adds every row of the greeting script into the frame buffer, each as many
// times as its drawings say. Rows 1 to 9 overwrite one place, each with one
// more word than the last, so earlier words end brighter.
void DrawGreeting();

// Steps 1 to BOB_STEPS of both bobs, with the wait in each step.
void RunAnimation();

// The program entry: a fresh start (every global reset), the whole run, and
// exit code 0.
int BobtrailProgram();

}  // namespace bobtrail
