// Screenshots: the picture on screen saved as an indexed PNG, on request of
// the person watching (F12 in the window, `s` in the terminal).
//
// Files are named PROGRAM-YYYYMMDD-HHMMSS-N.png, N counting the run's
// screenshots from 1, in the folder ScreenshotFolder() names
// (screenshot_folder.h). A file that
// exists is never replaced: the picture is written to a hidden temporary
// file in the same folder and moved to its name only if that name is free,
// else to the next N. The temporary file is removed on every way out of
// the process, a signal that ends it at once included.
//
// Save only copies the picture; encoding and writing happen on a thread of
// their own at the lowest priority, so a screenshot never holds up the run.
// At most kMaxWaiting pictures wait beside the one being written: a request
// beyond that is dropped, and the first dropped one says so. The end of a
// run waits only for the picture being written; those still waiting are
// dropped, and one line says how many.
//
// Each save ends in one line on standard error: where the file went, or why
// it could not be written. A display whose standard error is the terminal
// it draws on holds the lines back until it has given the terminal back.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/display.h"

namespace platform {

class Screenshots {
 public:
  static constexpr size_t kMaxWaiting = 3;

  // `now` gives the time a screenshot is asked for, in seconds since the
  // epoch (the wall clock unless a test says otherwise).
  explicit Screenshots(std::string program_name, std::function<long long()> now = {});
  ~Screenshots();
  Screenshots(const Screenshots&) = delete;
  Screenshots& operator=(const Screenshots&) = delete;

  // Queues `picture` to be saved, or drops it when the queue is full, and
  // returns at once.
  void Save(const Picture& picture);

  // Waits until every picture queued so far has been written or has failed.
  void WaitUntilWritten();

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
  std::function<long long()> now_;
  int next_number_ = 1;  // the writing thread's

  std::mutex mutex_;
  std::condition_variable wake_;     // the writing thread: work, or stop
  std::condition_variable written_;  // WaitUntilWritten: the queue is done
  std::deque<Request> queue_;
  bool writing_ = false;    // the writing thread holds a request
  bool said_full_ = false;  // a dropped request has been reported (once a screen)
  bool stop_ = false;
  bool hold_ = false;
  std::vector<std::string> held_;
  std::thread worker_;
};

// The name of screenshot `number` taken at `time` (seconds since the epoch,
// local time): PROGRAM-YYYYMMDD-HHMMSS-N.png.
std::string ScreenshotName(const std::string& program_name, long long time, int number);

}  // namespace platform
