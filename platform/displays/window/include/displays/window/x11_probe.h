// Whether the X server named by DISPLAY answers, asked with a deadline.
//
// Opening a connection blocks until the server sends its greeting, through
// signals too; a server that takes the connection and never answers (a hung
// one, or something else listening there) would hang start-up for good. So
// a child process opens the connection first, and the program waits for it
// only so long, or until a signal ends the run.
#pragma once

namespace platform {

enum class X11Probe {
  kAnswered,     // the server greeted (or refused) a connection: SDL may go on
  kSilent,       // no answer within the deadline
  kInterrupted,  // a signal arrived meanwhile (the machine acts on it)
};

X11Probe ProbeX11Server(int timeout_ms);

}  // namespace platform
