/*
 * Passes each set-up step straight to the helper that does it.
 */
#include "host/process_setup.h"

#include "host/end_watchdog.h"
#include "host/standard_streams.h"

namespace platform {

void PrepareProcess() { OccupyClosedStandardStreams(); }

void WatchTheEnd() { StartEndWatchdog(); }

}  // namespace platform
