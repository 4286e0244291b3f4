/*
 * Turns one key press into one action: a command for the player, or something the screen does
 * itself. Named keys are settled first, and only characters go on to the second half, where Ctrl
 * is tested before Alt and both before the plain keys. Keys without a binding give a default
 * KeyAction. The help rows are separate text, so a changed binding needs its row changed too.
 */
#include "machine/key_map.h"

#include <array>

namespace platform {
namespace {


KeyAction ForPlayer(PlayerCommand::Kind kind, int64_t amount = 0) {
  return {KeyAction::Kind::kPlayer, {kind, amount}};
}

KeyAction Own(KeyAction::Kind kind) { return {kind, {}}; }

// Folds ASCII letters only, so Q and q act alike with Shift or Caps Lock; other characters pass
// unchanged.
char32_t Lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

}  // namespace

KeyAction ActionForKey(const KeyPress& key) {
  using Key = KeyPress::Key;
  using Kind = PlayerCommand::Kind;
  switch (key.key) {
    case Key::kLeft:
      // Shift makes the step finer: -1 * kSecondNs is one second back instead of five.
      return ForPlayer(Kind::kSeekBy, (key.shift ? -1 : -5) * kSecondNs);
    case Key::kRight:
      return ForPlayer(Kind::kSeekBy, (key.shift ? 1 : 5) * kSecondNs);
    case Key::kHome:
      return ForPlayer(Kind::kToStart);
    case Key::kEnd:
      return ForPlayer(Kind::kToEnd);
    case Key::kBackspace:
      return ForPlayer(Kind::kNormalSpeed);
    case Key::kEscape:
      return ForPlayer(Kind::kStop);
    case Key::kPause:
      return ForPlayer(Kind::kTogglePause);
    case Key::kEnter:
      return key.alt ? Own(KeyAction::Kind::kFullscreen) : KeyAction{};
    case Key::kF11:
      return Own(KeyAction::Kind::kFullscreen);
    case Key::kF12:
      return Own(KeyAction::Kind::kScreenshot);
    case Key::kCharacter:
      break;
    case Key::kOther:
      return {};
  }
  const char32_t c = Lower(key.character);
  // Returns for every Ctrl combination, so Ctrl+S does not fall through to the screenshot key.
  if (key.ctrl) return c == U'c' || c == U'q' ? ForPlayer(Kind::kStop) : KeyAction{};
  if (key.alt) return {};
  // The digit 7 gives 7 * 10 = 70 percent; 9 stops at 90, and the End key reaches the last
  // picture.
  if (c >= U'0' && c <= U'9') return ForPlayer(Kind::kSeekToPercent, int64_t(c - U'0') * 10);
  switch (c) {
    case U' ': case U'k': case U'p': return ForPlayer(Kind::kTogglePause);
    case U',': return ForPlayer(Kind::kStepBack);
    case U'.': return ForPlayer(Kind::kStepForward);
    case U'j': return ForPlayer(Kind::kSeekBy, -10 * kSecondNs);
    case U'l': return ForPlayer(Kind::kSeekBy, 10 * kSecondNs);
    case U'[': case U'<': return ForPlayer(Kind::kSlower);
    case U']': case U'>': return ForPlayer(Kind::kFaster);
    case U'r': return ForPlayer(Kind::kToggleLoop);
    case U'q': return ForPlayer(Kind::kStop);
    case U'f': return Own(KeyAction::Kind::kFullscreen);
    case U's': return Own(KeyAction::Kind::kScreenshot);
    case U'?': case U'h': return Own(KeyAction::Kind::kHelp);
    default: return {};
  }
}

// The rows are static, so the returned span stays valid after the call. The array size must follow
// the row count: too small fails to compile, too large leaves empty rows at the end.
std::span<const KeyHelpRow> KeyHelp() {
  // clang-format off
  static constexpr std::array<KeyHelpRow, 14> kRows = {{
      {"Space k p Pause",      "pause / resume"},
      {", .",                  "one picture back / forward"},
      {"Left Right",           "5 s back / forward"},
      {"j l",                  "10 s back / forward"},
      {"Shift+Left Shift+Right", "1 s back / forward"},
      {"Home End",             "the start / the last picture"},
      {"[ < / ] >",            "slower / faster"},
      {"Backspace",            "normal speed"},
      {"r",                    "loop on / off"},
      {"0-9",                  "0 % to 90 % of the run"},
      {"f F11 Alt+Enter",      "fullscreen"},
      {"F12 s",                "screenshot"},
      {"? h",                  "these keys"},
      {"Esc q Ctrl+C Ctrl+Q",  "end the run"},
  }};
  // clang-format on
  return kRows;
}

}  // namespace platform
