#include "machine/player.h"

#include <algorithm>
#include <cstdio>

#include "machine/refresh.h"

namespace platform {
namespace {


}  // namespace

int64_t Player::TargetOf(const PlayerCommand& command, int64_t now_ns) const {
  using Kind = PlayerCommand::Kind;
  const int64_t last = std::max<int64_t>(facts.last_picture_ns, 0);
  // The picture on screen is the newest retrace at or before now; a step
  // goes to the retrace before or after it.
  const int64_t next_retrace = RetraceAfter(now_ns);
  int64_t target = now_ns;
  bool forward = false;
  switch (command.kind) {
    case Kind::kStepBack:
      // Not before the first picture once there is one (from inside
      // wavemesh's opening pause it goes back by a refresh).
      target = RetraceStartNs(std::max<int64_t>(next_retrace - 2, 0));
      if (facts.first_picture_ns >= 0 && now_ns >= facts.first_picture_ns)
        target = std::max(target, facts.first_picture_ns);
      break;
    case Kind::kStepForward:
      target = RetraceStartNs(next_retrace);
      forward = true;
      break;
    case Kind::kSeekBy:
      target = now_ns + command.amount;
      forward = command.amount > 0;
      break;
    case Kind::kSeekTo:
      target = command.amount;
      break;
    case Kind::kSeekToPercent:
      target = facts.end_ns / 100 * std::clamp<int64_t>(command.amount, 0, 100);
      break;
    case Kind::kToStart:
      target = 0;
      break;
    case Kind::kToEnd:
      target = last;
      break;
    default:
      return now_ns;
  }
  target = std::clamp<int64_t>(target, 0, last);
  // A step or seek forward never goes back, even past the last picture.
  if (forward) target = std::max(target, now_ns);
  return target;
}

PlayerStatus Player::Status(int64_t now_ns, bool seeking) const {
  return {now_ns, facts.end_ns, paused, loop, speed_log2, seeking};
}

std::string FormatSeconds(int64_t ns) {
  // Rounded down to the hundredth, so that the end of a run reads as its
  // length and a position never reads ahead of the picture.
  const int64_t hundredths = std::max<int64_t>(ns, 0) / (kSecondNs / 100);
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld s", static_cast<long long>(hundredths / 100),
                static_cast<long long>(hundredths % 100));
  return text;
}

namespace {

// "1/8", "1", "8": a speed as people write it, without the sign.
std::string SpeedText(int speed_log2) {
  if (speed_log2 >= 0) return std::to_string(1 << std::min(speed_log2, 30));
  return "1/" + std::to_string(1 << std::min(-speed_log2, 30));
}

}  // namespace

std::string FormatSpeed(int speed_log2, const char* times) { return SpeedText(speed_log2) + " " + times; }

bool SpeedFromText(std::string_view text, int& speed_log2) {
  for (int log2 = kSlowestSpeedLog2; log2 <= kFastestSpeedLog2; ++log2) {
    if (text == SpeedText(log2)) {
      speed_log2 = log2;
      return true;
    }
  }
  return false;
}

std::string StatusLine(const PlayerStatus& status, bool unicode) {
  std::string line = FormatSeconds(status.position_ns) + " / " + FormatSeconds(status.length_ns);
  if (status.paused) line += unicode ? "  \u275a\u275a paused" : "  || paused";
  if (status.speed_log2 != 0) line += "  " + FormatSpeed(status.speed_log2, unicode ? "\u00d7" : "x");
  if (status.loop) line += "  loop";
  return line;
}

}  // namespace platform
