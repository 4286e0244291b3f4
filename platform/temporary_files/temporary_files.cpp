#include "temporary_files/temporary_files.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace platform {
namespace {

struct Node {
  std::atomic<bool> live{false};
  Node* next = nullptr;  // set once, before the node is reachable
  size_t capacity = 0;
  std::unique_ptr<char[]> path;
};

std::atomic<Node*> g_head{nullptr};

// Set by the handler before it removes the listed files: a file another
// thread lists after that, while the process is on its way out, is removed
// by that thread at once. (The handler reads the list after setting this,
// and a new file is listed before this is read, so one of the two removes
// it.)
std::atomic<bool> g_ending{false};

// Blocks every signal for the life of the object.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// Called with signals blocked. A node that is not live is reused when its
// path fits, so the chain is only as long as the most files listed at once.
void List(const std::string& path) {
  Node* node = nullptr;
  for (Node* n = g_head.load(); n; n = n->next)
    if (!n->live.load() && n->capacity > path.size()) {
      node = n;
      break;
    }
  if (!node) {
    auto fresh = std::make_unique<Node>();
    fresh->capacity = std::max<size_t>(path.size() + 1, 128);
    fresh->path = std::make_unique<char[]>(fresh->capacity);
    fresh->next = g_head.load();
    node = fresh.release();  // lives as long as the process
    g_head.store(node);
  }
  std::memcpy(node->path.get(), path.c_str(), path.size() + 1);
  node->live.store(true);
}

// The signals handled, and what was there before.
constexpr int kMaxSignal = 65;
std::array<struct sigaction, kMaxSignal> g_previous{};

bool IsFault(int signal_number) {
  return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE || signal_number == SIGILL ||
         signal_number == SIGTRAP || signal_number == SIGSYS;
}

extern "C" void OnEndingSignal(int signal_number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  g_ending.store(true);
  RemoveListedTemporaryFiles();
  sigaction(signal_number, &g_previous[size_t(signal_number)], nullptr);
  // A fault raised by the processor recurs when the handler returns, now
  // with the previous disposition; any other signal is sent again, and is
  // delivered as soon as this handler returns.
  if (!(IsFault(signal_number) && info && info->si_code > 0)) raise(signal_number);
  errno = saved_errno;
}

std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE, SIGUSR1,
                              SIGSEGV, SIGUSR2, SIGALRM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
                              SIGPWR,  SIGSYS};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}

// Far above the few kilobytes the handler needs, and above the minimum any
// x86-64 processor's signal frame asks for; in zeroed memory, so it costs
// nothing until it is used.
alignas(64) char g_handler_stack[128 * 1024];

void GiveHandlersAStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;  // one is there already
  stack_t stack{};
  stack.ss_sp = g_handler_stack;
  stack.ss_size = sizeof g_handler_stack;
  sigaltstack(&stack, nullptr);
}

// Called with signals blocked, just after `path` was listed and created.
// False, with the file removed and off the list again, when the process is
// ending.
bool KeptWhileRunning(const std::string& path) {
  if (!g_ending.load()) return true;
  unlink(path.c_str());
  UnlistTemporaryFile(path);
  errno = EINTR;
  return false;
}

}  // namespace

// Listed before it is created, so that a signal handled on another thread
// from the moment the file exists finds it on the list; a name listed whose
// file is not there yet costs the handler one failed unlink.
int OpenListedFile(const std::string& path, int flags, mode_t mode) {
  const SignalsBlocked blocked;
  List(path);
  const int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
  if (fd < 0) {
    const int saved_errno = errno;
    UnlistTemporaryFile(path);
    errno = saved_errno;
    return fd;
  }
  if (KeptWhileRunning(path)) return fd;
  close(fd);
  return -1;
}

int CreateListedTemporaryFile(std::string& path_template) {
  // The name is made here rather than by mkstemp, which would create the
  // file before it could be listed.
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<uint64_t> counter{0};
  const size_t suffix = path_template.size() >= 6 ? path_template.size() - 6 : path_template.size();
  for (int attempt = 0; attempt < 100; ++attempt) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t bits = (uint64_t(now.tv_nsec) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(getpid()) << 32) ^
                    (counter.fetch_add(1) * 0xD1B54A32D192ED03ull);
    for (size_t i = suffix; i < path_template.size(); ++i) {
      path_template[i] = kLetters[bits % (sizeof kLetters - 1)];
      bits /= sizeof kLetters - 1;
    }
    const int fd = OpenListedFile(path_template, O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void UnlistTemporaryFile(const std::string& path) {
  const SignalsBlocked blocked;
  for (Node* n = g_head.load(); n; n = n->next)
    if (n->live.load() && path == n->path.get()) n->live.store(false);
}

void RemoveListedTemporaryFiles() {
  for (Node* n = g_head.load(); n; n = n->next)
    if (n->live.load()) unlink(n->path.get());
}

void InstallTemporaryFileCleanup() {
  GiveHandlersAStack();
  for (const int signal_number : EndingSignals()) {
    if (signal_number >= kMaxSignal) continue;
    struct sigaction previous {};
    if (sigaction(signal_number, nullptr, &previous) != 0) continue;
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
    // Installed already (a second caller): chaining to itself would loop.
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction == OnEndingSignal) continue;
    struct sigaction action {};
    action.sa_sigaction = OnEndingSignal;
    sigfillset(&action.sa_mask);  // the list is walked once, undisturbed
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    g_previous[size_t(signal_number)] = previous;
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace platform
