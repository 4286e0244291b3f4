// The drawing that bobtrail does in its loops, one call at a time: the bob
// sprite added into the frame buffer, one row of the greeting written, and a
// plain copy of 400 bytes as the floor that a 20 x 20 block cannot beat.
// The machine runs on the virtual clock with the in-memory display; the
// drawing calls themselves never wait, so only they are timed.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bobtrail/bob_sprite.h"
#include "bobtrail/put_block.h"
#include "bobtrail/write_text.h"
#include "displays/recorder/recorder.h"
#include "machine/clock.h"
#include "machine/machine.h"
#include "services/heap.h"

// The demo under test, by its own names.
using namespace bobtrail;

namespace {

struct BenchMachine {
  BenchMachine() : machine(Config()), scope(machine) {}
  platform::MachineConfig Config() {
    platform::MachineConfig config = platform::RecordingMachineConfig("bobtrail", clock);
    return config;
  }
  platform::VirtualClock clock;
  platform::Machine machine;
  platform::MachineScope scope;
};

void BM_PutBlockBobAdd(benchmark::State& state) {
  BenchMachine m;
  uint8_t* sprite = nullptr;
  int16_t width = 0;
  int16_t height = 0;
  MakeBob(sprite, width, height);
  for (auto _ : state) {
    PutBlock(sprite, width, height, 150, 90, BLOCK_ADD);
    benchmark::ClobberMemory();
  }
  heap::Release(sprite);
}
BENCHMARK(BM_PutBlockBobAdd);

void BM_WriteTextLongestGreetingRow(benchmark::State& state) {
  BenchMachine m;
  const char* row = "this is my first shadebob effect...";  // 35 characters, 30 glyphs
  for (auto _ : state) {
    WriteText(row, 10, 10, BLOCK_ADD);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WriteTextLongestGreetingRow);

void BM_Memcpy400Bytes(benchmark::State& state) {
  uint8_t source[400];
  uint8_t target[400];
  std::memset(source, 2, sizeof source);
  for (auto _ : state) {
    benchmark::DoNotOptimize(source);
    std::memcpy(target, source, sizeof target);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy400Bytes);

}  // namespace

BENCHMARK_MAIN();
