// Windows only: the interrupt as something to wait on.
//
// Console events (Ctrl+C, Ctrl+Break, the console closed) arrive on a
// thread of their own, not as a signal that breaks a sleep. So the pending
// interrupt (machine/interrupt.h) comes with a manual-reset event, set
// while one is pending: the real clock's sleeps and the window's waits for
// input wait on it beside what they wait for, and wake at once.
#pragma once

#include <windows.h>

namespace platform {

// Set while PendingSignal() is not 0; never null.
HANDLE InterruptEvent();

}  // namespace platform
