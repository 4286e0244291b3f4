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
#include "machine/paced_clock.h"
#include "machine/player.h"
#include "machine/screen.h"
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

  // A run a person watches (PlayProgram sets these): `clock` is then
  // `paced`, the displays come from `screen`, whose commands the machine
  // takes, and `player` holds what outlives the run.
  PacedClock* paced = nullptr;
  Screen* screen = nullptr;
  Player* player = nullptr;
  // The wall time on `paced`'s wall clock at which the process started: a
  // run that starts in text mode is paced from there (see Arrive).
  int64_t paced_origin_wall_ns = -1;
};

// Thrown out of the program by a seek backwards: the run ends, and the
// player starts the program again, running free up to `at_ns`.
struct RunRestart {
  int64_t at_ns;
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

  // The machine's turn, whenever the program waits or changes what is
  // shown: the newest retrace that has fallen due is presented, the
  // person's commands are taken from the screen (a pause waits here), and a
  // pending signal ends the run. Throws RunInterrupted when the run was
  // ended, RunRestart for a seek backwards.
  void TakeTurn();

  // Runs free, presenting nothing, up to `at_ns`, and shows the picture of
  // that moment there (for a player's run that starts from a moment).
  void SeekForward(int64_t at_ns);

  // Returns at the start of the next retrace after any retrace in progress.
  void WaitRetraceStart();

  // Returns `ms` milliseconds after the call, on the machine's clock.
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
  int64_t NowNs() { return clock().NowNs(); }
  void SleepUntil(int64_t deadline_ns, bool precise) { clock().SleepUntil(deadline_ns, precise); }
  bool Seeking() const { return seek_target_ns_ >= 0; }
  void PresentDueRetrace();
  // The retrace `refresh` has fallen due: its picture is presented, or
  // kept for the end of a seek, or (faster than 1 x) skipped.
  void ShowRetrace(int64_t refresh);
  void PollScreen();
  // Applies the commands of one poll in order. Seeks and steps add up (three
  // steps forward go three pictures on), so they lead to one target, reached
  // after the last command.
  void ApplyAll(const std::vector<PlayerCommand>& commands);
  // `target_ns`: where the seeks so far lead, -1 when none.
  void Apply(const PlayerCommand& command, int64_t& target_ns);
  void Seek(int64_t target_ns);
  void Arrive();
  void PauseHere();
  void IdleUntil(int64_t deadline_ns, bool precise);
  void ThrowIfInterrupted();
  void CloseDisplay();

  MachineConfig config_;
  VgaCard card_;
  GraphState graph_;
  std::unique_ptr<Display> display_;
  int64_t next_retrace_ = 0;  // first retrace not yet presented
  int64_t refreshes_presented_ = 0;
  bool display_prepared_ = false;
  int64_t shown_refresh_ = -1;   // the retrace whose picture the display shows
  int64_t due_refresh_ = -1;     // the newest retrace that has fallen due
  int64_t seek_target_ns_ = -1;  // running free up to here; -1 when not
  OwnedPicture seek_picture_;    // the picture of the newest retrace before the target
  int64_t seek_picture_refresh_ = -1;
  std::vector<PlayerCommand> commands_;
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
