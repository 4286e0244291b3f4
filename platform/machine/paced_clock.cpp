#include "machine/paced_clock.h"

#include <algorithm>

namespace platform {

PacedClock::PacedClock(Clock& wall) : wall_(wall), anchor_wall_ns_(wall.NowNs()) {}

int64_t PacedClock::WallFor(int64_t emulated_ns) const {
  const int64_t emulated = emulated_ns - anchor_emulated_ns_;
  // Shifts, not floating point: the mapping is exact at every speed.
  const int64_t wall = speed_log2_ >= 0 ? emulated >> speed_log2_ : emulated << -speed_log2_;
  return anchor_wall_ns_ + wall;
}

void PacedClock::SleepUntil(int64_t deadline_ns, bool precise) {
  now_ns_ = std::max(now_ns_, deadline_ns);
  if (free_) return;
  const int64_t target = WallFor(now_ns_);
  const int64_t wall = wall_.NowNs();
  if (wall - target > kMaxLagNs) {
    // Emulated time never runs backwards: the wall clock's anchor moves.
    dropped_ns_ += wall - target;
    anchor_emulated_ns_ = now_ns_;
    anchor_wall_ns_ = wall;
    return;
  }
  // Also when behind: a wall clock that must hand control back now and then
  // (a page's) does so there.
  wall_.SleepUntil(target, precise);
}

void PacedClock::SetSpeed(int speed_log2) {
  Reanchor();
  speed_log2_ = std::clamp(speed_log2, -16, 16);
}

void PacedClock::SetFree(bool free) {
  if (free_ && !free) Reanchor();
  free_ = free;
}

void PacedClock::AnchorAt(int64_t emulated_ns, int64_t wall_ns) {
  anchor_emulated_ns_ = emulated_ns;
  anchor_wall_ns_ = wall_ns;
}

void PacedClock::Reanchor() {
  anchor_emulated_ns_ = now_ns_;
  anchor_wall_ns_ = wall_.NowNs();
}

}  // namespace platform
