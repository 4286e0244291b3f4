// An output file that appears whole or not at all.
//
// Prepare() checks, before the run, that the output may be written (see
// output_target.h for what a path may name), and opens it: a file under a
// hidden temporary name in the folder of the file it becomes, so the final
// rename stays on one file system; a character device, a FIFO or standard
// output directly. Commit() flushes and closes it and renames a temporary
// file into place; a file destroyed without a successful Commit() removes
// its temporary file, and temporary_files.h removes it on the signals that
// run no destructor, so an interrupted or failed run leaves nothing behind.
//
// Every write goes through a stream of the file's own that keeps the first
// write error, so a failure is reported with its true cause however late it
// shows (a FIFO whose reader left: "Broken pipe"), and that gives up a
// blocked write on Ctrl+C or SIGTERM instead of waiting for the reader.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "outputs/output_target.h"

namespace vgacap {

class OutputFile {
 public:
  OutputFile();
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;

  // False, with a one-line reason in `why`, when the file cannot be written.
  // "-" and paths that name standard output write to the process's stdout.
  bool Prepare(const std::string& path, bool replace, std::string& why);

  // The same for a resolved target; `standard_output` is the stream that a
  // target of kind kStandardOutput writes to. Opening a FIFO waits for its
  // reader; a pending Ctrl+C or SIGTERM ends the wait (false, and
  // platform::PendingSignal() says which).
  bool Prepare(const OutputTarget& target, bool replace, std::FILE* standard_output, std::string& why);

  // Writes to `out`, the standard output, instead of a file.
  void PrepareStandardOutput(std::FILE* out);

  std::FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }

  // The output as messages name it: the quoted path, or "standard output".
  std::string Describe() const;

  // Whether what is written goes to a terminal.
  bool IsTerminal() const;

  // Whether a write has failed already; Finish() says why.
  bool failed() const;

  // The errno of the first write that failed, or 0.
  int write_error() const;

  // Flushes and closes the file, still under its temporary name. False,
  // with the reason in `why`, when any write failed; the temporary file is
  // then gone.
  bool Finish(std::string& why);

  // Puts a finished file in place under its own name.
  bool Place(std::string& why);

  // Finish and Place.
  bool Commit(std::string& why) { return Finish(why) && Place(why); }

  // Closes and removes the temporary file (also done by the destructor).
  void Discard();

  struct Sink;  // the descriptor under the stream, and its first error

 private:
  bool OpenStream(int fd, bool owned, std::string& why);

  std::string path_;
  std::string write_path_;  // where a temporary file is renamed to
  std::string temp_path_;   // empty when writing directly
  std::unique_ptr<Sink> sink_;
  std::FILE* stream_ = nullptr;
  bool is_stdout_ = false;
  bool replace_ = false;
  bool finished_ = false;
};

}  // namespace vgacap
