// The whole tool behind main(): parse the command line, then capture.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vgacap {

// `args` without the program name; `out` and `err` stand for standard output
// and standard error. Returns the exit status.
int VgacapMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace vgacap
