// One pass of the wavemesh frame loop, without the wait for the retrace:
// clear the hidden page, draw the 1200 lines of the mesh, rebuild the mesh
// for the next phase and turn it. The machine runs on the virtual clock
// with the in-memory display, so nothing but the pass itself is timed.
#include <benchmark/benchmark.h>


#include "bench/graphics_machine.h"
#include "services/graph.h"
#include "wavemesh/draw_mesh.h"
#include "wavemesh/frame_loop.h"
#include "wavemesh/wave_mesh.h"

// The demo under test, by its own names.
using namespace wavemesh;

namespace {

void BM_FrameLoopPass(benchmark::State& state) {
  bench::GraphicsMachine graphics;

  rotationAngles = {0.0f, 0.0f, 0.0f};
  wavePhase = 0.0f;
  phaseStep = 0.05f;
  BuildWaveMesh(MESH_MIN, MESH_MAX, MESH_STEPS, MESH_MIN, MESH_MAX, MESH_STEPS, wavePhase);
  RotateMesh(rotationAngles);

  for (auto _ : state) {
    graph::ClearDevice();
    DrawMesh();
    AdvanceAnimation();
    BuildWaveMesh(MESH_MIN, MESH_MAX, MESH_STEPS, MESH_MIN, MESH_MAX, MESH_STEPS, wavePhase);
    RotateMesh(rotationAngles);
    benchmark::DoNotOptimize(vertexTable);
    benchmark::ClobberMemory();
  }
  state.counters["lines"] = benchmark::Counter(double(edgeCount) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameLoopPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
