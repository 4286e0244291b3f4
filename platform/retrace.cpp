/*
 * Traces the call first, then leaves the wait to the current machine.
 */
#include "platform/retrace.h"

#include "platform/machine.h"
#include "platform/trace.h"

namespace vga {

void WaitForRetraceStart() {
  platform::TraceCall("WaitRetrace", {});
  platform::Machine::Current().WaitRetraceStart();
}

}  // namespace vga
