// The call trace written to a stream, one call a line.
#pragma once

#include <cstdio>
#include <string_view>

#include "machine/trace.h"

namespace vgacap {

class TraceFile final : public platform::TraceSink {
 public:
  explicit TraceFile(std::FILE* out) : out_(out) {}
  void Write(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
  }

 private:
  std::FILE* out_;
};

}  // namespace vgacap
