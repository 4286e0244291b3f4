/*
 * Keeps one status line on a terminal: Update draws over its own last line and sets a flag, which
 * lets Clear wipe that line once and write nothing on further calls.
 */
#include "session/progress.h"

#include <unistd.h>

#include "machine/refresh.h"

namespace vgacap {

Progress::Progress(std::FILE* err, std::string program)
    : err_(err), program_(std::move(program)), enabled_(isatty(fileno(err)) == 1) {}

void Progress::Update(int64_t refreshes_shown, int64_t pictures) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + std::chrono::milliseconds(100);
  // Erasing to the end of the line keeps a shorter text from leaving a tail.
  std::fprintf(err_, "\r\033[Kvgacap: %s: %.1f s shown, %lld pictures", program_.c_str(),
               double(refreshes_shown) / platform::kRefreshHz, static_cast<long long>(pictures));
  std::fflush(err_);
  drawn_ = true;
}

void Progress::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  drawn_ = false;
}

}  // namespace vgacap
