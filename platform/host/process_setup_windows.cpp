#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "host/process_setup.h"

namespace platform {
namespace {

// Per-monitor DPI awareness, version 2 where Windows has it (10 1703 and
// later), else version 1 (8.1), else system-wide awareness (Vista). Looked
// up at run time, so the program still starts on a Windows without them.
void BecomeDpiAware() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  if (auto set_context =
          reinterpret_cast<SetContext>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))) {
    if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) || set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE))
      return;
  }
  using SetAware = BOOL(WINAPI*)();
  if (auto set_aware = reinterpret_cast<SetAware>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware"))))
    set_aware();
}

}  // namespace

void PrepareProcess() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  BecomeDpiAware();
}

void WatchTheEnd() {}

}  // namespace platform
