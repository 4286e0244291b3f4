// What a desktop process sets up for itself before a program runs, where
// the operating system needs it (one file per platform, chosen by the
// build).
//
// On Linux: closed standard descriptors filled with /dev/null before
// anything opens a file, a socket or a library, so that none of those
// becomes standard error (host/standard_streams.h); and, once the
// interrupt handlers are in, the watch that ends a run stuck past its
// SIGINT or SIGTERM (host/end_watchdog.h).
//
// On Windows: standard output and standard error in binary mode, so that a
// program's CR LF reaches them as the two bytes it wrote (text mode would
// make it CR CR LF) and its output is the same bytes as on Linux; and the
// process aware of each monitor's DPI, so that a window on a high-density
// screen gets its real pixels rather than a blurred enlargement. Elsewhere
// a console's Ctrl+C ends the run through the console's own handler.
#pragma once

namespace platform {

void PrepareProcess();
void WatchTheEnd();

}  // namespace platform
