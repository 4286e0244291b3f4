#include "bobtrail/program_flow.h"
#include "platform/program.h"

int main() { return platform::RunProgram("bobtrail", BobtrailProgram); }
