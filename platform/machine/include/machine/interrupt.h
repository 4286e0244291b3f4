// Ending a run early: Ctrl+C, SIGTERM, or the window being closed.
//
// Signal handlers only record the signal. The machine looks at the record
// whenever the program waits (a wait is woken by the signal) and then unwinds
// the program with RunInterrupted, so every display is closed and the
// terminal restored by ordinary destructors, never from inside a handler.
#pragma once

namespace platform {

// Thrown out of the program when the run is ended from outside.
struct RunInterrupted {
  int exit_status;  // 130 for SIGINT or a closed window, 143 for SIGTERM
};

// Thrown by EndProgram: the program itself ends with this exit code.
struct ProgramExit {
  int exit_status;
};

// Installs SIGINT and SIGTERM handlers (without SA_RESTART, so sleeps wake).
void InstallInterruptHandlers();

// Keeps the signals a run acts on (SIGINT, SIGTERM, SIGWINCH, SIGCONT) off
// the calling thread, for threads of the platform's own (drawing, saving):
// so the program's thread gets them, and its sleeps wake.
void BlockRunSignalsOnThisThread();

// The pending signal number, or 0.
int PendingSignal();
void ClearPendingSignal();

// Ends the run as `signal_number` would, from within the program (a
// display whose terminal has gone away ends it as a hang-up does).
void RecordInterrupt(int signal_number);

// The signal that last asked for the run to end (SIGINT, SIGTERM or one
// recorded by RecordInterrupt), kept when the pending one is cleared: 0
// when none has. For a watchdog that ends a run stuck past its signal.
int EndRequestedBy();

// A display that takes something that must be given back even when the
// process ends without unwinding (the terminal's modes and screen)
// registers how, safe to call from any thread at any moment; null removes
// it. RunEmergencyRestore calls it, if any.
void SetEmergencyRestore(void (*restore)());
void RunEmergencyRestore();

// Exit status for a run ended by `signal_number`: 128 + the number.
inline int ExitStatusForSignal(int signal_number) { return 128 + signal_number; }

}  // namespace platform
