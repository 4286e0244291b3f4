#include "displays/terminal/terminal_caps.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstring>
#include <string_view>

#include "displays/terminal/terminfo.h"
#include "displays/terminal/tty.h"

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

bool LocaleIsUtf8(char** envp) {
  std::string_view name = EnvValue(envp, "LC_ALL");
  if (name.empty()) name = EnvValue(envp, "LC_CTYPE");
  if (name.empty()) name = EnvValue(envp, "LANG");
  if (name.empty()) return false;  // the C locale
  locale_t locale = newlocale(LC_CTYPE_MASK, std::string(name).c_str(), locale_t(nullptr));
  if (!locale) return false;  // not installed: programs fall back to C
  const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  freelocale(locale);
  return utf8;
}

int Rank(ChafaCanvasMode mode) {
  switch (mode) {
    case CHAFA_CANVAS_MODE_TRUECOLOR: return 5;
    case CHAFA_CANVAS_MODE_INDEXED_256:
    case CHAFA_CANVAS_MODE_INDEXED_240: return 4;
    case CHAFA_CANVAS_MODE_INDEXED_16: return 3;
    case CHAFA_CANVAS_MODE_INDEXED_8: return 2;
    default: return 1;
  }
}

// The most a terminal of `colours` colours takes; 24-bit colour only where
// the terminal says so itself (COLORTERM), or its description has as many.
ChafaCanvasMode AllowedFor(int colours, bool says_24_bit) {
  if (says_24_bit || colours >= (1 << 24)) return CHAFA_CANVAS_MODE_TRUECOLOR;
  if (colours >= 256) return CHAFA_CANVAS_MODE_INDEXED_240;
  if (colours >= 16) return CHAFA_CANVAS_MODE_INDEXED_16;
  if (colours >= 8) return CHAFA_CANVAS_MODE_INDEXED_8;
  return CHAFA_CANVAS_MODE_FGBG;
}

ChafaCanvasMode AtMost(ChafaCanvasMode mode, ChafaCanvasMode allowed) {
  return Rank(mode) <= Rank(allowed) ? mode : allowed;
}

int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000;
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
  // terminfo says how many colours; COLORTERM alone tells the 24-bit
  // terminals, which terminfo mostly describes as of 256. A TERM terminfo
  // does not know gets the 8 colours every colour terminal has.
  const std::string_view colorterm = EnvValue(envp, "COLORTERM");
  const bool says_24_bit = colorterm == "truecolor" || colorterm == "24bit";
  TerminfoDescription described;
  if (DescribeTerminal(std::string(term), described)) {
    if (!described.cursor_to_pos) {
      why = "TERM=" + std::string(term) + " cannot move the cursor";
      return false;
    }
    caps.canvas_mode = AtMost(caps.canvas_mode, AllowedFor(described.colours, says_24_bit));
  } else {
    caps.canvas_mode = AtMost(caps.canvas_mode, AllowedFor(8, says_24_bit));
  }
  caps.ascii_only = !LocaleIsUtf8(envp);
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

PixelProtocol QueryPixelProtocol(Tty& tty, PixelProtocol claimed) {
  if (claimed == PixelProtocol::kNone) return claimed;
  // A kitty graphics query (a 1 x 1 image, not kept), then a request for the
  // primary device attributes, which every terminal answers: its answer
  // ends the wait, and a kitty terminal answers the query before it.
  static constexpr std::string_view kQuery = "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\\033[c";
  if (tty.Write(kQuery.data(), kQuery.size(), 1000) < kQuery.size()) return PixelProtocol::kNone;
  std::string answer;
  const int64_t deadline = NowMs() + 1000;
  size_t attributes = std::string::npos;  // where "ESC [ ?" starts
  for (;;) {
    const size_t end = attributes == std::string::npos ? std::string::npos : answer.find('c', attributes);
    if (end != std::string::npos) break;
    const int64_t left = deadline - NowMs();
    if (left <= 0) return PixelProtocol::kNone;
    tty.WaitForInput(int(left));
    char bytes[256];
    answer.append(bytes, tty.Read(bytes, sizeof bytes));
    attributes = answer.find("\033[?");
  }
  if (answer.find("\033_Gi=31;OK") != std::string::npos) return PixelProtocol::kKitty;
  // Device attributes: ESC [ ? 62 ; 4 ; ... c, where 4 is sixel graphics.
  int number = 0;
  for (size_t i = attributes + 3; i < answer.size(); ++i) {
    const char c = answer[i];
    if (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
      continue;
    }
    if (number == 4) return PixelProtocol::kSixel;
    if (c != ';') break;
    number = 0;
  }
  return PixelProtocol::kNone;
}

}  // namespace platform::terminal
