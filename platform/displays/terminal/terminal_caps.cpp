#include "displays/terminal/terminal_caps.h"

#include <string_view>

namespace platform::terminal {
namespace {

std::string_view EnvValue(char** envp, std::string_view name) {
  for (char** e = envp; e && *e; ++e) {
    const std::string_view entry(*e);
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=')
      return entry.substr(name.size() + 1);
  }
  return {};
}

bool InsideMultiplexer(char** envp) {
  const std::string_view term = EnvValue(envp, "TERM");
  return !EnvValue(envp, "TMUX").empty() || !EnvValue(envp, "STY").empty() || term.starts_with("screen") ||
         term.starts_with("tmux");
}

}  // namespace

bool DetectTerminalCaps(char** envp, TerminalCaps& caps, std::string& why) {
  const std::string_view term = EnvValue(envp, "TERM");
  if (term.empty()) {
    why = "TERM is not set";
    return false;
  }
  if (term == "dumb") {
    why = "TERM=dumb cannot place text on the screen";
    return false;
  }
  ChafaPtr<ChafaTermInfo> owned(chafa_term_db_detect(chafa_term_db_get_default(), envp));
  ChafaTermInfo* info = owned.get();
  if (!info) {
    why = "the terminal database knows nothing of TERM=" + std::string(term);
    return false;
  }
  if (!chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_CURSOR_TO_POS)) {
    why = "TERM=" + std::string(term) + " cannot move the cursor";
    return false;
  }
  // The 240-colour cube and greys leave out the 16 colours that themes
  // redefine, so the picture's colours come out the same in any theme.
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
    caps.canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
    caps.canvas_mode = CHAFA_CANVAS_MODE_INDEXED_240;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
    caps.canvas_mode = CHAFA_CANVAS_MODE_INDEXED_16;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_8))
    caps.canvas_mode = CHAFA_CANVAS_MODE_INDEXED_8;
  else
    caps.canvas_mode = CHAFA_CANVAS_MODE_FGBG;
  caps.pixels = PixelProtocol::kNone;
  if (!InsideMultiplexer(envp)) {
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
      caps.pixels = PixelProtocol::kKitty;
    else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
      caps.pixels = PixelProtocol::kSixel;
  }
  caps.info = std::move(owned);
  return true;
}

}  // namespace platform::terminal
