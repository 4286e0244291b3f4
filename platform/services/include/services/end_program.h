// Ending the program early, as the run time's end of program does: console
// output is flushed, then the run returns `exit_status` as the program's exit
// status.
#pragma once

namespace platform {

[[noreturn]] void EndProgram(int exit_status);

}  // namespace platform
