// The call trace: one line per call the program makes into the platform.
//
// Lines read `Name arg1 arg2 ...`, arguments in decimal, with ` -> result`
// after calls that return something. Writes to display memory are not calls
// and are not traced. With no sink installed a traced call costs one test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void Write(std::string_view line) = 0;  // without a line end
};

void TraceCall(std::string_view name, std::initializer_list<int64_t> args);
void TraceCall(std::string_view name, std::initializer_list<int64_t> args, int64_t result);
// A call with a string argument, written in double quotes.
void TraceCallText(std::string_view name, std::initializer_list<int64_t> args, std::string_view text_arg);
// A call that returns a string.
void TraceCallReturningText(std::string_view name, std::initializer_list<int64_t> args, std::string_view result);

}  // namespace platform
