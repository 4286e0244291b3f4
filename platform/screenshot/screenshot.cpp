#include "screenshot/screenshot.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "machine/interrupt.h"
#include "png/indexed_png.h"
#include "screenshot/screenshot_folder.h"
#include "temporary_files/temporary_files.h"

namespace platform {
namespace {

// A name as it goes into a message: bytes that could act on a terminal
// (escape codes in a folder's name) are shown as \xNN.
std::string Printable(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out;
}

long long WallClockSeconds() { return static_cast<long long>(std::time(nullptr)); }

// Moves `from` to `to` only if nothing is at `to`. False with errno set
// (EEXIST when the name is taken).
bool MoveIfFree(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that kind of rename: a hard link, which also
  // fails on a name that is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

std::string ScreenshotName(const std::string& program_name, long long time, int number) {
  const std::time_t t = std::time_t(time);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return program_name + "-" + stamp + "-" + std::to_string(number) + ".png";
}

Screenshots::Screenshots(std::string program_name, std::function<long long()> now)
    : program_name_(std::move(program_name)), now_(now ? std::move(now) : WallClockSeconds) {
  // The hidden file a picture is written to goes with the process, however
  // it ends.
  static std::once_flag cleanup_installed;
  std::call_once(cleanup_installed, InstallTemporaryFileCleanup);
}

Screenshots::~Screenshots() {
  size_t dropped = 0;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    dropped = queue_.size();  // only the picture being written is waited for
    queue_.clear();
  }
  if (worker_.joinable()) {
    wake_.notify_one();
    worker_.join();
  }
  if (dropped > 0) {
    Report(program_name_ + ": " + std::to_string(dropped) + (dropped == 1 ? " screenshot" : " screenshots") +
           " not saved: the run ended before " + (dropped == 1 ? "it was" : "they were") + " written");
  }
  HoldMessages(false);
}

void Screenshots::Save(const Picture& picture) {
  bool queued = false, report_full = false;
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() < kMaxWaiting) {
      queue_.push_back({OwnedPicture::From(picture), now_()});
      queued = true;
    } else {
      // Asked for faster than they can be written (a key held down, a
      // paste): dropped, and said once: a paste that arrives in several
      // reads would otherwise say it again each time the queue ran dry.
      report_full = !said_full_;
      said_full_ = true;
    }
  }
  if (report_full) {
    Report(program_name_ + ": screenshots asked for faster than they can be written; " +
           "no more are taken until those waiting are saved");
  }
  if (!queued) return;
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
      {
        std::lock_guard lock(mutex_);
        queue_.clear();
      }
      Report(program_name_ + ": cannot save a screenshot: " + error.what());
      return;
    }
  }
  wake_.notify_one();
}

void Screenshots::HoldMessages(bool hold) {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(mutex_);
    hold_ = hold;
    if (!hold) lines.swap(held_);
  }
  for (const std::string& line : lines) std::fputs(line.c_str(), stderr);
}

void Screenshots::Report(std::string line) {
  line += '\n';
  {
    std::lock_guard lock(mutex_);
    if (hold_) {
      held_.push_back(std::move(line));
      return;
    }
  }
  std::fputs(line.c_str(), stderr);
}

void Screenshots::WaitUntilWritten() {
  std::unique_lock lock(mutex_);
  written_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void Screenshots::Run() {
  // The program's own thread comes first, as for the terminal's drawing.
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
  BlockRunSignalsOnThisThread();
  std::unique_lock lock(mutex_);
  for (;;) {
    writing_ = false;
    if (queue_.empty()) written_.notify_all();
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing is waiting
    Request request = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
    Write(request);
    lock.lock();
  }
}

void Screenshots::Write(const Request& request) {
  const std::string folder = ScreenshotFolder();
  const std::string prefix = program_name_ + ": ";
  if (folder.empty()) {
    Report(prefix + "cannot save a screenshot: there is no home folder; set VGADEMOS_SCREENSHOT_DIR");
    return;
  }
  // Created as any new file is (the umask applies), under a name no other
  // run uses: this process's id and a count; listed, so that a signal that
  // ends the process removes it.
  std::string temp_path;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp_path = folder + "/." + program_name_ + "-screenshot-" + std::to_string(::getpid()) + "-" +
                std::to_string(next_number_) + "-" + std::to_string(attempt);
    fd = OpenListedFile(temp_path, O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    Report(prefix + "cannot save a screenshot in '" + Printable(folder) + "': " + std::strerror(errno));
    return;
  }
  // Removes the temporary file (when it is still there) and takes it off
  // the list.
  const auto discard = [&temp_path] {
    ::unlink(temp_path.c_str());
    UnlistTemporaryFile(temp_path);
  };
  std::FILE* out = ::fdopen(fd, "wb");
  std::string why;
  bool ok = out && WriteIndexedPng(out, request.picture.View(), why);
  if (out) {
    if (std::fclose(out) != 0 && ok) {
      ok = false;
      why = std::strerror(errno);
    }
  } else {
    why = std::strerror(errno);
    ::close(fd);
  }
  if (!ok) {
    discard();
    Report(prefix + "cannot save a screenshot in '" + Printable(folder) + "': " + why);
    return;
  }
  for (;;) {
    const std::string path = folder + "/" + ScreenshotName(program_name_, request.time, next_number_++);
    if (MoveIfFree(temp_path, path)) {
      UnlistTemporaryFile(temp_path);
      Report(prefix + "screenshot saved to '" + Printable(path) + "'");
      return;
    }
    if (errno != EEXIST) {
      const int error = errno;
      discard();
      Report(prefix + "cannot save a screenshot as '" + Printable(path) + "': " + std::strerror(error));
      return;
    }
  }
}

}  // namespace platform
