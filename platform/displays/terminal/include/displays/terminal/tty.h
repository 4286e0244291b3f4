// The terminal on standard output, taken over for the length of a picture.
//
// Entering switches to the alternate screen, hides the cursor, and turns
// off echo (so stray keys do not scribble over the picture) and the suspend
// key (a stopped program would leave the shell on a blank, cursorless
// screen). Leaving undoes exactly that: the normal screen with its text and
// cursor come back and the saved terminal modes are put back as they were;
// keys typed meanwhile, never seen, are discarded.
//
// Leaving happens on every way out that can be caught: the ordinary close,
// unwinding after Ctrl+C or SIGTERM, std::terminate, exit() with the screen
// still taken, and the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGQUIT, SIGHUP). The signal path only calls write, poll,
// tcsetattr, tcflush, sigaction and raise, all safe in a handler, on data
// prepared before entering; then the signal goes on to what was there before.
//
// Output goes through a descriptor of its own on the terminal device, opened
// non-blocking, so that a slow terminal makes writes come up short instead of
// stalling the program; standard output's own flags are left alone.
//
// SIGWINCH only raises a flag; the display reads it with TakeResized.
#pragma once

#include <termios.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform::terminal {

struct TtySize {
  int cols = 0, rows = 0;
  int width_px = 0, height_px = 0;  // 0 when the terminal does not say
};

class Tty {
 public:
  // Null, with the reason in `why`, when standard output is not a terminal
  // this process may draw on (not a terminal, or one owned by another job).
  static std::unique_ptr<Tty> Open(std::string& why);
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  TtySize Size() const;

  // Takes the screen. `extra_leave` is sent first on leaving (for example
  // to drop images a graphics protocol keeps).
  void Enter(std::string_view extra_leave = {});
  // Gives the screen back; does nothing when not entered. A terminal whose
  // output is stopped (Ctrl+S) is waited for, as for any program's output.
  void Leave();

  // Writes what the terminal takes within `timeout_ms` (0: only what fits
  // now). Returns the number of bytes written; fewer than `size` when the
  // terminal is slow or gone.
  size_t Write(const char* data, size_t size, int timeout_ms);

  // True once after each SIGWINCH.
  static bool TakeResized();

 private:
  Tty() = default;
  int fd_ = -1;
  bool own_fd_ = false;
  bool entered_ = false;
  termios saved_{};
};

}  // namespace platform::terminal
