// A process started with a standard stream closed (`2>&-`) would hand that
// number to the first file, socket or library that asks for a descriptor:
// the X server's connection, say, which then receives what the program
// writes to that stream, and the next reply it waits for never comes.
#pragma once

namespace platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, the
// wrong way round (standard output and error for reading, standard input
// for writing), so that nothing else can take the number and using the
// stream still fails as it would have. Call first, before anything opens.
void OccupyClosedStandardStreams();

}  // namespace platform
