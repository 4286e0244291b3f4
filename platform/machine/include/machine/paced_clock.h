// The clock of a run that a person watches, on every host.
//
// Emulated time moves as on the virtual clock: straight to each deadline,
// so the program's timing, and with it every picture, is exactly the
// recorder's. The host waits only while emulated time is ahead of its wall
// clock (scaled by the speed): on the desktop with the real clock's precise
// waits, in a page with the browser's timers. A window or a terminal then
// shows, picture for picture, what vgacap records, at the true pace.
//
// When the wall clock gets further ahead than kMaxLagNs (the process was
// stopped, the machine stalled, a tab was hidden), the lost time is
// dropped and the run carries on from where it was, rather than racing
// through the backlog. Pausing, changing speed and running free to a
// moment all act on this one clock: each re-anchors emulated time to the
// wall clock where it stands.
#pragma once

#include <cstdint>

#include "machine/clock.h"

namespace platform {

class PacedClock final : public Clock {
 public:
  // A lag up to this is made up by shorter waits; a longer one is dropped.
  static constexpr int64_t kMaxLagNs = 250'000'000;

  // `wall` is the host's clock: read for its time, waited on until the wall
  // time that an emulated deadline maps to.
  explicit PacedClock(Clock& wall);

  int64_t NowNs() override { return now_ns_; }
  void SleepUntil(int64_t deadline_ns, bool precise) override;

  // 2^speed_log2 emulated seconds per wall second.
  void SetSpeed(int speed_log2);
  int speed_log2() const { return speed_log2_; }

  // While free, deadlines are reached at once, with no wait at all.
  void SetFree(bool free);
  bool free() const { return free_; }

  // Emulated time now corresponds to the wall clock now: after a pause,
  // a free run, or anything else that held emulated time still.
  void Reanchor();
  // Emulated `emulated_ns` corresponds to wall `wall_ns`.
  void AnchorAt(int64_t emulated_ns, int64_t wall_ns);

  // Wall time dropped so far after stalls (for tests and measurements).
  int64_t dropped_ns() const { return dropped_ns_; }

 private:
  int64_t WallFor(int64_t emulated_ns) const;

  Clock& wall_;
  int64_t now_ns_ = 0;
  int64_t anchor_emulated_ns_ = 0;
  int64_t anchor_wall_ns_ = 0;
  int speed_log2_ = 0;
  bool free_ = false;
  int64_t dropped_ns_ = 0;
};

}  // namespace platform
