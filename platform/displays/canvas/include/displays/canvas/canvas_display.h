// The browser display: the picture drawn into the page's canvas.
//
// The machine presents a picture at every retrace (70 Hz) while the browser
// paints at the monitor's rate. So the display only hands the newest
// picture to the screen, which asks the page for an animation frame and
// draws it then: the canvas always holds one complete picture, and nothing
// is scaled for a frame nobody sees. The picture keeps its 4:3 shape,
// letterboxed in the stage, drawn at the screen's own pixel density with
// the window's sharp scaler.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scaling/four_three.h"
#include "scaling/sharp_scale.h"
#include "machine/display.h"
#include "machine/screen.h"

namespace platform {

// The page's canvas: the screen the player's runs show on. It outlives the
// runs, so the picture of the moment shown stays on it (and can be saved,
// and is drawn again when the stage is resized) after the run has gone.
// The page's controls come in as commands (Push); the player's state goes
// back to the page through status().
class CanvasScreen final : public Screen {
 public:
  // Hands control to the browser for up to `ms` milliseconds, or until
  // the page wakes the program (a command).
  using WaitMs = void (*)(double ms);

  explicit CanvasScreen(WaitMs wait_ms) : wait_ms_(wait_ms) {}

  // True when the page gave the module a canvas with a 2D context.
  bool CanDraw();

  // A new run: no commands left over from the last one. With `displays`
  // false, graphics start-up fails (the page's way to show that path).
  void BeginRun(bool displays);

  // A command from the page, for the next poll. A seek replaces a seek
  // still waiting, so that a drag never queues up replays behind it.
  void Push(const PlayerCommand& command);

  // The newest picture, drawn at the next frame.
  void Offer(const Picture& picture);

  // An animation frame with a stage of `stage_w` x `stage_h` device
  // pixels: draws the newest picture if it is not on the canvas yet or the
  // stage changed size.
  void Frame(int stage_w, int stage_h);

  // The picture the screen holds now (no pixels when the moment has none).
  const OwnedPicture& current() const { return latest_; }
  const PlayerStatus& status() const { return status_; }

  std::unique_ptr<Display> OpenDisplay(const DisplayRequest& request, std::string& why) override;
  void ShowBlack() override;
  void Poll(std::vector<PlayerCommand>& commands) override;
  void WaitForInput(int timeout_ms) override;
  void ShowStatus(const PlayerStatus& status) override;

 private:
  void Draw(bool full);

  WaitMs wait_ms_;
  bool displays_ = true;
  std::vector<PlayerCommand> commands_;
  PlayerStatus status_{};

  OwnedPicture latest_;
  bool fresh_ = false;  // latest_ (or its absence) is not on the canvas yet

  SharpScaler scaler_;
  FitRect placed_{};  // where the canvas sits in the stage
  int stage_w_ = 0, stage_h_ = 0;
  int source_w_ = 0, source_h_ = 0;
  std::vector<uint32_t> rgba_;
  uint32_t colors_[256] = {};
};

class CanvasDisplay final : public Display {
 public:
  CanvasDisplay(const DisplayRequest& request, CanvasScreen& screen);
  void Present(const Picture& picture, int64_t refresh) override;
  void Close(const Picture& last, int64_t refresh) override;

 private:
  CanvasScreen& screen_;
  int width_, height_;
};

}  // namespace platform
