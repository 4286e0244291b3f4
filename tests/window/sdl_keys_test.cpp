// SDL's key events to the player's actions: characters from the text a key
// typed (so shifted signs work on any layout), the rest from key presses,
// and no key acting twice when it comes both ways.
#include <gtest/gtest.h>

#include <optional>

#include "platform/displays/window/sdl_keys.h"

namespace platform {
namespace {

using Kind = PlayerCommand::Kind;
using Own = KeyAction::Kind;

SDL_Keysym Sym(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Keysym key{};
  key.sym = sym;
  key.mod = mod;
  return key;
}

struct Expect {
  Own own;
  Kind command = Kind::kTogglePause;
  int64_t amount = 0;
};

void ExpectAction(const std::optional<KeyPress>& press, const Expect& want) {
  ASSERT_TRUE(press.has_value());
  const KeyAction action = ActionForKey(*press);
  EXPECT_EQ(action.kind, want.own);
  if (want.own == Own::kPlayer) {
    EXPECT_EQ(action.command.kind, want.command);
    EXPECT_EQ(action.command.amount, want.amount);
  }
}

TEST(SdlKeysTest, KeyPressesThatTypeNothing) {
  struct Case {
    const char* what;
    SDL_Keysym key;
    Expect want;
  };
  const Case cases[] = {
      {"Left", Sym(SDLK_LEFT), {Own::kPlayer, Kind::kSeekBy, -5'000'000'000}},
      {"Shift+Right", Sym(SDLK_RIGHT, KMOD_LSHIFT), {Own::kPlayer, Kind::kSeekBy, 1'000'000'000}},
      {"Home", Sym(SDLK_HOME), {Own::kPlayer, Kind::kToStart}},
      {"End", Sym(SDLK_END), {Own::kPlayer, Kind::kToEnd}},
      {"Backspace", Sym(SDLK_BACKSPACE), {Own::kPlayer, Kind::kNormalSpeed}},
      {"Pause", Sym(SDLK_PAUSE), {Own::kPlayer, Kind::kTogglePause}},
      {"Esc", Sym(SDLK_ESCAPE), {Own::kPlayer, Kind::kStop}},
      {"Ctrl+C", Sym(SDLK_c, KMOD_LCTRL), {Own::kPlayer, Kind::kStop}},
      {"Ctrl+Q", Sym(SDLK_q, KMOD_RCTRL), {Own::kPlayer, Kind::kStop}},
      {"Alt+Enter", Sym(SDLK_RETURN, KMOD_LALT), {Own::kFullscreen}},
      {"Alt+keypad Enter", Sym(SDLK_KP_ENTER, KMOD_RALT), {Own::kFullscreen}},
      {"Enter", Sym(SDLK_RETURN), {Own::kNone}},
      {"F11", Sym(SDLK_F11), {Own::kFullscreen}},
      {"F12", Sym(SDLK_F12), {Own::kScreenshot}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectAction(KeyPressOfKeyDown(c.key), c.want);
  }
}

TEST(SdlKeysTest, CharactersComeFromTheirTextOnce) {
  struct Case {
    const char* text;
    Uint16 mod;
    Expect want;
  };
  // '<' and '>' typed with shift, as on most layouts; '5' for 50 %.
  const Case cases[] = {
      {"<", KMOD_LSHIFT, {Own::kPlayer, Kind::kSlower}},
      {">", KMOD_LSHIFT, {Own::kPlayer, Kind::kFaster}},
      {"?", KMOD_LSHIFT, {Own::kHelp}},
      {" ", KMOD_NONE, {Own::kPlayer, Kind::kTogglePause}},
      {"5", KMOD_NONE, {Own::kPlayer, Kind::kSeekToPercent, 50}},
      {"S", KMOD_LSHIFT, {Own::kScreenshot}},
      {"\xc3\xa9", KMOD_NONE, {Own::kNone}},  // é: typed, not one of ours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectAction(KeyPressOfText(c.text, c.mod), c.want);
  }
  // The key presses of typed characters give nothing (their text acts)...
  EXPECT_FALSE(KeyPressOfKeyDown(Sym(SDLK_COMMA, KMOD_LSHIFT)).has_value());
  EXPECT_FALSE(KeyPressOfKeyDown(Sym(SDLK_s)).has_value());
  EXPECT_FALSE(KeyPressOfKeyDown(Sym(SDLK_SPACE)).has_value());
  // ...and with Ctrl or Alt held the text gives nothing (the press acts).
  EXPECT_FALSE(KeyPressOfText("q", KMOD_LCTRL).has_value());
  EXPECT_FALSE(KeyPressOfText("s", KMOD_LALT).has_value());
  // Broken or control text is no key.
  EXPECT_FALSE(KeyPressOfText("\xc3", KMOD_NONE).has_value());
  EXPECT_FALSE(KeyPressOfText("\x1b", KMOD_NONE).has_value());
}

}  // namespace
}  // namespace platform
