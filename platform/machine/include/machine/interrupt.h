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

// The pending signal number, or 0.
int PendingSignal();
void ClearPendingSignal();

// Exit status for a run ended by `signal_number`: 128 + the number.
inline int ExitStatusForSignal(int signal_number) { return 128 + signal_number; }

}  // namespace platform
