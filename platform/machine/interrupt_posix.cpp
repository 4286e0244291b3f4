/*
 * SIGINT and SIGTERM are only recorded here; the machine polls the number at its turns, clears it
 * and throws, so the run unwinds as ordinary code. A second copy is not cleared with it and still
 * tells that an end was requested.
 */
#include "machine/interrupt.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace platform {
namespace {

volatile std::sig_atomic_t g_pending_signal = 0;
std::atomic<int> g_end_requested_by{0};
std::atomic<void (*)()> g_emergency_restore{nullptr};

extern "C" void RecordSignal(int signal_number) {
  g_pending_signal = signal_number;
  g_end_requested_by.store(signal_number);
}

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a sleeping wait must wake up
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void BlockRunSignalsOnThisThread() {
  sigset_t set;
  sigemptyset(&set);
  // A signal blocked here is delivered to another thread that accepts it, so its sleep is the one
  // cut short.
  for (const int signal_number : {SIGINT, SIGTERM, SIGWINCH, SIGCONT}) sigaddset(&set, signal_number);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int PendingSignal() { return g_pending_signal; }

void ClearPendingSignal() { g_pending_signal = 0; }

void RecordInterrupt(int signal_number) {
  g_pending_signal = signal_number;
  g_end_requested_by.store(signal_number);
}

int EndRequestedBy() { return g_end_requested_by.load(); }

void SetEmergencyRestore(void (*restore)()) { g_emergency_restore.store(restore); }

void RunEmergencyRestore() {
  // Loaded once, so the pointer tested is the one called; null means nothing to restore.
  if (void (*restore)() = g_emergency_restore.load()) restore();
}

}  // namespace platform
