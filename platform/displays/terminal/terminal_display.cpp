#include "displays/terminal/terminal_display.h"

#include <chafa.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <condition_variable>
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
#include "displays/terminal/terminal_keys.h"
#include "displays/terminal/terminal_layout.h"
#include "displays/terminal/tty.h"
#include "machine/interrupt.h"

extern char** environ;

namespace platform {
namespace {

using terminal::CellRect;
using terminal::PixelProtocol;

// Updates are at most every other retrace: 35 a second.
constexpr int64_t kRetracesPerUpdate = 2;
// How long the drawing thread sleeps when nothing happens, so that a resize
// of a still picture is still followed.
constexpr auto kIdleWait = std::chrono::milliseconds(50);
// While the machine is paused nothing new comes; the program's thread, which
// gets the resize signal, wakes the drawing thread for a resize.
constexpr auto kPausedIdleWait = std::chrono::milliseconds(2000);
// How long one write may wait for the terminal before the thread looks
// whether it should stop.
constexpr int kWriteSliceMs = 20;
// While paused the program's thread waits for a key; a signal interrupts
// the wait (the other threads keep them off), and this is a backstop.
constexpr int kPausedWakeMs = 1000;

class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(std::unique_ptr<terminal::Tty> tty, terminal::TerminalCaps caps, const DisplayRequest& request)
      : tty_(std::move(tty)),
        caps_(std::move(caps)),
        screenshots_(request.title),
        screen_(caps_.info.get(), caps_.canvas_mode) {
    // Lines on standard error would land on the picture: where it is this
    // terminal, they wait until the terminal is given back.
    screenshots_.HoldMessages(::isatty(STDERR_FILENO) != 0);
  }

  ~TerminalDisplay() override { Stop(); }

  void Start() {
    // Whether real pixels can be sent is asked of the terminal itself.
    tty_->Enter();
    caps_.pixels = terminal::QueryPixelProtocol(*tty_, caps_.pixels);
    // Kitty keeps images apart from the text; drop them with the screen.
    if (caps_.pixels == PixelProtocol::kKitty) tty_->SetExtraLeave("\033_Ga=d,d=A\033\\");
    worker_ = std::thread([this] { Run(); });
  }

  void Present(const Picture& picture, int64_t refresh) override {
    if (refresh < next_update_) return;
    next_update_ = refresh + kRetracesPerUpdate;
    shown_ = OwnedPicture::From(picture);
    {
      std::lock_guard lock(mutex_);
      mailbox_ = shown_;
      mailbox_full_ = true;
    }
    wake_.notify_one();
  }

  // Keys: q and Esc end the run as Ctrl+C does, p pauses, s saves a
  // screenshot; every other key is swallowed.
  bool Poll() override {
    HandleInput();
    return !stop_asked_;
  }

  bool TakePauseRequest() override {
    const bool requested = pause_asked_;
    pause_asked_ = false;
    return requested;
  }

  bool WaitWhilePaused() override {
    paused_ = true;
    SetDrawingPaused(true);
    while (paused_ && !stop_asked_ && !PendingSignal()) {
      tty_->WaitForInput(kPausedWakeMs);
      Poke();  // a resize or a continue, perhaps: the drawing thread looks
      HandleInput();
    }
    paused_ = false;
    SetDrawingPaused(false);
    return !stop_asked_;
  }

  void Close(const Picture& /*last*/, int64_t /*refresh*/) override { Stop(); }

 private:
  void SetDrawingPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_for_drawing_ = paused;
    poked_ = true;
  }

  void Poke() {
    {
      std::lock_guard lock(mutex_);
      poked_ = true;
    }
    wake_.notify_one();
  }

  void HandleInput() {
    char bytes[256];
    const size_t n = tty_->Read(bytes, sizeof bytes);
    if (out_of_memory_.load()) throw std::bad_alloc();
    if (tty_->gone()) {
      // Nobody can see or stop the run any more: it ends as a hang-up ends
      // a program, at once.
      RecordInterrupt(SIGHUP);
      return;
    }
    for (const terminal::TerminalKey key : terminal::ParseKeys({bytes, n})) {
      switch (key) {
        case terminal::TerminalKey::kStop:
          stop_asked_ = true;
          break;
        case terminal::TerminalKey::kScreenshot:
          if (!shown_.pixels.empty()) screenshots_.Save(shown_.View());
          break;
        case terminal::TerminalKey::kPause:
          if (paused_) paused_ = false;
          else pause_asked_ = true;
          break;
        case terminal::TerminalKey::kOther:
          paused_ = false;
          break;
      }
    }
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
    const terminal::TtySize size = tty_->Size();
    const bool pixels = caps_.pixels != PixelProtocol::kNone && size.width_px > 0 && size.height_px > 0 &&
                        size.cols > 0 && size.rows > 1;
    // Images that reach the bottom row make some terminals scroll; pixels
    // leave it free.
    rect_ = terminal::FitPicture(size.cols, pixels ? size.rows - 1 : size.rows);
    if (pixels) {
      const int cell_w = size.width_px / size.cols, cell_h = size.height_px / size.rows;
      pixel_renderer_ = std::make_unique<terminal::ChafaPixelRenderer>(
          caps_.pixels == PixelProtocol::kKitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS, caps_.info.get(),
          cell_w, cell_h);
    } else {
      pixel_renderer_.reset();
      if (!cell_renderer_) cell_renderer_ = std::make_unique<terminal::CellRenderer>(caps_.canvas_mode, caps_.ascii_only);
      cell_renderer_->Forget();
    }
    screen_.Reset(rect_);
    pending_ += "\033[0m\033[2J";
  }

  // Sends what is pending; false when the terminal did not take it all
  // before the thread was asked to stop.
  bool Flush() {
    while (sent_ < pending_.size()) {
      sent_ += tty_->Write(pending_.data() + sent_, pending_.size() - sent_, kWriteSliceMs);
      // A terminal that has gone takes nothing ever again; the program's
      // thread sees it too and ends the run.
      if (sent_ < pending_.size() && (Stopping() || tty_->gone())) return false;
      if (!tty_->InForeground()) break;  // the rest is dropped: see Run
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
      bool fresh = false;
      {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, paused_for_drawing_ ? kPausedIdleWait : kIdleWait,
                       [this] { return stop_ || mailbox_full_ || poked_; });
        poked_ = false;
        if (stop_) return;
        if (mailbox_full_) {
          std::swap(mailbox_, current_);
          mailbox_full_ = false;
          fresh = have_picture = true;
        }
      }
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
      if (!have_picture || !(fresh || resized)) {
        if (!Flush()) return;
        continue;
      }
      const Picture picture = current_.View();
      if (pixel_renderer_) {
        if (resized) pixel_renderer_->Forget();
        pixel_renderer_->Render(picture, rect_, pending_);
      } else {
        cell_renderer_->Render(picture, screen_);
        screen_.EmitChanges(pending_);
      }
      // The whole update goes out before the next is made; pictures that
      // arrive meanwhile replace each other in the mailbox.
      if (!Flush()) return;
    }
  }

  std::unique_ptr<terminal::Tty> tty_;
  terminal::TerminalCaps caps_;
  Screenshots screenshots_;
  int64_t next_update_ = 0;  // first retrace that may start an update
  OwnedPicture shown_;       // the picture last handed to the drawing
  bool stop_asked_ = false, pause_asked_ = false, paused_ = false;
  std::atomic<bool> out_of_memory_{false};  // on the drawing thread

  std::mutex mutex_;
  std::condition_variable wake_;
  OwnedPicture mailbox_;
  bool mailbox_full_ = false;
  bool stop_ = false;
  bool paused_for_drawing_ = false;
  bool poked_ = false;  // look again: the terminal may have been resized
  std::thread worker_;

  // The drawing thread's own.
  OwnedPicture current_;
  CellRect rect_;
  terminal::CellScreen screen_;
  std::unique_ptr<terminal::CellRenderer> cell_renderer_;
  std::unique_ptr<terminal::ChafaPixelRenderer> pixel_renderer_;
  std::string pending_;
  size_t sent_ = 0;
};

}  // namespace

std::unique_ptr<Display> OpenTerminalDisplay(const DisplayRequest& request, std::string& why) {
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
  auto display = std::make_unique<TerminalDisplay>(std::move(tty), std::move(caps), request);
  display->Start();
  return display;
}

}  // namespace platform
