// Bytes typed into the terminal, read back as the player's key actions:
// every key sequence the terminal display knows, and sequences it must skip
// whole, cut by the end of a read at every place; a lone ESC that is the
// Esc key only once nothing has followed it for a while; bursts of keys.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "displays/terminal/terminal_keys.h"
#include "machine/key_map.h"

namespace platform::terminal {
namespace {

using Kind = PlayerCommand::Kind;
constexpr int64_t kSecond = 1'000'000'000;

// An action as text, for comparing and for messages; none for kNone.
std::string Describe(const KeyAction& action) {
  switch (action.kind) {
    case KeyAction::Kind::kNone: return "";
    case KeyAction::Kind::kFullscreen: return "fullscreen";
    case KeyAction::Kind::kScreenshot: return "screenshot";
    case KeyAction::Kind::kHelp: return "help";
    case KeyAction::Kind::kPlayer: break;
  }
  return "player " + std::to_string(int(action.command.kind)) + " " + std::to_string(action.command.amount);
}

std::string Player(Kind kind, int64_t amount = 0) { return Describe({KeyAction::Kind::kPlayer, {kind, amount}}); }

std::vector<std::string> Actions(const std::vector<KeyPress>& keys) {
  std::vector<std::string> actions;
  for (const KeyPress& key : keys)
    if (std::string text = Describe(ActionForKey(key)); !text.empty()) actions.push_back(text);
  return actions;
}

// `bytes` in two reads cut at `cut`, the second soon after the first, then
// nothing for a second.
std::vector<std::string> ReadCut(std::string_view bytes, size_t cut) {
  KeyReader reader;
  std::vector<KeyPress> keys;
  reader.Feed(bytes.substr(0, cut), 0, keys);
  reader.Feed(bytes.substr(cut), KeyReader::kEscapeDelayMs - 1, keys);
  reader.Feed("", 1000, keys);
  return Actions(keys);
}

TEST(TerminalKeys, ReadsEachKeyWholeWhereverAReadEnds) {
  struct Case {
    std::string_view bytes;
    std::vector<std::string> actions;
  };
  const std::string stop = Player(Kind::kStop), pause = Player(Kind::kTogglePause);
  const std::string right = Player(Kind::kSeekBy, 5 * kSecond), left = Player(Kind::kSeekBy, -5 * kSecond);
  const std::string home = Player(Kind::kToStart), end = Player(Kind::kToEnd);
  const Case cases[] = {
      {"q", {stop}},
      {"\033", {stop}},  // Esc, with nothing after it
      {"\021", {stop}},  // Ctrl+Q
      {" ", {pause}},
      {"s", {"screenshot"}},
      {"S", {"screenshot"}},
      {"?", {"help"}},
      {"\033[C", {right}},
      {"\033OC", {right}},
      {"\033[D", {left}},
      {"\033OD", {left}},
      {"\033[1;2C", {Player(Kind::kSeekBy, kSecond)}},  // Shift+Right
      {"\033[1;2D", {Player(Kind::kSeekBy, -kSecond)}},
      {"\033[1;5C", {right}},                           // Ctrl+Right: only Shift changes it
      {"\033[H", {home}},
      {"\033OH", {home}},
      {"\033[1~", {home}},
      {"\033[7~", {home}},
      {"\033[F", {end}},
      {"\033OF", {end}},
      {"\033[4~", {end}},
      {"\033[8~", {end}},
      {"\x7f", {Player(Kind::kNormalSpeed)}},
      {"\x08", {Player(Kind::kNormalSpeed)}},
      {"\033[23~", {"fullscreen"}},  // F11
      {"\033[24~", {"screenshot"}},  // F12
      {"\033\r", {"fullscreen"}},    // Alt+Enter
      {"\r", {}},
      // Skipped whole, letters and all.
      {"\033OS", {}},             // F4
      {"\033[1;5S", {}},          // Ctrl+F4
      {"\033[15~", {}},           // F5
      {"\033[A\033[B", {}},       // Up, Down
      {"\033]11;rgb:0/0/0\a", {}},     // an OSC answer, ended by BEL
      {"\033]11;rgb:0/0/0\033\\", {}},  // ... and by ST
      {"\033Pq#0;2;0;0;0\033\\", {}},   // a DCS string
      {"\033_Gi=31;OK\033\\", {}},      // an APC answer
      {"\033q", {}},                    // Alt+q
      {"\xc3\xa5", {}},                 // a letter in UTF-8
      {"\033\033[C", {stop, right}},    // Esc, then Right
      {"\033OSq\033[Cs", {stop, right, "screenshot"}},
      {"x\033[24~p", {"screenshot", pause}},
  };
  for (const Case& c : cases) {
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      EXPECT_EQ(ReadCut(c.bytes, cut), c.actions) << "bytes of length " << c.bytes.size() << " cut at " << cut;
    }
  }
}

TEST(TerminalKeys, ALoneEscIsEscOnlyOnceNothingFollowsInTime) {
  KeyReader reader;
  std::vector<KeyPress> keys;
  reader.Feed("\033", 100, keys);
  reader.Feed("", 100 + KeyReader::kEscapeDelayMs - 1, keys);
  EXPECT_TRUE(keys.empty()) << "Esc taken before the delay";
  EXPECT_TRUE(reader.holding());
  EXPECT_EQ(reader.deadline_ms(), 100 + KeyReader::kEscapeDelayMs);
  reader.Feed("", 100 + KeyReader::kEscapeDelayMs, keys);
  EXPECT_EQ(Actions(keys), std::vector<std::string>{Player(Kind::kStop)});
  EXPECT_FALSE(reader.holding());
  // A sequence left unfinished that long is dropped, not read as keys.
  keys.clear();
  reader.Feed("\033[1;", 200, keys);
  reader.Feed("", 200 + KeyReader::kEscapeDelayMs, keys);
  reader.Feed("C", 300, keys);
  EXPECT_EQ(Actions(keys), std::vector<std::string>{});
}

TEST(TerminalKeys, BurstsOfSequencesReadInAnyPiecesGiveEveryKeyAndNoOther) {
  // 300 Right arrows and 100 F4 keys, read in pieces of every size from 1
  // to 13 bytes, each piece a millisecond after the last.
  std::string rights, fours;
  for (int i = 0; i < 300; ++i) rights += "\033[C";
  for (int i = 0; i < 100; ++i) fours += "\033OS";
  for (const std::string* burst : {&rights, &fours}) {
    for (size_t piece = 1; piece <= 13; ++piece) {
      KeyReader reader;
      std::vector<KeyPress> keys;
      int64_t now = 0;
      for (size_t at = 0; at < burst->size(); at += piece) reader.Feed(burst->substr(at, piece), ++now, keys);
      reader.Feed("", now + 1000, keys);
      const std::vector<std::string> actions = Actions(keys);
      const std::vector<std::string> expected(burst == &rights ? 300 : 0, Player(Kind::kSeekBy, 5 * kSecond));
      EXPECT_EQ(actions, expected) << (burst == &rights ? "Right" : "F4") << " in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace platform::terminal
