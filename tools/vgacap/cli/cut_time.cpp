/*
 * Turns the text of --from and --to into whole nanoseconds, and nanoseconds back into text for
 * messages. ReadCut parses both ends through ParseCutTimeNs and then compares them; a refused time
 * comes back as an empty optional, which ReadCut words into one line. The arithmetic is in
 * integers throughout, so no decimal is ever rounded.
 */
#include "cli/cut_time.h"

#include <charconv>

namespace vgacap {
namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kMaxSeconds = 1'000'000'000;  // keeps every time in ns far from overflow

// Digits only, at least one, none more than `max_digits`.
std::optional<int64_t> Digits(std::string_view text, size_t max_digits) {
  // The length is checked before the conversion: the callers here allow at most 10 digits, which
  // fit int64_t, so the result of from_chars needs no check. Leading zeros count towards the
  // limit.
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// "12", "12.5", ".5", "12." as ns; seconds below `limit`.
std::optional<int64_t> SecondsNs(std::string_view text, int64_t limit) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  int64_t seconds = 0;
  if (!whole.empty()) {
    const auto w = Digits(whole, 10);
    if (!w || *w >= limit) return std::nullopt;
    seconds = *w;
  }
  int64_t ns = 0;
  if (!fraction.empty()) {
    const auto f = Digits(fraction, 9);
    if (!f) return std::nullopt;
    ns = *f;
    // Scales the digits to nine places: "5" is multiplied by ten eight times to 500,000,000, "05"
    // seven times to 50,000,000.
    for (size_t i = fraction.size(); i < 9; ++i) ns *= 10;
  }
  return seconds * kNsPerSecond + ns;
}

}  // namespace

std::optional<int64_t> ParseCutTimeNs(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return SecondsNs(text, kMaxSeconds);
  // Eight digits of minutes come to about 6.0e18 ns at most, which still fits int64_t.
  const auto minutes = Digits(text.substr(0, colon), 8);
  const auto seconds = SecondsNs(text.substr(colon + 1), 60);
  // The seconds of m:ss are written with two digits, as a clock shows them.
  const size_t point = text.find('.', colon);
  // In "1:02.5" the point is at 4 and the colon at 1, so 4 - 1 - 1 = 2 digits; "1:2" and "1:.5"
  // are refused.
  const size_t second_digits = (point == std::string_view::npos ? text.size() : point) - colon - 1;
  if (!minutes || !seconds || second_digits != 2) return std::nullopt;
  return *minutes * 60 * kNsPerSecond + *seconds;
}

std::string ReadCut(const std::optional<std::string>& from_text, const std::optional<std::string>& to_text,
                    std::optional<int64_t>& from_ns, std::optional<int64_t>& to_ns) {
  const auto read = [](const char* option, const std::optional<std::string>& text, std::optional<int64_t>& ns) {
    if (!text) return std::string();
    ns = ParseCutTimeNs(*text);
    if (ns) return std::string();
    if ((*text)[0] == '-') return std::string(option) + " cannot be negative: '" + *text + "'";
    return std::string(option) + " takes seconds (12.5) or minutes and seconds (1:02.5), not '" + *text + "'";
  };
  if (std::string why = read("--from", from_text, from_ns); !why.empty()) return why;
  if (std::string why = read("--to", to_text, to_ns); !why.empty()) return why;
  if (from_ns && to_ns && *from_ns >= *to_ns) {
    return "--from " + SecondsText(*from_ns) + " is not before --to " + SecondsText(*to_ns) +
           ": the cut would hold nothing";
  }
  return "";
}

std::string SecondsText(int64_t ns) {
  std::string text = std::to_string(ns / kNsPerSecond);
  if (const int64_t fraction = ns % kNsPerSecond) {
    std::string digits = std::to_string(fraction);
    // 1000 ns is padded to "000001000" before its trailing zeros go, giving "0.000001 s".
    digits.insert(0, 9 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text + " s";
}

}  // namespace vgacap
