// Screenshots: the picture on screen saved as an indexed PNG, on request of
// the person watching (F12 in the window, `s` in the terminal).
//
// Files are named PROGRAM-YYYYMMDD-HHMMSS-N.png, N counting the run's
// screenshots from 1, in $VGADEMOS_SCREENSHOT_DIR when it is set and the
// current folder otherwise. A file that exists is never replaced: the
// picture is written to a hidden temporary file in the same folder and
// moved to its name only if that name is free, else to the next N.
//
// Save only copies the picture; encoding and writing happen on a thread of
// their own at the lowest priority, so a screenshot never holds up the run.
// Each save ends in one line on standard error: where the file went, or why
// it could not be written. A display whose standard error is the terminal
// it draws on holds the lines back until it has given the terminal back.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/display.h"

namespace platform {

class Screenshots {
 public:
  explicit Screenshots(std::string program_name);
  ~Screenshots();  // finishes the saves asked for, then prints held lines
  Screenshots(const Screenshots&) = delete;
  Screenshots& operator=(const Screenshots&) = delete;

  // Queues `picture` to be saved and returns at once.
  void Save(const Picture& picture);

  // Holds the report lines until the end (or until this is called with
  // false, which prints those held so far).
  void HoldMessages(bool hold);

 private:
  struct Request {
    OwnedPicture picture;
    long long time;  // when it was asked for
  };
  void Run();
  void Write(const Request& request);
  void Report(std::string line);

  std::string program_name_;
  int next_number_ = 1;  // the writing thread's

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> queue_;
  bool stop_ = false;
  bool hold_ = false;
  std::vector<std::string> held_;
  std::thread worker_;
};

// The name of screenshot `number` taken at `time` (seconds since the epoch,
// local time): PROGRAM-YYYYMMDD-HHMMSS-N.png.
std::string ScreenshotName(const std::string& program_name, long long time, int number);

}  // namespace platform
