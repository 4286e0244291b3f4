// The times of a cut on the command line (--from T, --to T).
//
// T is seconds, with decimals if wanted ("12", "3.25", ".5"), or minutes and
// seconds ("1:02.5", seconds under 60), to the nanosecond at most. It is
// the machine's time since the program started, the time the run's
// pictures are stamped with, so a moment has one time wherever it is
// shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vgacap {

// The time in ns, or nothing when `text` is no such time (a sign, a stray
// character, more than nine decimals, more than 10^9 seconds).
std::optional<int64_t> ParseCutTimeNs(std::string_view text);

// Reads --from and --to as given (either may be missing) into `from_ns` and
// `to_ns`. Returns what is wrong, one line, or "" when both are good and
// `from` is before `to`.
std::string ReadCut(const std::optional<std::string>& from_text, const std::optional<std::string>& to_text,
                    std::optional<int64_t>& from_ns, std::optional<int64_t>& to_ns);

// "3.25 s", "15 s", "0.000001 s": the time to the nanosecond, without
// trailing zeros, for messages.
std::string SecondsText(int64_t ns);

}  // namespace vgacap
