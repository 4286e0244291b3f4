// The player: what a person watching a run can ask of it, and the state of
// those asks that outlives each run.
//
// A run is a pure function of time on the machine's clock, and a whole run
// costs milliseconds of CPU, so any moment can be reached exactly: forwards
// by running free (no waits, nothing presented) up to it, backwards by
// starting the program again and running free up to it. The picture shown
// after a seek or a step is then the one the recorder gets at that moment.
//
// Position is emulated time since the program started (wavemesh's text-mode
// pause included): the same number in the window, the terminal, the page
// and vgacap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PlayerCommand {
  enum class Kind {
    kTogglePause,
    kPause,
    kResume,
    kStepBack,       // one picture back, pausing
    kStepForward,    // one picture forward, pausing
    kSeekBy,         // `amount` ns, signed
    kSeekTo,         // `amount` ns from the program's start
    kSeekToPercent,  // `amount` percent of the run (0-100)
    kToStart,
    kToEnd,          // the last picture
    kSlower,
    kFaster,
    kNormalSpeed,
    kToggleLoop,
    kStop,           // ends the run as Ctrl+C does (status 130)
  };
  Kind kind = Kind::kTogglePause;
  int64_t amount = 0;
};

// What a free run of the whole program found out (SurveyProgram): the
// length of the run and where its pictures are.
struct RunFacts {
  int64_t end_ns = 0;             // when the program ended
  int64_t first_picture_ns = -1;  // the retrace that showed the first picture; -1 when none
  int64_t last_picture_ns = -1;   // the retrace that showed the last picture
  int width = 0, height = 0;      // the first graphics mode's picture; 0 when none
};

// Positions and seeks are in nanoseconds of the machine's time.
inline constexpr int64_t kSecondNs = 1'000'000'000;

// Speeds are 2^speed_log2: 1/8 x to 8 x by halves and doubles.
inline constexpr int kSlowestSpeedLog2 = -3;
inline constexpr int kFastestSpeedLog2 = 3;

// What the on-screen display shows.
struct PlayerStatus {
  int64_t position_ns = 0;
  int64_t length_ns = 0;  // RunFacts::end_ns
  bool paused = false;
  bool loop = false;
  int speed_log2 = 0;
  bool seeking = false;  // running free to a moment: nothing to show yet
};

// The player's state across runs. The host makes one per screen; each run
// (a restart after a backward seek, a loop) gets it anew.
struct Player {
  RunFacts facts;
  bool paused = false;
  bool loop = false;
  int speed_log2 = 0;
  // Where the next run starts showing: it runs free up to here first. 0
  // plays from the start.
  int64_t start_at_ns = 0;

  // The moment a seek command asks for, from `now_ns`, clamped to the run:
  // never before 0, never after the last picture.
  int64_t TargetOf(const PlayerCommand& command, int64_t now_ns) const;
  PlayerStatus Status(int64_t now_ns, bool seeking) const;
};

// "3.25 s": a position or length for people, to the hundredth of a second.
std::string FormatSeconds(int64_t ns);

// "1/8 x", "1/2 x", "1 x", "2 x", "8 x" (with `times` for the x).
std::string FormatSpeed(int speed_log2, const char* times = "x");

// The speed a person writes as the display shows it, without the sign:
// "1/8", "1/4", "1/2", "1", "2", "4" or "8". False for anything else.
bool SpeedFromText(std::string_view text, int& speed_log2);

// The on-screen display's line: "3.25 s / 7.30 s", then "paused", the
// speed when it is not 1 x, and "loop" when on. `unicode` uses the signs
// people know from players (a pause sign, the multiplication sign);
// without it the line is ASCII.
std::string StatusLine(const PlayerStatus& status, bool unicode);

}  // namespace platform
