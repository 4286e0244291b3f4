// A run asked to end (Ctrl+C, SIGTERM) ends within about a second, whatever
// its display is doing.
//
// The program's thread ends a run by unwinding it when it next looks at
// the signal; a display stuck in its window system (an X server that was
// stopped, so every request waits for it) would hold that, and the
// process, for as long as the server sleeps. A thread of its own watches:
// once a signal has asked for the end and a second has gone by, it gives
// back what must be (the terminal, through its emergency restore) and
// ends the process with 128 + the signal.
#pragma once

namespace platform {

// Starts the watch, once a process; it lasts until the process ends.
void StartEndWatchdog();

}  // namespace platform
