// The window's screenshots on Windows: the picture on screen (never the
// on-screen display) saved as an indexed PNG, by the stored-block encoder
// that needs no library (png/indexed_png.h).
//
// As on Linux: files are named PROGRAM-YYYYMMDD-HHMMSS-N.png, N counting
// the run's screenshots from 1, in %VGADEMOS_SCREENSHOT_DIR% when it is set,
// else in the person's Pictures folder (else their profile folder, never
// the current folder); a file that exists is never replaced
// (the picture goes to a hidden temporary file in the same folder, moved to
// its name only if that name is free, else to the next N); each save ends
// in one line on standard error. A picture is about 100 KB, written at
// once.
#pragma once

#include <string>

#include "machine/display.h"

namespace platform {

class Win32Screenshots {
 public:
  explicit Win32Screenshots(std::string program_name) : program_name_(std::move(program_name)) {}

  // Saves `picture`; the line on standard error says where, or why not.
  void Save(const Picture& picture);

 private:
  std::string program_name_;
  int next_number_ = 1;
};

}  // namespace platform
