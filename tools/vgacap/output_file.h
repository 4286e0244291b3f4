// An output file that appears whole or not at all.
//
// Prepare() checks, before the run, that the file may be written: its folder
// exists and takes new files, and the file does not exist yet unless
// replacing was allowed. It then opens a hidden temporary file in the same
// folder, so the final rename stays on one file system. Commit() flushes and
// closes it and renames it into place; a file that is destroyed without a
// successful Commit() removes its temporary file, so an interrupted or
// failed run leaves nothing behind.
//
// Targets that are not regular files (standard output as "-", /dev/null, a
// pipe) are written directly: there is nothing to replace atomically, and
// renaming over a device would destroy it.
#pragma once

#include <cstdio>
#include <string>

namespace vgacap {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;

  // False, with a one-line reason in `why`, when the file cannot be written.
  bool Prepare(const std::string& path, bool replace, std::string& why);

  // Writes to `out`, the standard output, instead of a file.
  void PrepareStandardOutput(std::FILE* out);

  std::FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }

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

 private:
  std::string path_;
  std::string temp_path_;  // empty when writing directly
  std::FILE* stream_ = nullptr;
  bool is_stdout_ = false;
  bool replace_ = false;
  bool finished_ = false;
};

// Checks that `folder` exists, is a folder and takes new files.
bool CheckWritableFolder(const std::string& folder, std::string& why);

}  // namespace vgacap
