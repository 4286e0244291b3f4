#include "displays/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace platform::terminal {
namespace {

// Alternate screen (saving the cursor), cursor hidden, plain attributes,
// cleared.
constexpr std::string_view kEnterScreen = "\033[?1049h\033[?25l\033[0m\033[H\033[2J";
// CAN first: it ends any escape sequence or image that an interrupted update
// left half sent, so that the rest is read as meant. Then plain attributes,
// the cursor, and the normal screen with the cursor where it was.
constexpr std::string_view kCancel = "\030";
constexpr std::string_view kLeaveScreen = "\033[0m\033[?25h\033[?1049l";

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGHUP};
constexpr int kLeaveWaitMs = 1000;

// What the emergency exits need, prepared before the screen is taken.
struct Restore {
  std::atomic<int> fd{-1};  // -1 while there is nothing to give back
  termios saved{};
  char leave[256]{};
  size_t leave_size = 0;
};
Restore g_restore;
struct sigaction g_previous_fatal[std::size(kFatalSignals)];
struct sigaction g_previous_winch;
std::terminate_handler g_previous_terminate = nullptr;
// Set by the handler on whatever thread, read by the drawing thread.
std::atomic<int> g_resized{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<bool> g_exit_hook_registered{false};

int64_t MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000;
}

// Safe in a signal handler.
size_t WriteBounded(int fd, const char* data, size_t size, int timeout_ms) {
  const int64_t deadline = MonotonicMs() + timeout_ms;
  size_t done = 0;
  while (done < size) {
    const size_t chunk = size - done < 65536 ? size - done : 65536;
    const ssize_t n = ::write(fd, data + done, chunk);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int64_t left = deadline - MonotonicMs();
      if (left <= 0) break;
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, int(left));
      continue;
    }
    break;  // the terminal is gone
  }
  return done;
}

// Gives the terminal back, once, from wherever. Safe in a signal handler.
// Where the terminal does not take the last bytes within a second (its
// output stopped with Ctrl+S, say) an ordinary close waits for it as any
// program writing to it would, so the screen is right once output resumes;
// an emergency exit gives up instead.
void RestoreTerminal(bool wait_for_terminal) {
  const int saved_errno = errno;
  const int fd = g_restore.fd.exchange(-1);
  if (fd >= 0) {
    size_t sent = WriteBounded(fd, g_restore.leave, g_restore.leave_size, kLeaveWaitMs);
    if (sent < g_restore.leave_size && wait_for_terminal) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        while (sent < g_restore.leave_size) {
          const ssize_t n = ::write(fd, g_restore.leave + sent, g_restore.leave_size - sent);
          if (n > 0) sent += size_t(n);
          else if (!(n < 0 && errno == EINTR)) break;
        }
        ::fcntl(fd, F_SETFL, flags);
      }
    }
    ::tcsetattr(fd, TCSANOW, &g_restore.saved);
    ::tcflush(fd, TCIFLUSH);
  }
  errno = saved_errno;
}

extern "C" void OnFatalSignal(int signal_number) {
  RestoreTerminal(false);
  // Hand the signal on to whatever was there before (the default action,
  // or a sanitizer's report): put it back and raise again; the signal is
  // blocked in here, so it arrives as soon as this handler returns.
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (kFatalSignals[i] == signal_number) ::sigaction(signal_number, &g_previous_fatal[i], nullptr);
  ::raise(signal_number);
}

extern "C" void OnResize(int) { g_resized.store(1); }

void OnTerminate() {
  RestoreTerminal(false);
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

void OnExit() { RestoreTerminal(false); }

}  // namespace

std::unique_ptr<Tty> Tty::Open(std::string& why) {
  if (!::isatty(STDOUT_FILENO)) {
    why = "standard output is not a terminal";
    return nullptr;
  }
  if (::tcgetpgrp(STDOUT_FILENO) != ::getpgrp()) {
    why = "the terminal belongs to another job (the program runs in the background)";
    return nullptr;
  }
  std::unique_ptr<Tty> tty(new Tty);
  if (::tcgetattr(STDOUT_FILENO, &tty->saved_) != 0) {
    why = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  // A descriptor of our own, so O_NONBLOCK does not leak into standard
  // output, which the shell shares. It must be the very same device.
  struct stat out_stat {};
  ::fstat(STDOUT_FILENO, &out_stat);
  for (const char* path : {static_cast<const char*>(::ttyname(STDOUT_FILENO)), "/dev/tty"}) {
    if (!path) continue;
    const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat s {};
    if (::fstat(fd, &s) == 0 && s.st_rdev == out_stat.st_rdev) {
      tty->fd_ = fd;
      tty->own_fd_ = true;
      break;
    }
    ::close(fd);
  }
  // Failing that, standard output itself, written in small pieces only when
  // the terminal says it has room.
  if (tty->fd_ < 0) tty->fd_ = STDOUT_FILENO;
  return tty;
}

Tty::~Tty() {
  Leave();
  if (own_fd_) ::close(fd_);
}

TtySize Tty::Size() const {
  TtySize size;
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0) {
    size.cols = ws.ws_col;
    size.rows = ws.ws_row;
    size.width_px = ws.ws_xpixel;
    size.height_px = ws.ws_ypixel;
  }
  return size;
}

void Tty::Enter(std::string_view extra_leave) {
  if (entered_) return;
  entered_ = true;

  std::string leave;
  leave.append(kCancel).append(extra_leave).append(kLeaveScreen);
  if (leave.size() > sizeof g_restore.leave) leave = std::string(kCancel).append(kLeaveScreen);
  std::memcpy(g_restore.leave, leave.data(), leave.size());
  g_restore.leave_size = leave.size();
  g_restore.saved = saved_;

  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = 0;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &fatal, &g_previous_fatal[i]);
  struct sigaction winch {};
  winch.sa_handler = OnResize;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &winch, &g_previous_winch);
  g_previous_terminate = std::set_terminate(OnTerminate);
  if (!g_exit_hook_registered.exchange(true)) std::atexit(OnExit);
  g_resized.store(0);
  g_restore.fd.store(fd_);

  termios quiet = saved_;
  quiet.c_lflag &= ~tcflag_t(ECHO | ECHONL);
  quiet.c_cc[VSUSP] = _POSIX_VDISABLE;
  ::tcsetattr(fd_, TCSANOW, &quiet);
  Write(kEnterScreen.data(), kEnterScreen.size(), kLeaveWaitMs);
}

void Tty::Leave() {
  if (!entered_) return;
  entered_ = false;
  RestoreTerminal(true);
  std::set_terminate(g_previous_terminate);
  ::sigaction(SIGWINCH, &g_previous_winch, nullptr);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &g_previous_fatal[i], nullptr);
}

size_t Tty::Write(const char* data, size_t size, int timeout_ms) {
  if (own_fd_) return WriteBounded(fd_, data, size, timeout_ms);
  // Standard output blocks: write only as much as the terminal has room
  // for at a time, after it says so.
  const int64_t deadline = MonotonicMs() + timeout_ms;
  size_t done = 0;
  while (done < size) {
    pollfd p{fd_, POLLOUT, 0};
    const int64_t left = deadline - MonotonicMs();
    if (::poll(&p, 1, int(left > 0 ? left : 0)) <= 0) break;
    const ssize_t n = ::write(fd_, data + done, size - done < 1024 ? size - done : 1024);
    if (n > 0) done += size_t(n);
    else if (!(n < 0 && errno == EINTR)) break;
  }
  return done;
}

bool Tty::TakeResized() { return g_resized.exchange(0) != 0; }

}  // namespace platform::terminal
