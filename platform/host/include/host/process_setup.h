// What a desktop process sets up for itself before a program runs, where
// the operating system needs it (one file per platform, chosen by the
// build).
//
// On Windows: standard output and standard error in binary mode, so that a
// program's CR LF reaches them as the two bytes it wrote (text mode would
// make it CR CR LF) and its output is the same bytes as on Linux; and the
// process aware of each monitor's DPI, so that a window on a high-density
// screen gets its real pixels rather than a blurred enlargement. Elsewhere
// there is nothing to do.
#pragma once

namespace platform {

void PrepareProcess();

}  // namespace platform
