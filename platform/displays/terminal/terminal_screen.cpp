#include <chafa.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <new>
#include <pthread.h>
#include <thread>

#include "screenshot/screenshot.h"
#include "displays/terminal/cell_renderer.h"
#include "displays/terminal/cell_screen.h"
#include "displays/terminal/chafa_pixels.h"
#include "displays/terminal/terminal_caps.h"
#include "displays/terminal/terminal_display.h"
#include "displays/terminal/terminal_keys.h"
#include "displays/terminal/terminal_layout.h"
#include "displays/terminal/terminal_overlay.h"
#include "displays/terminal/tty.h"
#include "machine/interrupt.h"
#include "machine/key_map.h"

extern char** environ;

namespace platform {
namespace {

using terminal::CellRect;
using terminal::PixelProtocol;
using SteadyClock = std::chrono::steady_clock;

// Updates are at most every other retrace: 35 a second.
constexpr auto kUpdateInterval = std::chrono::microseconds(28'571);
// How long the drawing thread sleeps when nothing happens, so that a resize
// of a still picture is still followed.
constexpr auto kIdleWait = std::chrono::milliseconds(50);
// While paused nothing new comes; the program's thread, which gets the
// resize signal, wakes the drawing thread for a resize.
constexpr auto kPausedIdleWait = std::chrono::milliseconds(2000);
// How long one write may wait for the terminal before the thread looks
// whether it should stop.
constexpr int kWriteSliceMs = 20;
// The on-screen display stays this long after each key.
constexpr int64_t kOverlayShownMs = 1500;
// The size of the black shown before any picture: 4:3 as every picture.
constexpr int kBlackWidth = 640, kBlackHeight = 480;

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
}

// What the drawing thread is asked to show besides the picture.
struct Overlay {
  std::string status_line;  // the status row's text; empty: the row is blank
  PlayerStatus status;
  bool help = false;
};

class TerminalScreen final : public Screen {
 public:
  TerminalScreen(std::unique_ptr<terminal::Tty> tty, terminal::TerminalCaps caps, const DisplayRequest& request)
      : tty_(std::move(tty)),
        caps_(std::move(caps)),
        screenshots_(request.title),
        screen_(caps_.info.get(), caps_.canvas_mode) {
    // Lines on standard error would land on the picture: where it is this
    // terminal, they wait until the terminal is given back.
    screenshots_.HoldMessages(::isatty(STDERR_FILENO) != 0);
  }

  ~TerminalScreen() override { Stop(); }

  void Start() {
    // Whether real pixels can be sent is asked of the terminal itself.
    tty_->Enter();
    caps_.pixels = terminal::QueryPixelProtocol(*tty_, caps_.pixels);
    // Kitty keeps images apart from the text; drop them with the screen.
    if (caps_.pixels == PixelProtocol::kKitty) tty_->SetExtraLeave("\033_Ga=d,d=A\033\\");
    worker_ = std::thread([this] { Run(); });
  }

  std::unique_ptr<Display> OpenDisplay(const DisplayRequest& request, std::string& why) override;

  void Present(const Picture& picture) {
    {
      std::lock_guard lock(mutex_);
      mailbox_.Assign(picture);
      mailbox_black_ = false;
      mailbox_full_ = true;
    }
    wake_.notify_one();
  }

  void ShowBlack() override {
    {
      std::lock_guard lock(mutex_);
      mailbox_.width = kBlackWidth;
      mailbox_.height = kBlackHeight;
      mailbox_.pixels.assign(size_t(kBlackWidth) * kBlackHeight, 0);
      mailbox_.palette = Palette{};
      mailbox_.colors = 16;
      mailbox_black_ = true;
      mailbox_full_ = true;
    }
    wake_.notify_one();
  }

  void Poll(std::vector<PlayerCommand>& commands) override {
    char bytes[256];
    const size_t n = tty_->Read(bytes, sizeof bytes);
    if (out_of_memory_.load()) throw std::bad_alloc();
    if (tty_->gone()) {
      // Nobody can see or stop the run any more: it ends as a hang-up ends
      // a program, at once.
      RecordInterrupt(SIGHUP);
      return;
    }
    const int64_t now_ms = MonotonicMs();
    keys_.clear();
    keys_reader_.Feed({bytes, n}, now_ms, keys_);
    for (const KeyPress& key : keys_) {
      const KeyAction action = ActionForKey(key);
      if (action.kind == KeyAction::Kind::kNone) continue;
      overlay_until_ms_ = now_ms + kOverlayShownMs;
      switch (action.kind) {
        case KeyAction::Kind::kPlayer:
          commands.push_back(action.command);
          break;
        case KeyAction::Kind::kScreenshot:
          SaveScreenshot();
          break;
        case KeyAction::Kind::kHelp:
          help_ = !help_;
          break;
        case KeyAction::Kind::kFullscreen:  // a terminal is as large as it is
        case KeyAction::Kind::kNone:
          break;
      }
    }
  }

  void WaitForInput(int timeout_ms) override {
    // A lone ESC waiting to be the Esc key is read again in time.
    if (keys_reader_.holding())
      timeout_ms = int(std::clamp<int64_t>(keys_reader_.deadline_ms() - MonotonicMs(), 0, timeout_ms));
    tty_->WaitForInput(timeout_ms);
    Poke();  // a resize or a continue, perhaps: the drawing thread looks
  }

  void ShowStatus(const PlayerStatus& status) override {
    Overlay overlay;
    overlay.help = help_;
    if (status.paused || MonotonicMs() < overlay_until_ms_) {
      overlay.status_line = StatusLine(status, !caps_.ascii_only);
      overlay.status = status;
    }
    if (overlay.status_line == posted_.status_line && overlay.help == posted_.help &&
        status.paused == posted_paused_)
      return;
    posted_ = overlay;
    posted_paused_ = status.paused;
    {
      std::lock_guard lock(mutex_);
      mailbox_overlay_ = overlay;
      overlay_full_ = true;
      paused_for_drawing_ = status.paused;
    }
    wake_.notify_one();
  }

 private:
  // The picture on screen now: the newest handed to the drawing thread.
  void SaveScreenshot() {
    std::lock_guard lock(mutex_);
    // The drawing thread only reads current_ outside the lock; it is
    // swapped in under it.
    const bool waiting = mailbox_full_;
    if (waiting ? mailbox_black_ : (current_black_ || current_.pixels.empty())) return;  // no picture now
    screenshots_.Save(waiting ? mailbox_.View() : current_.View());
  }

  void Poke() {
    {
      std::lock_guard lock(mutex_);
      poked_ = true;
    }
    wake_.notify_one();
  }

  void Stop() {
    if (worker_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stop_ = true;
      }
      wake_.notify_one();
      worker_.join();
    }
    tty_->Leave();
  }

  bool Stopping() {
    std::lock_guard lock(mutex_);
    return stop_;
  }

  // Lays the picture out on the terminal's present size and clears it.
  void Layout() {
    size_ = tty_->Size();
    const bool pixels = caps_.pixels != PixelProtocol::kNone && size_.width_px > 0 && size_.height_px > 0 &&
                        size_.cols > 0 && size_.rows > 1;
    // The last row is the on-screen display's (and images that reach it
    // make some terminals scroll).
    rect_ = terminal::FitPicture(size_.cols, size_.rows - 1);
    if (pixels) {
      const int cell_w = size_.width_px / size_.cols, cell_h = size_.height_px / size_.rows;
      pixel_renderer_ = std::make_unique<terminal::ChafaPixelRenderer>(
          caps_.pixels == PixelProtocol::kKitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS, caps_.info.get(),
          cell_w, cell_h);
    } else {
      pixel_renderer_.reset();
      if (!cell_renderer_) cell_renderer_ = std::make_unique<terminal::CellRenderer>(caps_.canvas_mode, caps_.ascii_only);
      cell_renderer_->Forget();
    }
    screen_.Reset(rect_);
    help_drawn_ = false;
    pending_ += "\033[0m\033[2J";
  }

  void MoveTo(int col, int row) {
    char buf[CHAFA_TERM_SEQ_LENGTH_MAX];
    pending_.append(buf, size_t(chafa_term_info_emit_cursor_to_pos(caps_.info.get(), buf, guint(col), guint(row)) - buf));
  }

  void ResetAttributes() {
    char buf[CHAFA_TERM_SEQ_LENGTH_MAX];
    pending_.append(buf, size_t(chafa_term_info_emit_reset_attributes(caps_.info.get(), buf) - buf));
    screen_.ForgetColours();
  }

  // The status row: the whole last row but its last cell, which some
  // terminals scroll for.
  void DrawStatusRow() {
    const int cols = size_.cols - 1;
    if (cols <= 0 || size_.rows < 2) return;
    MoveTo(0, size_.rows - 1);
    ResetAttributes();
    pending_ += overlay_.status_line.empty() ? std::string(size_t(cols), ' ')
                                             : terminal::StatusRow(overlay_.status, !caps_.ascii_only, cols);
  }

  void DrawHelp() {
    const std::vector<std::string> box = terminal::HelpBox(!caps_.ascii_only);
    help_rect_ = terminal::HelpBoxRect(terminal::CellWidth(box[0]), int(box.size()), size_.cols, size_.rows);
    ResetAttributes();
    for (int r = 0; r < help_rect_.rows; ++r) {
      MoveTo(help_rect_.col, help_rect_.row + r);
      pending_ += terminal::FirstCells(box[size_t(r)], help_rect_.cols);
    }
  }

  // Sends what is pending; false when the terminal did not take it all
  // before the thread was asked to stop.
  bool Flush() {
    while (sent_ < pending_.size()) {
      sent_ += tty_->Write(pending_.data() + sent_, pending_.size() - sent_, kWriteSliceMs);
      // A terminal that has gone takes nothing ever again; the program's
      // thread sees it too and ends the run.
      if (sent_ < pending_.size() && (Stopping() || tty_->gone())) return false;
      if (!tty_->InForeground()) break;  // the rest is dropped: see Draw
    }
    pending_.clear();
    sent_ = 0;
    return true;
  }

  // Out of memory here ends the run as it would on the program's thread:
  // that thread is told, and throws.
  void Run() {
    try {
      Draw();
    } catch (const std::bad_alloc&) {
      out_of_memory_.store(true);
    }
  }

  // Waits for something to do; false when asked to stop. Pictures and the
  // overlay are taken at most once per update interval.
  bool TakeWork(bool& fresh_picture, bool& fresh_overlay) {
    std::unique_lock lock(mutex_);
    const auto idle_until = SteadyClock::now() + (paused_for_drawing_ ? kPausedIdleWait : kIdleWait);
    for (;;) {
      if (stop_) return false;
      const auto now = SteadyClock::now();
      const bool waiting = mailbox_full_ || overlay_full_;
      if ((waiting && now >= next_update_) || poked_ || now >= idle_until) break;
      wake_.wait_until(lock, waiting ? std::min(idle_until, next_update_) : idle_until);
    }
    poked_ = false;
    if (SteadyClock::now() < next_update_) return true;
    if (mailbox_full_) {
      std::swap(mailbox_, current_);
      current_black_ = mailbox_black_;
      mailbox_full_ = false;
      fresh_picture = true;
    }
    if (overlay_full_) {
      overlay_ = mailbox_overlay_;
      overlay_full_ = false;
      fresh_overlay = true;
    }
    if (fresh_picture || fresh_overlay) next_update_ = SteadyClock::now() + kUpdateInterval;
    return true;
  }

  void Draw() {
    // The program's own thread must find a processor free at each retrace
    // and at the end of each wait, even on a busy host; drawing comes
    // second. So this thread runs as a batch job at the lowest priority,
    // and chafa on it alone (the runs handed to it are short anyway).
    sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
    chafa_set_n_threads(1);
    BlockRunSignalsOnThisThread();
    terminal::Tty::PrepareThread();
    Layout();
    bool have_picture = false;
    for (;;) {
      bool fresh_picture = false, fresh_overlay = false;
      if (!TakeWork(fresh_picture, fresh_overlay)) return;
      have_picture = have_picture || fresh_picture;
      // Stopped and continued: nothing is drawn in the background, and the
      // picture is drawn whole once the screen is taken again.
      const bool retaken = tty_->FollowJobControl();
      if (!tty_->InForeground()) {
        pending_.clear();
        sent_ = 0;
        continue;
      }
      const bool resized = terminal::Tty::TakeResized() || retaken;
      if (resized) Layout();
      const bool help_changed = overlay_.help != help_drawn_;
      const bool redraw_picture = have_picture && (fresh_picture || resized || help_changed);
      if (redraw_picture) {
        const Picture picture = current_.View();
        if (pixel_renderer_) {
          if (resized || help_changed) pixel_renderer_->Forget();
          pixel_renderer_->Render(picture, rect_, pending_);
        } else {
          // The help covers its cells; once gone they are sent again.
          if (help_changed && !overlay_.help) screen_.Cover({});
          if (fresh_picture || resized) cell_renderer_->Render(picture, screen_);
          screen_.EmitChanges(pending_);
        }
      } else if (help_changed && !overlay_.help) {
        pending_ += "\033[0m\033[2J";  // no picture yet to draw over the help
      }
      help_drawn_ = overlay_.help;
      // Cells under the help are not sent while it is there; images are.
      if (overlay_.help && (help_changed || resized || (redraw_picture && pixel_renderer_))) {
        DrawHelp();
        if (!pixel_renderer_) screen_.Cover(help_rect_);
      }
      if (fresh_overlay || resized || help_changed) DrawStatusRow();
      // The whole update goes out before the next is made; pictures that
      // arrive meanwhile replace each other in the mailbox.
      if (!Flush()) return;
    }
  }

  std::unique_ptr<terminal::Tty> tty_;
  terminal::TerminalCaps caps_;
  Screenshots screenshots_;
  std::atomic<bool> out_of_memory_{false};  // on the drawing thread

  // The program's thread's.
  terminal::KeyReader keys_reader_;
  std::vector<KeyPress> keys_;
  int64_t overlay_until_ms_ = 0;
  bool help_ = false;
  Overlay posted_;  // the last overlay handed to the drawing
  bool posted_paused_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  OwnedPicture mailbox_;  // the newest picture, not yet taken for drawing
  bool mailbox_black_ = false;  // ... black, for a moment with no picture
  bool mailbox_full_ = false;
  Overlay mailbox_overlay_;
  bool overlay_full_ = false;
  bool stop_ = false;
  bool paused_for_drawing_ = false;
  bool poked_ = false;  // look again: the terminal may have been resized
  std::thread worker_;

  // The drawing thread's (current_ and current_black_ are swapped in under
  // the lock, and read by screenshots under it).
  OwnedPicture current_;
  bool current_black_ = false;
  Overlay overlay_;
  SteadyClock::time_point next_update_{};
  terminal::TtySize size_;
  CellRect rect_;
  CellRect help_rect_;  // where the help is drawn
  bool help_drawn_ = false;
  terminal::CellScreen screen_;
  std::unique_ptr<terminal::CellRenderer> cell_renderer_;
  std::unique_ptr<terminal::ChafaPixelRenderer> pixel_renderer_;
  std::string pending_;
  size_t sent_ = 0;
};

// One graphics mode of a run on the screen: the screen keeps what it shows
// when the mode ends, until the next picture.
class TerminalModeDisplay final : public Display {
 public:
  explicit TerminalModeDisplay(TerminalScreen& screen) : screen_(screen) {}
  void Present(const Picture& picture, int64_t /*refresh*/) override { screen_.Present(picture); }

 private:
  TerminalScreen& screen_;
};

std::unique_ptr<Display> TerminalScreen::OpenDisplay(const DisplayRequest& /*request*/, std::string& /*why*/) {
  return std::make_unique<TerminalModeDisplay>(*this);
}

std::unique_ptr<TerminalScreen> OpenScreen(const DisplayRequest& request, std::string& why) {
  terminal::TerminalCaps caps;
  if (!terminal::DetectTerminalCaps(environ, caps, why)) return nullptr;
  std::unique_ptr<terminal::Tty> tty = terminal::Tty::Open(why);
  if (!tty) return nullptr;
  const terminal::TtySize size = tty->Size();
  if (size.cols < terminal::kMinScreenCols || size.rows < terminal::kMinScreenRows) {
    why = "the terminal is " + std::to_string(size.cols) + " x " + std::to_string(size.rows) +
          " cells, smaller than " + std::to_string(terminal::kMinScreenCols) + " x " +
          std::to_string(terminal::kMinScreenRows);
    return nullptr;
  }
  // What the program wrote before graphics start-up belongs on the normal
  // screen, ahead of the switch.
  std::fflush(stdout);
  auto screen = std::make_unique<TerminalScreen>(std::move(tty), std::move(caps), request);
  screen->Start();
  return screen;
}

// A screen for one run that has none: pictures, and the keys that end it.
class OneRunDisplay final : public Display {
 public:
  explicit OneRunDisplay(std::unique_ptr<TerminalScreen> screen) : screen_(std::move(screen)) {}
  void Present(const Picture& picture, int64_t /*refresh*/) override {
    screen_->Present(picture);
    commands_.clear();
    screen_->Poll(commands_);
    for (const PlayerCommand& command : commands_)
      if (command.kind == PlayerCommand::Kind::kStop) throw RunInterrupted{ExitStatusForSignal(SIGINT)};
  }

 private:
  std::unique_ptr<TerminalScreen> screen_;
  std::vector<PlayerCommand> commands_;
};

}  // namespace

std::unique_ptr<Screen> OpenTerminalScreen(const DisplayRequest& request, std::string& why) {
  return OpenScreen(request, why);
}

std::unique_ptr<Display> OpenTerminalDisplay(const DisplayRequest& request, std::string& why) {
  std::unique_ptr<TerminalScreen> screen = OpenScreen(request, why);
  if (!screen) return nullptr;
  return std::make_unique<OneRunDisplay>(std::move(screen));
}

}  // namespace platform
