#include "displays/canvas/canvas_display.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>

#include "scaling/four_three.h"

namespace platform {
namespace {

EM_JS(int, CanvasCanDraw, (), {
  const canvas = Module['canvas'];
  if (!canvas || !canvas.getContext) return 0;
  Module['vgademosContext'] = canvas.getContext('2d', {alpha : false});
  return Module['vgademosContext'] ? 1 : 0;
});

EM_JS(void, CanvasClear, (), {
  const context = Module['vgademosContext'];
  if (context) context.clearRect(0, 0, context.canvas.width, context.canvas.height);
});

// Something to show changed (a picture, the player's state): the page
// draws it at its next animation frame.
EM_JS(void, CanvasWantFrame, (), {
  if (Module['onWantFrame']) Module['onWantFrame']();
});

// Puts the rectangle (dx, dy, dw, dh) of a w x h RGBA picture on the canvas,
// which is made w x h device pixels and placed at (x, y) device pixels in
// its stage. The ImageData views the module's memory: nothing is copied
// before the browser's own upload. A canvas drawn from a worker (an
// OffscreenCanvas) has no style there: Module.onPlace places it instead.
EM_JS(void, CanvasPut, (const uint8_t* rgba, int w, int h, int x, int y, int dx, int dy, int dw, int dh), {
  const context = Module['vgademosContext'];
  const canvas = context.canvas;
  if (canvas.width != w || canvas.height != h) {
    canvas.width = w;
    canvas.height = h;
  }
  if (Module['onPlace']) {
    Module['onPlace'](x, y, w, h);
  } else {
    const ratio = window.devicePixelRatio || 1;
    canvas.style.left = (x / ratio) + 'px';
    canvas.style.top = (y / ratio) + 'px';
    canvas.style.width = (w / ratio) + 'px';
    canvas.style.height = (h / ratio) + 'px';
  }
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4);
  context.putImageData(new ImageData(pixels, w, h), 0, 0, dx, dy, dw, dh);
});

}  // namespace

bool CanvasScreen::CanDraw() { return CanvasCanDraw() != 0; }

void CanvasScreen::BeginRun(bool displays) {
  displays_ = displays;
  commands_.clear();
}

void CanvasScreen::Push(const PlayerCommand& command) {
  using Kind = PlayerCommand::Kind;
  if (command.kind == Kind::kSeekTo && !commands_.empty() && commands_.back().kind == Kind::kSeekTo) {
    commands_.back() = command;
  } else {
    commands_.push_back(command);
  }
}

std::unique_ptr<Display> CanvasScreen::OpenDisplay(const DisplayRequest& request, std::string& why) {
  if (!displays_) {
    why = "the page was asked for no display";
    return nullptr;
  }
  if (!CanDraw()) {
    why = "the page has no canvas that can draw";
    return nullptr;
  }
  return std::make_unique<CanvasDisplay>(request, *this);
}

void CanvasScreen::ShowBlack() {
  latest_.pixels.clear();
  latest_.width = latest_.height = 0;
  fresh_ = true;
  CanvasWantFrame();
}

void CanvasScreen::Poll(std::vector<PlayerCommand>& commands) {
  commands.insert(commands.end(), commands_.begin(), commands_.end());
  commands_.clear();
}

void CanvasScreen::WaitForInput(int timeout_ms) {
  if (commands_.empty()) wait_ms_(timeout_ms);
}

void CanvasScreen::ShowStatus(const PlayerStatus& status) {
  const bool changed = status.paused != status_.paused || status.loop != status_.loop ||
                       status.speed_log2 != status_.speed_log2 || status.seeking != status_.seeking;
  status_ = status;
  // While playing, the pictures ask for frames; a paused screen only when
  // its state changed.
  if (changed) CanvasWantFrame();
}

void CanvasScreen::Offer(const Picture& picture) {
  // Into the storage of the last one: no allocation at 70 Hz.
  latest_.Assign(picture);
  fresh_ = true;
  CanvasWantFrame();
}

void CanvasScreen::Frame(int stage_w, int stage_h) {
  if (latest_.pixels.empty()) {
    // The moment has no picture: the stage's black shows through.
    if (fresh_) CanvasClear();
    fresh_ = false;
    source_w_ = source_h_ = 0;  // the next picture is drawn whole
    return;
  }
  const bool reconfigure =
      stage_w != stage_w_ || stage_h != stage_h_ || latest_.width != source_w_ || latest_.height != source_h_;
  if (!fresh_ && !reconfigure) return;
  if (reconfigure) {
    stage_w_ = stage_w;
    stage_h_ = stage_h;
    source_w_ = latest_.width;
    source_h_ = latest_.height;
    placed_ = FitFourThree(std::max(stage_w, 0), std::max(stage_h, 0));
    if (placed_.w > 0 && placed_.h > 0) {
      scaler_.Configure(source_w_, source_h_, placed_.w, placed_.h);
      rgba_.assign(size_t(placed_.w) * size_t(placed_.h), 0xFF000000u);
    }
  }
  // A stage with no room (a hidden page) draws nothing.
  if (placed_.w > 0 && placed_.h > 0) Draw(reconfigure);
  fresh_ = false;
}

void CanvasScreen::Draw(bool full) {
  for (size_t i = 0; i < 256; ++i) {
    const Rgb8 c = latest_.palette[i];
    colors_[i] = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | 0xFF000000u;
  }
  const std::span<const PixelRect> changed = scaler_.Draw(latest_.pixels, colors_, rgba_.data(), size_t(placed_.w) * 4);
  FitRect box{0, 0, placed_.w, placed_.h};
  if (!full) {
    if (changed.empty()) return;
    int x0 = placed_.w, y0 = placed_.h, x1 = 0, y1 = 0;
    for (const PixelRect& r : changed) {
      x0 = std::min(x0, r.x);
      y0 = std::min(y0, r.y);
      x1 = std::max(x1, r.x + r.w);
      y1 = std::max(y1, r.y + r.h);
    }
    box = {x0, y0, x1 - x0, y1 - y0};
  }
  CanvasPut(reinterpret_cast<const uint8_t*>(rgba_.data()), placed_.w, placed_.h, placed_.x, placed_.y, box.x, box.y,
            box.w, box.h);
}

CanvasDisplay::CanvasDisplay(const DisplayRequest& request, CanvasScreen& screen)
    : screen_(screen), width_(request.width), height_(request.height) {}

void CanvasDisplay::Present(const Picture& picture, int64_t /*refresh*/) {
  if (picture.width != width_ || picture.height != height_) return;
  screen_.Offer(picture);
}

void CanvasDisplay::Close(const Picture& last, int64_t refresh) {
  // The last picture stays on the screen after the display has gone.
  Present(last, refresh);
}

}  // namespace platform
