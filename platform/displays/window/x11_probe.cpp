#include "displays/window/x11_probe.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "machine/interrupt.h"

namespace platform {
namespace {

int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000;
}

}  // namespace

X11Probe ProbeX11Server(int timeout_ms) {
  // The child holds the write end of a pipe; its exit closes it, which the
  // parent sees as a hang-up.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return X11Probe::kAnswered;  // cannot ask: let SDL try
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return X11Probe::kAnswered;
  }
  if (child == 0) {
    ::close(ends[0]);
    ::Display* display = XOpenDisplay(nullptr);
    ::_exit(display ? 0 : 1);
  }
  ::close(ends[1]);
  X11Probe result = X11Probe::kSilent;
  const int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    if (PendingSignal()) {
      result = X11Probe::kInterrupted;
      break;
    }
    const int64_t left = deadline - NowMs();
    if (left <= 0) break;
    pollfd p{ends[0], POLLIN, 0};
    if (::poll(&p, 1, int(left)) > 0) {
      result = X11Probe::kAnswered;
      break;
    }
  }
  ::close(ends[0]);
  if (result != X11Probe::kAnswered) ::kill(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace platform
