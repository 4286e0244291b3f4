/*
 * Runs the demo through the host runner, whose result becomes the exit code.
 */
#include "bobtrail/program_flow.h"
#include "host/run_program.h"

int main() { return platform::RunProgram("bobtrail", bobtrail::BobtrailProgram); }
