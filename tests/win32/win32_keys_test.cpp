// The window's keys on Windows, from the messages Windows sends to what the
// one key map makes of them: each key acts once, whichever of its two
// messages (WM_KEYDOWN, WM_CHAR) carries it.
#include "displays/win32/win32_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

namespace {

using platform::KeyAction;
using platform::KeyModifiers;
using platform::PlayerCommand;

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{true, false, false};
constexpr KeyModifiers kCtrl{false, true, false};
constexpr KeyModifiers kAlt{false, false, true};

// What one message does: nothing, or the action of its key.
struct Does {
  KeyAction::Kind kind = KeyAction::Kind::kNone;
  PlayerCommand::Kind command = PlayerCommand::Kind::kTogglePause;
  int64_t amount = 0;
};

Does Of(const std::optional<platform::KeyPress>& key) {
  if (!key) return {};
  const KeyAction action = platform::ActionForKey(*key);
  return {action.kind, action.command.kind, action.command.amount};
}

constexpr Does Player(PlayerCommand::Kind command, int64_t amount = 0) {
  return {KeyAction::Kind::kPlayer, command, amount};
}
constexpr Does Own(KeyAction::Kind kind) { return {kind, PlayerCommand::Kind::kTogglePause, 0}; }

void ExpectDoes(const Does& got, const Does& want) {
  EXPECT_EQ(int(got.kind), int(want.kind));
  if (want.kind == KeyAction::Kind::kPlayer) {
    EXPECT_EQ(int(got.command), int(want.command));
    EXPECT_EQ(got.amount, want.amount);
  }
}

TEST(Win32Keys, EachKeyActsOnceThroughTheKeyMap) {
  using Kind = PlayerCommand::Kind;
  struct Case {
    const char* what;
    uint32_t virtual_key;  // the WM_KEYDOWN
    char32_t character;    // the WM_CHAR that TranslateMessage makes of it; 0: none
    KeyModifiers modifiers;
    Does does;
  };
  const Case cases[] = {
      {"Esc", VK_ESCAPE, 0x1B, kNone, Player(Kind::kStop)},
      {"Ctrl+C", 'C', 0x03, kCtrl, Player(Kind::kStop)},
      {"Ctrl+Q", 'Q', 0x11, kCtrl, Player(Kind::kStop)},
      {"Ctrl+H is no Backspace", 'H', 0x08, kCtrl, {}},
      {"Backspace", VK_BACK, 0x08, kNone, Player(Kind::kNormalSpeed)},
      {"Enter", VK_RETURN, 0x0D, kNone, {}},
      {"Alt+Enter", VK_RETURN, 0, kAlt, Own(KeyAction::Kind::kFullscreen)},
      {"F11", VK_F11, 0, kNone, Own(KeyAction::Kind::kFullscreen)},
      {"F12", VK_F12, 0, kNone, Own(KeyAction::Kind::kScreenshot)},
      {"Pause", VK_PAUSE, 0, kNone, Player(Kind::kTogglePause)},
      {"Shift+Left", VK_LEFT, 0, kShift, Player(Kind::kSeekBy, -1'000'000'000)},
      {"Right", VK_RIGHT, 0, kNone, Player(Kind::kSeekBy, 5'000'000'000)},
      {"End", VK_END, 0, kNone, Player(Kind::kToEnd)},
      {"Space", VK_SPACE, U' ', kNone, Player(Kind::kTogglePause)},
      {"Shift+F", 'F', U'F', kShift, Own(KeyAction::Kind::kFullscreen)},
      {"?, wherever the layout has it", VK_OEM_2, U'?', kShift, Own(KeyAction::Kind::kHelp)},
      {"7", '7', U'7', kNone, Player(Kind::kSeekToPercent, 70)},
      {"]", VK_OEM_6, U']', kNone, Player(Kind::kFaster)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Does by_key = Of(platform::KeyFromVirtualKey(c.virtual_key, c.modifiers));
    const Does by_character =
        c.character ? Of(platform::KeyFromCharacter(c.character, c.modifiers)) : Does{};
    // One of the two messages acts, never both.
    EXPECT_FALSE(by_key.kind != KeyAction::Kind::kNone && by_character.kind != KeyAction::Kind::kNone);
    ExpectDoes(by_key.kind != KeyAction::Kind::kNone ? by_key : by_character, c.does);
  }
}

TEST(Win32Keys, CharactersBeyondTheBasicPlaneAreJoinedFromTheirTwoHalves) {
  platform::Utf16Joiner joiner;
  EXPECT_EQ(joiner.Add(u'k'), std::optional<char32_t>(U'k'));
  EXPECT_EQ(joiner.Add(char16_t(0xD83D)), std::nullopt);
  EXPECT_EQ(joiner.Add(char16_t(0xDE00)), std::optional<char32_t>(U'\U0001F600'));
  // A low half alone, and a high half followed by a whole character.
  EXPECT_EQ(joiner.Add(char16_t(0xDC00)), std::nullopt);
  EXPECT_EQ(joiner.Add(char16_t(0xD83D)), std::nullopt);
  EXPECT_EQ(joiner.Add(u'p'), std::optional<char32_t>(U'p'));
}

}  // namespace
