/*
 * Traces the call first, then has the current machine do the waiting.
 */
#include "services/retrace.h"

#include "machine/machine.h"
#include "machine/trace.h"

namespace vga {

void WaitForRetraceStart() {
  platform::TraceCall("WaitRetrace", {});
  platform::Machine::Current().WaitRetraceStart();
}

}  // namespace vga
