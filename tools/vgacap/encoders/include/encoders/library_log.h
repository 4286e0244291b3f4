// What the encoding libraries say, kept from the user.
//
// libavcodec logs through av_log(); the encoders under it may also write
// straight to standard error (x264 reports a failed allocation so, before
// any log callback of libavcodec's is in place). vgacap reports every
// failure in one line of its own, so neither may reach the terminal: the
// av_log() callback keeps the lines in memory instead, and a
// LibraryLog::Quiet scope points standard error's descriptor at a file in
// memory while a library call runs, putting it back at the end of the call
// (the progress line and vgacap's own messages are written between calls).
//
// The error lines kept are read for one thing only: whether a library ran
// out of memory, which the libraries report as an error of their own
// ("Generic error in an external library", "Invalid argument") rather than
// ENOMEM.
#pragma once

#include <string>

namespace vgacap {

class LibraryLog {
 public:
  LibraryLog();
  ~LibraryLog();
  LibraryLog(const LibraryLog&) = delete;
  LibraryLog& operator=(const LibraryLog&) = delete;

  // Standard error goes to the log for the scope's lifetime.
  class Quiet {
   public:
    explicit Quiet(LibraryLog& log);
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

   private:
    LibraryLog& log_;
    int saved_ = -1;  // standard error's own descriptor, while redirected
  };

  // Whether anything logged since the last Clear() tells of a failed
  // allocation.
  bool ToldOfOutOfMemory() const;

  // The error lines logged, at most the last few kilobytes.
  std::string Text() const;

  void Clear();

 private:
  int capture_ = -1;  // the in-memory file standard error goes to
};

}  // namespace vgacap
