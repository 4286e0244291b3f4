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

#include "machine/interrupt.h"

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

// Every signal whose default action ends the process, but SIGINT and
// SIGTERM, which the machine turns into an orderly end of the run; the
// real-time signals are added at run time (their numbers are not constants).
constexpr int kFatalSignals[] = {SIGHUP,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS, SIGFPE,
                                 SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGSTKFLT, SIGXCPU,
                                 SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,  SIGSYS};
constexpr int kMaxSignal = 65;
constexpr int kLeaveWaitMs = 1000;

// What the emergency exits need, prepared before the screen is taken.
struct Restore {
  std::atomic<int> fd{-1};  // -1 while there is nothing to give back
  std::atomic<bool> given_back{false};  // the screen is the shell's for now
  termios saved{};
  termios quiet{};
  // What leaving sends, in two buffers: the one in use is only replaced by
  // filling the other and then switching, so a handler never sees half.
  struct Bytes {
    char data[256]{};
    size_t size = 0;
  } leave_bytes[2];
  std::atomic<int> leave_in_use{0};
  const Bytes& leave() const { return leave_bytes[leave_in_use.load()]; }
};
Restore g_restore;
// Which signals have our handler, and what was there before.
bool g_fatal_installed[kMaxSignal] = {};
struct sigaction g_previous_fatal[kMaxSignal];
struct sigaction g_previous_winch, g_previous_cont, g_previous_tstp, g_previous_ttou, g_previous_ttin;
// Set by the SIGCONT handler, read by the drawing thread.
std::atomic<int> g_continued{0};

// A stack for the fatal-signal handler, per thread that may overflow its own
// (the program's and the drawing thread's): without one a stack overflow
// cannot run the handler and the terminal would stay taken.
constexpr size_t kSignalStackSize = 64 * 1024;
constexpr int kSignalStacks = 4;
alignas(16) char g_signal_stacks[kSignalStacks][kSignalStackSize];
std::atomic<int> g_signal_stacks_used{0};
std::terminate_handler g_previous_terminate = nullptr;
// Set by the handler on whatever thread, read by the drawing thread.
std::atomic<int> g_resized{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<bool> g_exit_hook_registered{false};

bool InForeground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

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
//
// A run in the background (continued after a stop, under a shell that has
// taken the terminal back) leaves the modes alone: they are the shell's now.
void RestoreTerminal(bool wait_for_terminal) {
  const int saved_errno = errno;
  const int fd = g_restore.fd.exchange(-1);
  if (fd >= 0 && g_restore.given_back.load()) {
    if (InForeground(fd)) ::tcsetattr(fd, TCSANOW, &g_restore.saved);
  } else if (fd >= 0) {
    const Restore::Bytes& leave = g_restore.leave();
    size_t sent = WriteBounded(fd, leave.data, leave.size, kLeaveWaitMs);
    if (sent < leave.size && wait_for_terminal) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        while (sent < leave.size) {
          const ssize_t n = ::write(fd, leave.data + sent, leave.size - sent);
          if (n > 0) sent += size_t(n);
          else if (!(n < 0 && errno == EINTR)) break;
        }
        ::fcntl(fd, F_SETFL, flags);
      }
    }
    if (InForeground(fd)) {
      ::tcsetattr(fd, TCSANOW, &g_restore.saved);
      ::tcflush(fd, TCIFLUSH);
    }
  }
  errno = saved_errno;
}

// Gives the screen to whoever has the terminal now, keeping the rest for
// taking it again. Safe in a signal handler.
void GiveScreenBack() {
  const int saved_errno = errno;
  const int fd = g_restore.fd.load();
  if (fd >= 0 && !g_restore.given_back.exchange(true)) {
    WriteBounded(fd, g_restore.leave().data, g_restore.leave().size, kLeaveWaitMs);
    if (InForeground(fd)) ::tcsetattr(fd, TCSANOW, &g_restore.saved);
  }
  errno = saved_errno;
}

extern "C" void OnFatalSignal(int signal_number) {
  RestoreTerminal(false);
  // Hand the signal on to whatever was there before (the default action,
  // or a sanitizer's report): put it back and raise again; the signal is
  // blocked in here, so it arrives as soon as this handler returns.
  if (signal_number > 0 && signal_number < kMaxSignal)
    ::sigaction(signal_number, &g_previous_fatal[signal_number], nullptr);
  ::raise(signal_number);
}

extern "C" void OnResize(int) { g_resized.store(1); }

extern "C" void OnContinue(int) { g_continued.store(1); }

// The suspend key is off, but SIGTSTP can still be sent: the screen is given
// back before the stop, and taken again after SIGCONT.
extern "C" void OnSuspend(int) {
  GiveScreenBack();
  ::raise(SIGSTOP);
}

void InstallSignalStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;  // one is there
  const int slot = g_signal_stacks_used.fetch_add(1);
  if (slot >= kSignalStacks) return;
  stack_t stack{};
  stack.ss_sp = g_signal_stacks[slot];
  stack.ss_size = kSignalStackSize;
  ::sigaltstack(&stack, nullptr);
}

void Install(int signal_number, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, previous);
}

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
  // Keys come from the same terminal, whatever standard input is.
  for (const char* path : {static_cast<const char*>(::ttyname(STDOUT_FILENO)), "/dev/tty"}) {
    if (!path) continue;
    const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat s {};
    if (::fstat(fd, &s) == 0 && s.st_rdev == out_stat.st_rdev) {
      tty->in_fd_ = fd;
      break;
    }
    ::close(fd);
  }
  return tty;
}

Tty::~Tty() {
  Leave();
  if (own_fd_) ::close(fd_);
  if (in_fd_ >= 0) ::close(in_fd_);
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

  SetExtraLeave(extra_leave);
  g_restore.saved = saved_;

  InstallSignalStack();
  // A signal that is ignored stays ignored (nohup, a parent ignoring
  // SIGPIPE): only those that would end the process get the handler.
  auto install_fatal = [](int signal_number) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    Install(signal_number, OnFatalSignal, SA_ONSTACK, &g_previous_fatal[signal_number]);
    g_fatal_installed[signal_number] = true;
  };
  for (const int signal_number : kFatalSignals) install_fatal(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX && signal_number < kMaxSignal; ++signal_number)
    install_fatal(signal_number);
  Install(SIGWINCH, OnResize, SA_RESTART, &g_previous_winch);
  // Stopped and continued, the run may find itself in the background: it
  // must not be stopped again for touching the terminal (SIGTTOU, SIGTTIN:
  // ignored, it checks it is in the foreground before drawing or reading).
  Install(SIGCONT, OnContinue, SA_RESTART, &g_previous_cont);
  Install(SIGTSTP, OnSuspend, SA_RESTART, &g_previous_tstp);
  Install(SIGTTOU, SIG_IGN, 0, &g_previous_ttou);
  Install(SIGTTIN, SIG_IGN, 0, &g_previous_ttin);
  g_previous_terminate = std::set_terminate(OnTerminate);
  if (!g_exit_hook_registered.exchange(true)) {
    std::atexit(OnExit);
    SetEmergencyRestore(OnExit);  // for a process ended without unwinding
  }
  g_resized.store(0);
  g_continued.store(0);
  g_restore.given_back.store(false);
  termios quiet = saved_;
  quiet.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON);
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  quiet.c_cc[VSUSP] = _POSIX_VDISABLE;
  g_restore.quiet = quiet;
  g_restore.fd.store(fd_);

  ::tcsetattr(fd_, TCSANOW, &quiet);
  Write(kEnterScreen.data(), kEnterScreen.size(), kLeaveWaitMs);
}

bool Tty::InForeground() {
  const pid_t group = ::tcgetpgrp(fd_);
  // A terminal that hung up answers nothing any more.
  if (group < 0 && (errno == EIO || errno == ENXIO || errno == ENOTTY)) gone_.store(true);
  return group == ::getpgrp();
}

void Tty::SetExtraLeave(std::string_view extra_leave) {
  std::string leave;
  leave.append(kCancel).append(extra_leave).append(kLeaveScreen);
  if (leave.size() > sizeof g_restore.leave_bytes[0].data) leave = std::string(kCancel).append(kLeaveScreen);
  const int next = 1 - g_restore.leave_in_use.load();
  std::memcpy(g_restore.leave_bytes[next].data, leave.data(), leave.size());
  g_restore.leave_bytes[next].size = leave.size();
  g_restore.leave_in_use.store(next);
}

bool Tty::FollowJobControl() {
  const bool continued = g_continued.exchange(0) != 0;
  if (!entered_) return false;
  if (!InForeground()) {
    GiveScreenBack();
    return false;
  }
  if (!continued && !g_restore.given_back.load()) return false;
  // In the foreground again, or continued where it was: the screen is taken
  // again (a stop may have let anything draw over it) and drawn whole.
  ::tcsetattr(fd_, TCSANOW, &g_restore.quiet);
  Write(kEnterScreen.data(), kEnterScreen.size(), kLeaveWaitMs);
  g_restore.given_back.store(false);
  return true;
}

void Tty::PrepareThread() { InstallSignalStack(); }

void Tty::Leave() {
  if (!entered_) return;
  entered_ = false;
  RestoreTerminal(true);
  std::set_terminate(g_previous_terminate);
  ::sigaction(SIGWINCH, &g_previous_winch, nullptr);
  ::sigaction(SIGCONT, &g_previous_cont, nullptr);
  ::sigaction(SIGTSTP, &g_previous_tstp, nullptr);
  ::sigaction(SIGTTOU, &g_previous_ttou, nullptr);
  ::sigaction(SIGTTIN, &g_previous_ttin, nullptr);
  for (int signal_number = 1; signal_number < kMaxSignal; ++signal_number) {
    if (!g_fatal_installed[signal_number]) continue;
    ::sigaction(signal_number, &g_previous_fatal[signal_number], nullptr);
    g_fatal_installed[signal_number] = false;
  }
}

size_t Tty::Write(const char* data, size_t size, int timeout_ms) {
  if (own_fd_) {
    errno = 0;
    const size_t done = WriteBounded(fd_, data, size, timeout_ms);
    if (done < size && (errno == EIO || errno == ENXIO)) gone_.store(true);
    return done;
  }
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
    else if (!(n < 0 && errno == EINTR)) {
      if (n < 0 && (errno == EIO || errno == ENXIO)) gone_.store(true);
      break;
    }
  }
  return done;
}

size_t Tty::Read(char* data, size_t size) {
  if (in_fd_ < 0 || !InForeground()) return 0;  // the keys are the shell's
  // With line editing off a read of nothing returns 0 too, so a terminal
  // that hung up is told by poll instead.
  pollfd p{in_fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return 0;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    gone_.store(true);
    return 0;
  }
  const ssize_t n = ::read(in_fd_, data, size);
  if (n > 0) return size_t(n);
  if (n < 0 && errno == EIO && InForeground()) gone_.store(true);
  return 0;
}

void Tty::WaitForInput(int timeout_ms) {
  if (in_fd_ < 0) {
    ::poll(nullptr, 0, timeout_ms);
    return;
  }
  pollfd p{in_fd_, POLLIN, 0};
  ::poll(&p, 1, timeout_ms);
}

bool Tty::TakeResized() { return g_resized.exchange(0) != 0; }

}  // namespace platform::terminal
