/*
 * Collects what the media libraries report from two sources: libavutil's log callback, and
 * whatever is written to standard error while a Quiet object lives. The callback's lines go to one
 * text shared by the whole process, guarded by a mutex, while standard error goes to a memory file
 * that each LibraryLog owns. Text joins the two and Clear empties both. When the memory file
 * cannot be made, Quiet leaves standard error alone and only the callback's lines are kept.
 */
#include "encoders/library_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace vgacap {
namespace {

// The av_log() lines, newest last: enough to hold a failure's report.
constexpr size_t kKeptBytes = 4096;
// What standard error's file in memory may grow to before it is emptied.
constexpr size_t kMaxCapture = 1 << 16;

std::mutex log_mutex;
std::string av_log_text;

void KeepAvLogLine(void*, int level, const char* format, va_list args) {
  // libavutil's own level setting binds only its default callback, so this one filters for itself;
  // a larger level is a less severe one.
  if (level > AV_LOG_ERROR) return;
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
  const std::lock_guard<std::mutex> lock(log_mutex);
  av_log_text += line;
  if (av_log_text.size() > kKeptBytes) av_log_text.erase(0, av_log_text.size() - kKeptBytes);
}

bool TellsOfOutOfMemory(const std::string& text) {
  for (const char* words : {"alloc", "memory", "Memory"})
    if (text.find(words) != std::string::npos) return true;
  return false;
}

}  // namespace

LibraryLog::LibraryLog() {
  av_log_set_callback(KeepAvLogLine);
  capture_ = memfd_create("vgacap-library-log", MFD_CLOEXEC);
  Clear();
}

LibraryLog::~LibraryLog() {
  if (capture_ >= 0) close(capture_);
}

LibraryLog::Quiet::Quiet(LibraryLog& log) : log_(log) {
  if (log.capture_ < 0) return;
  // Text already buffered must reach the real standard error before the switch; the destructor
  // flushes again so that captured text does not leak out after it.
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  if (saved_ >= 0 && dup2(log.capture_, STDERR_FILENO) < 0) {
    close(saved_);
    saved_ = -1;
  }
}

LibraryLog::Quiet::~Quiet() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  // Only the end of a chatty library's output is of use.
  if (lseek(log_.capture_, 0, SEEK_END) > off_t(kMaxCapture)) log_.Clear();
}

std::string LibraryLog::Text() const {
  std::string text;
  if (capture_ >= 0) {
    const off_t size = lseek(capture_, 0, SEEK_END);
    const off_t from = size > off_t(kKeptBytes) ? size - off_t(kKeptBytes) : 0;
    text.resize(size_t(size - from));
    const ssize_t n = size > 0 ? pread(capture_, text.data(), text.size(), from) : 0;
    text.resize(n > 0 ? size_t(n) : 0);
  }
  const std::lock_guard<std::mutex> lock(log_mutex);
  return av_log_text + text;
}

bool LibraryLog::ToldOfOutOfMemory() const { return TellsOfOutOfMemory(Text()); }

void LibraryLog::Clear() {
  // Truncating leaves the file offset where it was, so without the seek the next write would start
  // past a run of zero bytes.
  if (capture_ >= 0 && ftruncate(capture_, 0) == 0) lseek(capture_, 0, SEEK_SET);
  const std::lock_guard<std::mutex> lock(log_mutex);
  av_log_text.clear();
}

}  // namespace vgacap
