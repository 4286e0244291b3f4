// Waiting for the vertical retrace (bit 3 of input status register 1).
//
// Returns at the start of the next retrace, after any retrace in progress has
// ended. It sleeps until then; the display is served while it waits.
#pragma once

namespace vga {

void WaitForRetraceStart();

}  // namespace vga
