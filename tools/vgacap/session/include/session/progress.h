// The progress line on standard error while a capture runs.
//
// Shown only when standard error is a terminal, redrawn in place at most ten
// times a second, and wiped before anything else is printed, so that logs
// and pipes get no carriage-return clutter.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vgacap {

class Progress {
 public:
  Progress(std::FILE* err, std::string program);

  // `refresh` is the retrace just shown, counted from the first one.
  void Update(int64_t refreshes_shown, int64_t pictures);
  void Clear();

 private:
  std::FILE* err_;
  std::string program_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point next_draw_{};
};

}  // namespace vgacap
