// The program: a pause, graphics start-up, then 301 passes that each flip
// pages, wait for the retrace, draw the mesh built in the pass before,
// advance the angles and the phase, and rebuild and turn the mesh.
#pragma once

#include <cstdint>

#include "wavemesh/wave_mesh.h"

namespace wavemesh {

// clang-format off
inline constexpr double  ANGLE_STEP_FIRST  = 6.283185307179586476925 / 180.0;  // 2 degrees
inline constexpr double  ANGLE_STEP_SECOND = 6.283185307179586476925 / 470.0;
inline constexpr double  ANGLE_STEP_THIRD  = 6.283185307179586476925 / 360.0;  // 1 degree
inline constexpr double  ANGLE_LIMIT       = 6.283185307179586476925;          // 2 pi
inline constexpr double  PHASE_LIMIT       = 3.141592653589793238463;          // pi
inline constexpr uint16_t OPENING_PAUSE_MS = 3000;
inline constexpr int16_t LAST_FRAME        = 300;  // the loop ends when the counter exceeds it
inline constexpr float   MESH_MIN          = -6.2831855f;  // -2 pi as a float
inline constexpr float   MESH_MAX          =  6.2831855f;
inline constexpr uint16_t MESH_STEPS       = 25;
// clang-format on

// Loop state.
extern RotationAngles rotationAngles;
extern float wavePhase;
extern float phaseStep;
extern int16_t frameCounter;
extern int16_t pageFlag;

// Returns at the start of the next vertical retrace.
void WaitRetrace();

// Starts the 640 x 350 two-page display, or says why it cannot on the
// console and ends the program with exit code 1.
void StartGraphics();

// Advances the angles and the phase by one pass, with their wrap rules.
void AdvanceAnimation();

void RunDemo();

// The program entry: a fresh start (every global zero), RunDemo, exit code 0.
int WavemeshProgram();

}  // namespace wavemesh
