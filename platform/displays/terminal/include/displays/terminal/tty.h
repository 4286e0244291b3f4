// The terminal on standard output, taken over for the length of a picture.
//
// Entering switches to the alternate screen, hides the cursor, and turns
// off echo (so stray keys do not scribble over the picture), line editing
// (so that each key can be read as it is typed) and the suspend key (a
// stopped program would leave the shell on a blank, cursorless screen).
// Ctrl+C stays a signal. Leaving undoes exactly that: the normal screen with its text and
// cursor come back and the saved terminal modes are put back as they were;
// keys typed meanwhile, never seen, are discarded.
//
// Leaving happens on every way out that can be caught: the ordinary close,
// unwinding after Ctrl+C or SIGTERM, std::terminate, exit() with the screen
// still taken, and every signal whose default is to end the process (but
// those already ignored), a stack overflow included: the handler runs on a
// stack of its own. The signal path only calls write, poll, tcgetpgrp,
// tcsetattr, tcflush, sigaction and raise, all safe in a handler, on data
// prepared before entering; then the signal goes on to what was there before.
//
// A stopped run continued in the background (the shell took the terminal
// back) is not stopped again for touching the terminal: it gives the screen
// back, draws nothing and reads no keys until it is in the foreground again.
//
// Output goes through a descriptor of its own on the terminal device, opened
// non-blocking, so that a slow terminal makes writes come up short instead of
// stalling the program; standard output's own flags are left alone.
//
// SIGWINCH only raises a flag; the display reads it with TakeResized.
#pragma once

#include <termios.h>

#include <atomic>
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

  // Reads what has been typed, without waiting: up to `size` bytes, 0 when
  // there is nothing.
  size_t Read(char* data, size_t size);
  // Waits up to `timeout_ms` for something to read (or the terminal to go);
  // returns early on a signal.
  void WaitForInput(int timeout_ms);

  // Follows the job's stops and continues: in the background the screen is
  // given back (the shell has the terminal) and nothing may be drawn; back
  // in the foreground, or continued after a stop, the screen is taken again.
  // Returns true when the picture must be drawn again whole.
  bool FollowJobControl();
  // Whether this process may draw on the terminal now (false, too, once
  // the terminal is gone).
  bool InForeground();

  // What is sent first on leaving, in place of Enter's `extra_leave`.
  void SetExtraLeave(std::string_view extra_leave);

  // Gives the calling thread a stack for the fatal-signal handler, so that
  // the terminal is given back even when the thread overflows its stack.
  static void PrepareThread();

  // True once reading or writing has found the terminal gone (hung up).
  bool gone() const { return gone_.load(); }

  // True once after each SIGWINCH.
  static bool TakeResized();

 private:
  Tty() = default;
  int fd_ = -1;
  bool own_fd_ = false;
  int in_fd_ = -1;  // the same terminal, for reading keys
  std::atomic<bool> gone_{false};
  bool entered_ = false;
  termios saved_{};
};

}  // namespace platform::terminal
