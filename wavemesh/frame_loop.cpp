/*
 * Animates a turning wave mesh on two graphics pages, drawing on one while the other is shown.
 * Each turn of the loop flips the pages, waits for a retrace, draws the mesh built the turn
 * before, then advances angles and phase and rebuilds. That state lives in globals, which
 * WavemeshProgram resets before a run.
 */
#include "wavemesh/frame_loop.h"

#include "services/console.h"
#include "services/end_program.h"
#include "services/graph.h"
#include "services/retrace.h"
#include "wavemesh/draw_mesh.h"

namespace wavemesh {

RotationAngles rotationAngles;
float wavePhase;
float phaseStep;
int16_t frameCounter;
int16_t pageFlag;

namespace {

// angle + step, stored as a float; set to exactly 0 once it reaches 2 pi.
float AdvanceAngle(float angle, double step) {
  const float sum = float(double(angle) + step);
  // The overshoot is dropped, not carried over: 6.30 becomes 0, not 0.017.
  return double(sum) < ANGLE_LIMIT ? sum : 0.0f;
}

void BuildAndRotate() {
  BuildWaveMesh(MESH_MIN, MESH_MAX, MESH_STEPS, MESH_MIN, MESH_MAX, MESH_STEPS, wavePhase);
  RotateMesh(rotationAngles);
}

void FlipPages() {
  // The page drawn last becomes visible and the other is cleared for drawing; the first flip shows
  // page 0, before any mesh is drawn.
  if (pageFlag == 0) {
    pageFlag = 1;
    graph::SetVisualPage(0);
    graph::SetActivePage(1);
  } else {
    pageFlag = 0;
    graph::SetVisualPage(1);
    graph::SetActivePage(0);
  }
  graph::ClearDevice();
}

}  // namespace

void WaitRetrace() { vga::WaitForRetraceStart(); }

void StartGraphics() {
  graph::RegisterBGIdriver(graph::VgaDriver());  // judged by GraphResult alone
  int16_t driver = graph::VGA;
  int16_t mode = graph::VGAMed;
  graph::InitGraph(driver, mode, "");
  const int16_t code = graph::GraphResult();
  if (code == graph::kOk) return;
  console::Write("Graphics error: ");
  console::WriteLine(graph::GraphErrorMsg(code));
  console::WriteLine("Program aborted.");
  platform::EndProgram(1);
}

void AdvanceAnimation() {
  rotationAngles.first = AdvanceAngle(rotationAngles.first, ANGLE_STEP_FIRST);
  rotationAngles.second = AdvanceAngle(rotationAngles.second, ANGLE_STEP_SECOND);
  rotationAngles.third = AdvanceAngle(rotationAngles.third, ANGLE_STEP_THIRD);
  // The phase wraps only once it exceeds pi (strictly), unlike the angles.
  const float phase = float(double(wavePhase) + double(phaseStep));
  // In steps of 0.05 from 0 the phase climbs to about 3.10; the 63rd step, 3.15, exceeds pi and
  // restarts it.
  wavePhase = double(phase) > PHASE_LIMIT ? 0.0f : phase;
}

void RunDemo() {
  console::Delay(OPENING_PAUSE_MS);
  StartGraphics();
  rotationAngles = {0.0f, 0.0f, 0.0f};
  wavePhase = 0.0f;
  phaseStep = 0.05f;
  BuildAndRotate();
  for (;;) {
    FlipPages();
    WaitRetrace();
    DrawMesh();
    AdvanceAnimation();
    BuildAndRotate();
    frameCounter = int16_t(frameCounter + 1);
    // Tested after counting from 0, so LAST_FRAME + 1 frames are drawn.
    if (frameCounter > LAST_FRAME) break;
  }
  graph::RestoreCrtMode();
}

int WavemeshProgram() {
  ResetWaveMesh();
  rotationAngles = {};
  wavePhase = 0.0f;
  phaseStep = 0.0f;
  frameCounter = 0;
  pageFlag = 0;
  RunDemo();
  return 0;
}

}  // namespace wavemesh
