/*
 * Formats calls as single text lines for the current machine's trace sink: the name, the integer
 * arguments, then an optional result or quoted text. Each function looks up the sink first and
 * returns before building a string when there is none, so an untraced call costs little.
 */
#include "machine/trace.h"

#include <string>

#include "machine/machine.h"

namespace platform {
namespace {

// Null both when no machine is current and when the current one has no trace.
TraceSink* Sink() { return Machine::HasCurrent() ? Machine::Current().trace() : nullptr; }

void AppendArgs(std::string& line, std::initializer_list<int64_t> args) {
  for (int64_t a : args) {
    line += ' ';
    line += std::to_string(a);
  }
}

}  // namespace

void TraceCall(std::string_view name, std::initializer_list<int64_t> args) {
  TraceSink* sink = Sink();
  if (!sink) return;
  std::string line(name);
  AppendArgs(line, args);
  sink->Write(line);
}

// Name "f" with arguments 1 and 2 and result 3 gives: f 1 2 -> 3
void TraceCall(std::string_view name, std::initializer_list<int64_t> args, int64_t result) {
  TraceSink* sink = Sink();
  if (!sink) return;
  std::string line(name);
  AppendArgs(line, args);
  line += " -> ";
  line += std::to_string(result);
  sink->Write(line);
}

void TraceCallText(std::string_view name, std::initializer_list<int64_t> args, std::string_view text_arg) {
  TraceSink* sink = Sink();
  if (!sink) return;
  std::string line(name);
  AppendArgs(line, args);
  line += " \"";
  line += text_arg;
  line += '"';
  sink->Write(line);
}

void TraceCallReturningText(std::string_view name, std::initializer_list<int64_t> args, std::string_view result) {
  TraceSink* sink = Sink();
  if (!sink) return;
  std::string line(name);
  AppendArgs(line, args);
  line += " -> \"";
  line += result;
  line += '"';
  sink->Write(line);
}

}  // namespace platform
