// The browser display: the picture drawn into the page's canvas.
//
// The machine presents a picture at every retrace (70 Hz) while the browser
// paints at the monitor's rate. So the display only hands the newest
// picture to the screen, and the screen draws it when the browser asks for
// an animation frame: the canvas always holds one complete picture, and
// nothing is scaled for a frame nobody sees. The picture keeps its 4:3
// shape, letterboxed in the stage, drawn at the screen's own pixel density
// with the window's sharp scaler.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scaling/four_three.h"
#include "scaling/sharp_scale.h"
#include "machine/display.h"

namespace platform {

// The page's canvas. It outlives the runs, so the last picture of a run
// stays on it (and can be saved, and is drawn again when the stage is
// resized) after the display that showed it has gone.
class CanvasScreen {
 public:
  // True when the page gave the module a canvas with a 2D context.
  bool CanDraw();

  // Forgets the picture and blanks the canvas: a new run starts black.
  void Clear();

  // The newest picture, drawn at the next frame.
  void Offer(const Picture& picture);

  // An animation frame with a stage of `stage_w` x `stage_h` device
  // pixels: draws the newest picture if it is not on the canvas yet or the
  // stage changed size.
  void Frame(int stage_w, int stage_h);

  // Draws the newest picture now, at the last stage size (a run's end).
  void Flush();

  // The picture on the canvas (no pixels when there is none).
  const OwnedPicture& shown() const { return shown_; }

 private:
  void Draw(bool full);

  OwnedPicture latest_;
  bool fresh_ = false;  // latest_ is not on the canvas yet
  OwnedPicture shown_;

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

// Opens the display on `screen`, or returns null with the reason when the
// page has no canvas that can draw.
std::unique_ptr<Display> OpenCanvasDisplay(const DisplayRequest& request, CanvasScreen& screen, std::string& why);

}  // namespace platform
