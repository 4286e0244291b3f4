/*
 * Hands the demo's entry to the host runner, whose result becomes the exit status.
 */
#include "host/run_program.h"
#include "wavemesh/frame_loop.h"

int main() { return platform::RunProgram("wavemesh", wavemesh::WavemeshProgram); }
