/*
 * Turns the parsed command line into an exit status: help and version text goes to out, a usage
 * error to err, and only a run request reaches RunCapture.
 */
#include "vgacap_main.h"

#include "cli/options.h"
#include "session/capture_session.h"

namespace vgacap {

int VgacapMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const ParseResult parsed = ParseOptions(args);
  switch (parsed.action) {
    case ParseResult::Action::kHelp:
      std::fputs(UsageText().c_str(), out);
      // Flushing here lets a failed write, as on a full disk, show in the status.
      return std::fflush(out) == 0 ? 0 : 1;
    case ParseResult::Action::kVersion:
      std::fputs("vgacap " VGADEMOS_VERSION "\n", out);
      return std::fflush(out) == 0 ? 0 : 1;
    case ParseResult::Action::kUsageError:
      std::fprintf(err, "vgacap: %s\n%s", parsed.error.c_str(), UsageSummary().c_str());
      return kExitUsage;
    case ParseResult::Action::kRun:
      break;
  }
  return RunCapture(parsed.options, out, err);
}

}  // namespace vgacap
