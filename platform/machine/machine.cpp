#include "machine/machine.h"

#include <algorithm>
#include <cstdio>

#include "machine/refresh.h"

namespace platform {
namespace {

// How often a screen is polled in text mode, in wall time at 1 x: keys
// answer within it, and the position on the screen moves at that pace.
constexpr int64_t kTextModePollNs = 40'000'000;

void WriteTo(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

Machine::Machine(MachineConfig config) : config_(std::move(config)) {
  if (config_.paced) config_.clock = config_.paced;
  if (config_.screen && !config_.open_display) {
    Screen* screen = config_.screen;
    config_.open_display = [screen](const DisplayRequest& request, std::string& why) {
      return screen->OpenDisplay(request, why);
    };
  }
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
  if (display_) TakeTurn();  // what was due before the switch is shown first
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

void Machine::TakeTurn() {
  PresentDueRetrace();
  if (Seeking()) {
    if (NowNs() >= seek_target_ns_) Arrive();
  } else if (config_.screen) {
    PollScreen();
  }
  ThrowIfInterrupted();
}

void Machine::PresentDueRetrace() {
  if (!display_ || !card_.InGraphics()) return;
  const int64_t now = NowNs();
  if (RetraceStartNs(next_retrace_) > now) return;
  // On a late wake-up several retraces may have passed; they all showed
  // what is visible now, so the newest stands for them.
  const int64_t newest = RetraceAfter(now) - 1;
  next_retrace_ = newest + 1;
  ShowRetrace(newest);
}

void Machine::ShowRetrace(int64_t refresh) {
  due_refresh_ = refresh;
  if (Seeking()) {
    // Nothing is shown on the way; only the picture that will be on
    // screen at the target is kept.
    if (RetraceStartNs(refresh + 1) > seek_target_ns_) {
      seek_picture_ = OwnedPicture::From(card_.Visible());
      seek_picture_refresh_ = refresh;
    }
    return;
  }
  // Faster than 1 x, one retrace in 2^speed is presented: no more pictures
  // a second reach the display than at 1 x.
  if (config_.paced && config_.paced->speed_log2() > 0 &&
      refresh % (int64_t{1} << config_.paced->speed_log2()) != 0)
    return;
  display_->Present(card_.Visible(), refresh);
  shown_refresh_ = refresh;
  ++refreshes_presented_;
}

void Machine::PollScreen() {
  commands_.clear();
  config_.screen->ShowStatus(config_.player->Status(NowNs(), false));
  config_.screen->Poll(commands_);
  // Copied: a command may end the run or restart it, and commands_ is
  // filled again by a pause's polls.
  ApplyAll(std::vector<PlayerCommand>(commands_));
  if (config_.player->paused && !Seeking()) PauseHere();
}

void Machine::ApplyAll(const std::vector<PlayerCommand>& commands) {
  int64_t target_ns = -1;
  for (const PlayerCommand& command : commands) Apply(command, target_ns);
  if (target_ns >= 0) Seek(target_ns);
}

void Machine::Apply(const PlayerCommand& command, int64_t& target_ns) {
  using Kind = PlayerCommand::Kind;
  Player& player = *config_.player;
  const int64_t from_ns = target_ns >= 0 ? target_ns : NowNs();
  switch (command.kind) {
    case Kind::kTogglePause:
      player.paused = !player.paused;
      break;
    case Kind::kPause:
      player.paused = true;
      break;
    case Kind::kResume:
      player.paused = false;
      break;
    case Kind::kStepBack:
    case Kind::kStepForward:
      player.paused = true;
      target_ns = player.TargetOf(command, from_ns);
      break;
    case Kind::kSeekBy:
    case Kind::kSeekTo:
    case Kind::kSeekToPercent:
    case Kind::kToStart:
    case Kind::kToEnd:
      target_ns = player.TargetOf(command, from_ns);
      break;
    case Kind::kSlower:
    case Kind::kFaster:
    case Kind::kNormalSpeed: {
      const int log2 = command.kind == Kind::kNormalSpeed ? 0
                       : command.kind == Kind::kSlower    ? player.speed_log2 - 1
                                                          : player.speed_log2 + 1;
      player.speed_log2 = std::clamp(log2, kSlowestSpeedLog2, kFastestSpeedLog2);
      config_.paced->SetSpeed(player.speed_log2);
      break;
    }
    case Kind::kToggleLoop:
      player.loop = !player.loop;
      break;
    case Kind::kStop:
      throw RunInterrupted{ExitStatusForSignal(2)};
  }
}

void Machine::Seek(int64_t target_ns) {
  const int64_t now = NowNs();
  if (target_ns > now) {
    SeekForward(target_ns);
    return;
  }
  // Backwards, a replay. Here already, a replay too when, faster than 1 x,
  // the picture of this moment was skipped: it is made again exactly.
  const bool picture_skipped = due_refresh_ != shown_refresh_ && display_ && card_.InGraphics();
  if (target_ns < now || picture_skipped) throw RunRestart{target_ns};
}

void Machine::SeekForward(int64_t at_ns) {
  seek_target_ns_ = at_ns;
  seek_picture_refresh_ = -1;
  if (config_.paced) config_.paced->SetFree(true);
}

void Machine::Arrive() {
  seek_target_ns_ = -1;
  if (config_.paced) {
    config_.paced->SetFree(false);  // re-anchors: the pace starts here
    // A run that starts in text mode (wavemesh's opening pause) takes its
    // time from the process's start, so that opening the screen comes out
    // of that pause instead of being added to the run.
    if (config_.paced_origin_wall_ns >= 0 && NowNs() == 0 && !card_.InGraphics())
      config_.paced->AnchorAt(0, config_.paced_origin_wall_ns);
    config_.paced_origin_wall_ns = -1;
  }
  if (!card_.InGraphics() || !display_) {
    if (config_.screen) config_.screen->ShowBlack();
    shown_refresh_ = due_refresh_ = -1;
  } else if (seek_picture_refresh_ >= 0) {
    display_->Present(seek_picture_.View(), seek_picture_refresh_);
    shown_refresh_ = due_refresh_ = seek_picture_refresh_;
    ++refreshes_presented_;
  }
  // A graphics mode with no retrace yet keeps what the screen shows until
  // the first: the previous run's picture rather than a flash of black.
  if (config_.screen) PollScreen();
}

void Machine::PauseHere() {
  Player& player = *config_.player;
  if (due_refresh_ != shown_refresh_ && display_ && card_.InGraphics()) {
    // Faster than 1 x the picture of this moment was skipped: paused, the
    // screen must show exactly it.
    throw RunRestart{NowNs()};
  }
  // Paused in a graphics mode before its first retrace (a run's very start,
  // after Home): the moment has no picture yet, so the last run's must go.
  if (display_ && card_.InGraphics() && due_refresh_ < 0) config_.screen->ShowBlack();
  while (player.paused && !Seeking()) {
    config_.screen->ShowStatus(player.Status(NowNs(), false));
    config_.screen->WaitForInput(1000);
    ThrowIfInterrupted();
    commands_.clear();
    config_.screen->Poll(commands_);
    ApplyAll(std::vector<PlayerCommand>(commands_));
  }
  config_.screen->ShowStatus(player.Status(NowNs(), Seeking()));
  if (config_.paced) config_.paced->Reanchor();
}

void Machine::ThrowIfInterrupted() {
  if (int signal_number = PendingSignal()) {
    ClearPendingSignal();
    throw RunInterrupted{ExitStatusForSignal(signal_number)};
  }
}

void Machine::IdleUntil(int64_t deadline_ns, bool precise) {
  for (;;) {
    TakeTurn();
    const int64_t now = NowNs();
    if (now >= deadline_ns) return;
    int64_t wake = deadline_ns;
    bool wake_precise = precise;
    // Wakes at every retrace in graphics mode, to present it; on a screen in
    // text mode every few hundredths of a second of the wall, to take the
    // person's keys and show the position running.
    int64_t poll = -1;
    if (display_ && card_.InGraphics()) {
      poll = RetraceStartNs(next_retrace_);
    } else if (config_.screen && !Seeking()) {
      const int speed = config_.paced ? config_.paced->speed_log2() : 0;
      poll = now + (speed >= 0 ? kTextModePollNs << speed : kTextModePollNs >> -speed);
    }
    if (poll >= 0 && poll < wake) {
      wake = poll;
      wake_precise = false;  // a frame a few microseconds late is invisible
    }
    if (Seeking() && seek_target_ns_ < wake) wake = seek_target_ns_;
    SleepUntil(wake, wake_precise);
  }
}

void Machine::WaitRetraceStart() {
  TakeTurn();
  // RetraceAfter is strictly after now: a retrace in progress runs out first.
  const int64_t target = RetraceAfter(NowNs());
  IdleUntil(RetraceStartNs(target), false);
}

void Machine::DelayMs(int64_t ms) {
  if (ms <= 0) {
    TakeTurn();
    return;
  }
  // Emulated time is exact: the deadline is the machine's own, and a host
  // that woke the program late makes it up in the waits after (the paced
  // clock), never by moving the program's time.
  const int64_t deadline = NowNs() + ms * 1'000'000;
  if (!display_ && !display_prepared_ && config_.prepare_display) {
    display_prepared_ = true;
    config_.prepare_display();  // its time comes out of the wait
  }
  IdleUntil(deadline, true);
}

MachineScope::MachineScope(Machine& machine) : previous_(Machine::current_) { Machine::current_ = &machine; }
MachineScope::~MachineScope() { Machine::current_ = previous_; }

}  // namespace platform
