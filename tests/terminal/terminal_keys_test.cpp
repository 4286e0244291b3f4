// Bytes typed into the terminal, read back as keys: letters, a lone Esc,
// and escape sequences (arrows, function keys, Alt+key) that hold the same
// letters but are other keys.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "displays/terminal/terminal_keys.h"

namespace platform::terminal {
namespace {

TEST(TerminalKeys, ReadsKeysFromWhatTheTerminalSends) {
  using K = TerminalKey;
  struct Case {
    std::string_view bytes;
    std::vector<K> keys;
  };
  const Case cases[] = {
      {"q", {K::kStop}},
      {"Q", {K::kStop}},
      {"\033", {K::kStop}},                  // Esc: ESC alone
      {"p", {K::kPause}},
      {"s", {K::kScreenshot}},
      {"x", {K::kOther}},
      {"\033[A", {K::kOther}},               // Up
      {"\033[1;5P", {K::kOther}},            // Ctrl+F1: parameters, final P
      {"\033[15~", {K::kOther}},             // F5
      {"\033OS", {K::kOther}},               // F4 (ends in S, not a screenshot)
      {"\033q", {K::kOther}},                // Alt+q
      {"\033[Aq", {K::kOther, K::kStop}},    // Up, then q
      {"xp\033", {K::kOther, K::kPause, K::kStop}},
      {"\033[", {K::kOther}},                // a sequence cut short
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseKeys(c.bytes), c.keys) << "bytes of length " << c.bytes.size();
}

}  // namespace
}  // namespace platform::terminal
