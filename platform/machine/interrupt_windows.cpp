#include <windows.h>

#include <atomic>
#include <csignal>

#include "machine/interrupt.h"
#include "machine/interrupt_event.h"

namespace platform {
namespace {

std::atomic<int> g_pending_signal{0};

void Record(int signal_number) {
  g_pending_signal = signal_number;
  SetEvent(InterruptEvent());
}

// On the thread Windows starts for console events.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      Record(SIGINT);  // the person at the console: ends as Ctrl+C does on Linux, 130
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The console or the session is going away: as SIGTERM, 143. Windows
      // ends the process once this returns, so it waits here for the run to
      // unwind and the process to exit (Windows allows a few seconds).
      Record(SIGTERM);
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

// raise(SIGINT) and raise(SIGTERM) within the process are recorded too. The
// C runtime puts the default back before calling a handler, so it installs
// itself again.
extern "C" void OnRaisedSignal(int signal_number) {
  std::signal(signal_number, OnRaisedSignal);
  Record(signal_number);
}

}  // namespace

HANDLE InterruptEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void InstallInterruptHandlers() {
  InterruptEvent();
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  std::signal(SIGINT, OnRaisedSignal);
  std::signal(SIGTERM, OnRaisedSignal);
}

// Console events never land on a thread the program made, so there is
// nothing to keep off it.
void BlockRunSignalsOnThisThread() {}

int PendingSignal() { return g_pending_signal; }

void ClearPendingSignal() {
  g_pending_signal = 0;
  ResetEvent(InterruptEvent());
}

void RecordInterrupt(int signal_number) { Record(signal_number); }

}  // namespace platform
