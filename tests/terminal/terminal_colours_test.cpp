// The colours a terminal is sent: as many as it says it has and no more
// (its terminfo description, COLORTERM for 24-bit colour, the 8 of every
// colour terminal for a TERM terminfo does not know), and in a terminal of
// 16 or 8 the display's 16 colours as the terminal's own, other colours as
// the nearest of those to the eye.
#include <gtest/gtest.h>

#include <chafa.h>

#include <string>
#include <vector>

#include "displays/terminal/terminal_caps.h"
#include "displays/terminal/terminal_colours.h"

namespace platform::terminal {
namespace {

TEST(TerminalCaps, SendsNoMoreColoursThanTheTerminalSaysItHas) {
  struct Case {
    std::vector<std::string> env;
    ChafaCanvasMode mode;
  };
  const Case cases[] = {
      {{"TERM=xterm-256color"}, CHAFA_CANVAS_MODE_INDEXED_240},
      {{"TERM=xterm-256color", "COLORTERM=truecolor"}, CHAFA_CANVAS_MODE_TRUECOLOR},
      {{"TERM=xterm-256color", "COLORTERM=24bit"}, CHAFA_CANVAS_MODE_TRUECOLOR},
      {{"TERM=xterm-256color", "COLORTERM=yes"}, CHAFA_CANVAS_MODE_INDEXED_240},
      {{"TERM=xterm-256color", "COLORTERM="}, CHAFA_CANVAS_MODE_INDEXED_240},
      {{"TERM=xterm-256color", "VTE_VERSION=7006"}, CHAFA_CANVAS_MODE_INDEXED_240},
      {{"TERM=xterm"}, CHAFA_CANVAS_MODE_INDEXED_8},
      {{"TERM=linux"}, CHAFA_CANVAS_MODE_INDEXED_8},
      {{"TERM=vt100"}, CHAFA_CANVAS_MODE_FGBG},
      {{"TERM=no-such-terminal"}, CHAFA_CANVAS_MODE_INDEXED_8},
      {{"TERM=no-such-terminal", "COLORTERM=truecolor"}, CHAFA_CANVAS_MODE_TRUECOLOR},
      {{"TERM=../../../../etc/passwd"}, CHAFA_CANVAS_MODE_INDEXED_8},
  };
  for (const Case& c : cases) {
    std::vector<char*> envp;
    for (const std::string& e : c.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    TerminalCaps caps;
    std::string why;
    ASSERT_TRUE(DetectTerminalCaps(envp.data(), caps, why)) << c.env[0] << ": " << why;
    EXPECT_EQ(caps.canvas_mode, c.mode) << c.env[0] << (c.env.size() > 1 ? " " + c.env[1] : "");
  }
}

TEST(TerminalColours, TheDisplays16AreTheTerminalsOwnAndOthersTheNearestToTheEye) {
  struct Case {
    uint32_t rgb;
    int code;
  };
  const Case cases[] = {
      // The display's 16, in the card's order: each is its own.
      {0x000000, 0}, {0x0000aa, 4}, {0x00aa00, 2}, {0x00aaaa, 6},
      {0xaa0000, 1}, {0xaa00aa, 5}, {0xaa5500, 3}, {0xaaaaaa, 7},
      {0x555555, 8}, {0x5555ff, 12}, {0x55ff55, 10}, {0x55ffff, 14},
      {0xff5555, 9}, {0xff55ff, 13}, {0xffff55, 11}, {0xffffff, 15},
      // Near ones.
      {0x50f050, 10}, {0x101010, 0}, {0xf8f8f8, 15},
      // Where the eye and the RGB numbers part: an ochre is brown, not
      // light red; a violet light blue, not magenta.
      {0xc08040, 3}, {0x8000ff, 12},
  };
  for (const Case& c : cases) EXPECT_EQ(StandardColourCode(c.rgb), c.code) << std::hex << c.rgb;
  for (int code = 0; code < 16; ++code) EXPECT_EQ(StandardColourCode(StandardColourRgb(code)), code);
}

}  // namespace
}  // namespace platform::terminal
