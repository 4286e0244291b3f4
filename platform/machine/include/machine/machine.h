// The machine the programs run on: clock, VGA card, display and console.
//
// The demos call free functions (the graphics library, the BIOS video
// service, the console); those act on the current machine. A program runs
// on exactly one machine at a time and never sees this class.
//
// Scan-out without a thread: the demos never yield to an event loop, they
// wait. So the machine catches up whenever the program waits or changes what
// is shown: it presents the visible picture at each retrace that has fallen
// due, lets the display handle its events, and only then sleeps on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/clock.h"
#include "machine/display.h"
#include "machine/graph_state.h"
#include "machine/interrupt.h"
#include "machine/trace.h"
#include "machine/vga_card.h"

namespace platform {

using TextOut = std::function<void(std::string_view)>;

struct MachineConfig {
  std::string program_name;         // window title and prefix of error lines
  Clock* clock = nullptr;           // required
  DisplayOpener open_display;       // required
  // Optional: called once, when the program first waits in text mode, so
  // that the set-up a display needs (connecting to a window system) runs
  // inside a pause the program makes anyway instead of delaying its first
  // picture.
  std::function<void()> prepare_display;
  TraceSink* trace = nullptr;       // optional call trace
  TextOut console_out;              // default: standard output
  TextOut error_out;                // default: standard error
  bool fail_allocations = false;    // the heap refuses every request (tests)
};

class Machine {
 public:
  explicit Machine(MachineConfig config);
  ~Machine();  // closes a display that is still open
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The machine the program runs on. Only valid inside a MachineScope.
  // Inline: every traced call and every drawing call asks for it.
  static Machine& Current() { return *current_; }
  static bool HasCurrent() { return current_ != nullptr; }

  const std::string& program_name() const { return config_.program_name; }
  Clock& clock() { return *config_.clock; }
  VgaCard& card() { return card_; }
  GraphState& graph() { return graph_; }
  TraceSink* trace() const { return config_.trace; }

  void WriteConsole(std::string_view text);
  void WriteError(std::string_view text);

  // Switches the card to `mode`. Entering a graphics mode opens a display
  // titled with the program's name; leaving one hands the last picture to the
  // display and closes it. Returns false, with the reason in `why`, when no
  // display could be opened; the card then stays in text mode.
  bool SwitchMode(uint8_t mode, std::string& why);

  // Presents the picture of the newest retrace that has fallen due, if any,
  // and polls the display. Throws RunInterrupted when the run was ended.
  void CatchUp();

  // Returns at the start of the next retrace after any retrace in progress.
  void WaitRetraceStart();

  // Returns `ms` milliseconds after the call, less however late the last
  // DelayMs returned (up to `ms`).
  void DelayMs(int64_t ms);

  // Retraces presented since the machine was made (for tests and tools).
  int64_t refreshes_presented() const { return refreshes_presented_; }

  // The run time's heap (see heap.h). Blocks the program has not given back
  // when the machine goes are freed with it, as the end of a program gave
  // all of its memory back: a run that ends early (no display, Ctrl+C)
  // leaks nothing.
  uint8_t* AllocateBlock(uint16_t bytes);  // null when fail_allocations is set
  void ReleaseBlock(uint8_t* block);       // ignores blocks it did not hand out

  // Heap blocks handed out and not yet released (for tests and tools).
  int64_t live_allocations() const { return int64_t(heap_blocks_.size()); }

 private:
  // Emulated time: the clock's time less the time spent paused, so that a
  // pause leaves the machine's clock standing still and the run goes on
  // from the same emulated moment.
  int64_t NowNs() { return clock().NowNs() - paused_ns_; }
  void SleepUntil(int64_t deadline_ns, bool precise) { clock().SleepUntil(deadline_ns + paused_ns_, precise); }
  void Pause();
  void IdleUntil(int64_t deadline_ns, bool precise);
  void ThrowIfInterrupted();
  void CloseDisplay();

  MachineConfig config_;
  VgaCard card_;
  GraphState graph_;
  std::unique_ptr<Display> display_;
  int64_t next_retrace_ = 0;  // first retrace not yet presented
  int64_t refreshes_presented_ = 0;
  int64_t paused_ns_ = 0;  // clock time spent paused
  bool display_prepared_ = false;
  int64_t delay_lateness_ns_ = 0;  // lateness of the delays not made up yet
  std::vector<std::unique_ptr<uint8_t[]>> heap_blocks_;

  friend class MachineScope;
  static inline Machine* current_ = nullptr;
};

// Makes a machine current for the lifetime of the scope.
class MachineScope {
 public:
  explicit MachineScope(Machine& machine);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

}  // namespace platform
