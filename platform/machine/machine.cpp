#include "machine/machine.h"

#include <algorithm>
#include <cstdio>

#include "machine/refresh.h"

namespace platform {
namespace {

// The most lateness of delays carried into the next ones: a few tens of
// milliseconds, as a busy host's stalls last, and little beside the
// length of a run.
constexpr int64_t kMaxDelayLagNs = 50'000'000;

void WriteTo(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

Machine::Machine(MachineConfig config) : config_(std::move(config)) {
  if (!config_.console_out) config_.console_out = [](std::string_view t) { WriteTo(stdout, t); };
  if (!config_.error_out) {
    config_.error_out = [](std::string_view t) {
      std::fflush(stdout);  // keep the two streams in the order they were written
      WriteTo(stderr, t);
    };
  }
}

Machine::~Machine() { CloseDisplay(); }

void Machine::WriteConsole(std::string_view text) { config_.console_out(text); }
void Machine::WriteError(std::string_view text) { config_.error_out(text); }

bool Machine::SwitchMode(uint8_t mode, std::string& why) {
  const VideoModeInfo* info = FindVideoMode(mode);
  if (!info) {
    why = "the card has no video mode " + std::to_string(mode);
    return false;
  }
  if (display_) CatchUp();  // what was due before the switch is shown first
  const bool graphics = mode != kTextMode;
  const bool same_size = display_ && info->width == card_.mode().width && info->height == card_.mode().height;
  if (display_ && (!graphics || !same_size)) CloseDisplay();
  if (graphics && !display_) {
    DisplayRequest request{config_.program_name, info->width, info->height};
    display_ = config_.open_display(request, why);
    if (!display_) {
      if (why.empty()) why = "no display is available";
      card_.SetMode(kTextMode);
      return false;
    }
  }
  card_.SetMode(mode);
  if (graphics) next_retrace_ = RetraceAfter(NowNs());
  return true;
}

uint8_t* Machine::AllocateBlock(uint16_t bytes) {
  if (config_.fail_allocations) return nullptr;
  heap_blocks_.push_back(std::make_unique<uint8_t[]>(bytes == 0 ? 1 : bytes));
  return heap_blocks_.back().get();
}

void Machine::ReleaseBlock(uint8_t* block) {
  const auto it = std::find_if(heap_blocks_.begin(), heap_blocks_.end(),
                               [block](const std::unique_ptr<uint8_t[]>& b) { return b.get() == block; });
  if (it != heap_blocks_.end()) heap_blocks_.erase(it);
}

void Machine::CloseDisplay() {
  if (!display_) return;
  std::unique_ptr<Display> display = std::move(display_);
  const int64_t now = NowNs();
  display->Close(card_.Visible(), RetraceAfter(now));
}

void Machine::CatchUp() {
  if (display_ && card_.InGraphics()) {
    const int64_t now = NowNs();
    if (RetraceStartNs(next_retrace_) <= now) {
      // On a late wake-up several retraces may have passed; they all showed
      // what is visible now, so the newest stands for them.
      const int64_t newest = RetraceAfter(now) - 1;
      display_->Present(card_.Visible(), newest);
      next_retrace_ = newest + 1;
      ++refreshes_presented_;
    }
    if (!display_->Poll()) throw RunInterrupted{ExitStatusForSignal(2)};
    if (display_->TakePauseRequest()) Pause();
  }
  ThrowIfInterrupted();
}

void Machine::Pause() {
  const int64_t start = clock().NowNs();
  const bool go_on = display_->WaitWhilePaused();
  paused_ns_ += clock().NowNs() - start;
  if (!go_on) throw RunInterrupted{ExitStatusForSignal(2)};
}

void Machine::ThrowIfInterrupted() {
  if (int signal_number = PendingSignal()) {
    ClearPendingSignal();
    throw RunInterrupted{ExitStatusForSignal(signal_number)};
  }
}

void Machine::IdleUntil(int64_t deadline_ns, bool precise) {
  for (;;) {
    CatchUp();
    const int64_t now = NowNs();
    if (now >= deadline_ns) return;
    int64_t wake = deadline_ns;
    bool wake_precise = precise;
    if (display_ && card_.InGraphics()) {
      const int64_t retrace = RetraceStartNs(next_retrace_);
      if (retrace < wake) {
        wake = retrace;
        wake_precise = false;  // a frame a few microseconds late is invisible
      }
    }
    SleepUntil(wake, wake_precise);
  }
}

void Machine::WaitRetraceStart() {
  CatchUp();
  // RetraceAfter is strictly after now: a retrace in progress runs out first.
  const int64_t target = RetraceAfter(NowNs());
  IdleUntil(RetraceStartNs(target), false);
}

void Machine::DelayMs(int64_t ms) {
  if (ms <= 0) {
    CatchUp();
    return;
  }
  // A wait the host ended late (it woke this process late, or ran other
  // work meanwhile) is made up in the next ones, each shortened by at most
  // its own length: a program that paces itself with delays keeps the pace
  // its delays add up to, as on the original machine, however busy the
  // host is. Only a lag of up to kMaxDelayLagNs is carried: beyond that the
  // host stood still (the process was stopped), and the program goes on
  // from where it is rather than racing through the time it lost.
  const int64_t wait = ms * 1'000'000;
  const int64_t made_up = std::min(delay_lateness_ns_, wait);
  const int64_t deadline = NowNs() + wait - made_up;
  if (!display_ && !display_prepared_ && config_.prepare_display) {
    display_prepared_ = true;
    config_.prepare_display();  // its time comes out of the wait
  }
  IdleUntil(deadline, true);
  delay_lateness_ns_ = std::min(delay_lateness_ns_ - made_up + (NowNs() - deadline), kMaxDelayLagNs);
}

MachineScope::MachineScope(Machine& machine) : previous_(Machine::current_) { Machine::current_ = &machine; }
MachineScope::~MachineScope() { Machine::current_ = previous_; }

}  // namespace platform
