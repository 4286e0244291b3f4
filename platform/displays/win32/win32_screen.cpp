/*
 * Shows a run's pictures in two steps. Present scales a picture into the letterboxed
 * picture_canvas_ and notes which rectangles changed; ShowStatus then stores the player's state
 * and flushes those rectangles to the window, or the whole canvas with the overlay on top. Poll
 * pumps the message queue: WindowProcedure passes each message to its Win32Screen, where keys
 * become queued commands or window actions, and Poll hands the queue to the caller. Open must
 * succeed first, since the window's first size message is what gives the canvas its size.
 */
#include "displays/win32/win32_screen.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "scaling/four_three.h"
#include "scaling/sharp_scale.h"
#include "displays/win32/win32_keys.h"
#include "displays/win32/win32_overlay.h"
#include "displays/win32/win32_screenshot.h"
#include "machine/interrupt_event.h"
#include "machine/key_map.h"

namespace platform {
namespace {

constexpr wchar_t kWindowClass[] = L"vgademos picture window";

// The status line and bar stay this long after each command.
constexpr ULONGLONG kStatusShownMs = 1500;

// A 32-bit top-down DIB selected into a memory DC of its own.
class Canvas {
 public:
  ~Canvas() { Release(); }

  // Replaces the bitmap with a black one of the new size. An empty size just frees the old one and
  // counts as success; after that, or after a failure, pixels() is null and the width and height
  // are 0, which the drawing code tests for.
  bool Resize(int width, int height) {
    Release();
    if (width <= 0 || height <= 0) return true;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc_ || !bitmap_ || !bits) {
      Release();
      return false;
    }
    // The bitmap that came with the DC is remembered, because ours has to be deselected before it
    // can be deleted.
    old_ = SelectObject(dc_, bitmap_);
    pixels_ = static_cast<uint32_t*>(bits);
    width_ = width;
    height_ = height;
    Clear();
    return true;
  }

  void Clear() {
    if (pixels_) std::memset(pixels_, 0, size_t(width_) * size_t(height_) * 4);
  }

  HDC dc() const { return dc_; }
  uint32_t* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  // Also cleans up after a Resize that failed half way, so each handle is tested. The order
  // matters: deselect the bitmap, delete it, then delete its DC.
  void Release() {
    if (dc_ && old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    old_ = nullptr;
    pixels_ = nullptr;
    width_ = height_ = 0;
  }

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
};

KeyModifiers HeldModifiers() {
  // A negative value means the key is down. GetKeyState follows the messages taken from the queue,
  // so it tells what was held when the key being handled was pressed, even if it has been released
  // since.
  return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

// The window's DPI (Windows 10 1607 and later), else the system's.
int DpiOf(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  // Looked up once at run time, not linked, so the program still starts on a Windows whose
  // user32.dll lacks the function.
  static const auto get_dpi = reinterpret_cast<GetDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi) {
    if (const UINT dpi = get_dpi(window)) return int(dpi);
  }
  HDC dc = GetDC(window);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(window, dc);
  return dpi > 0 ? dpi : 96;
}

class Win32Screen;

// A graphics mode of a run, presenting on the window.
class Win32Display final : public Display {
 public:
  explicit Win32Display(Win32Screen& screen) : screen_(screen) {}
  void Present(const Picture& picture, int64_t refresh) override;

 private:
  // A reference, not an owner: the screen must outlive the displays it opens.
  Win32Screen& screen_;
};

class Win32Screen final : public Screen {
 public:
  explicit Win32Screen(std::string title) : title_(std::move(title)), screenshots_(title_) {}

  ~Win32Screen() override {
    if (window_) {
      // DestroyWindow sends messages before it returns. With the pointer cleared first,
      // WindowProcedure gives them to the system instead of to an object being destroyed.
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      DestroyWindow(window_);
    }
  }

  // Registers the class, picks a first size and shows the window. On failure `why` holds the
  // reason and Windows' error number.
  bool Open(const DisplayRequest& request, std::string& why) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = WindowProcedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hbrBackground = nullptr;  // every pixel is ours: no flash of a background
    window_class.lpszClassName = kWindowClass;
    // The class stays registered for the process, so a second screen finds it there already, which
    // is no failure.
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      return Failed("cannot register the window class", why);

    // The first size: the largest whole multiple of the picture's height
    // that fits comfortably on the desktop, at 4:3.
    RECT work{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int work_w = int(work.right - work.left), work_h = int(work.bottom - work.top);
    const int picture_h = std::max(1, request.height);
    // Example: a picture 200 high on a work area 1920 by 1040 gives 884 / 200 = 4, so the client
    // area is 1066 by 800. A picture too tall for the desktop still gets a factor of 1.
    const int n = std::max(1, int(work_h * 0.85) / picture_h);
    int client_h = n * picture_h;
    int client_w = client_h * 4 / 3;
    if (client_w > work_w) {
      // On a narrow desktop the width decides instead, and the whole multiple is given up: a work
      // area 768 wide gives 691 by 518.
      client_w = work_w * 9 / 10;
      client_h = client_w * 3 / 4;
    }
    // The sizes so far are of the client area; the window is created with its borders and title
    // bar added. If that is larger than the work area, the window starts at the area's top left
    // corner, keeping the title bar in reach.
    RECT frame{0, 0, client_w, client_h};
    const DWORD style = WS_OVERLAPPEDWINDOW;
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int frame_w = int(frame.right - frame.left), frame_h = int(frame.bottom - frame.top);
    const int x = int(work.left) + std::max(0, (work_w - frame_w) / 2);
    const int y = int(work.top) + std::max(0, (work_h - frame_h) / 2);

    const std::wstring title = Widen(title_);
    // `this` travels to WindowProcedure in WM_NCCREATE, which sets window_ before this call
    // returns, since messages sent during creation already need it.
    window_ = CreateWindowExW(0, kWindowClass, title.c_str(), style, x, y, frame_w, frame_h, nullptr, nullptr,
                              instance, this);
    if (!window_) return Failed("cannot create a window", why);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    return true;
  }

  std::unique_ptr<Display> OpenDisplay(const DisplayRequest& request, std::string& why) override {
    if (request.width <= 0 || request.height <= 0) {
      why = "no picture size";
      return nullptr;
    }
    return std::make_unique<Win32Display>(*this);
  }

  void ShowBlack() override {
    // The picture's pixels go too, so that neither a resize nor a screenshot brings back the old
    // picture while the screen is black.
    has_picture_ = false;
    picture_.pixels.clear();
    picture_canvas_.Clear();
    // The canvas was blanked without the scaler's doing, so the scaler is configured again. The
    // sizes are raised to at least 1 because this can run before any picture or layout.
    scaler_.Configure(std::max(1, picture_w_), std::max(1, picture_h_), std::max(1, fit_.w), std::max(1, fit_.h));
    all_dirty_ = true;
  }

  // Draws into the canvas only; the window changes at the next flush. A picture without a size is
  // ignored and the last one stays.
  void Present(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return;
    // The picture is copied because redraws after a resize, and screenshots, need it after this
    // call has returned.
    picture_.width = picture.width;
    picture_.height = picture.height;
    picture_.pixels.assign(picture.pixels.begin(), picture.pixels.end());
    picture_.palette = picture.palette;
    picture_.colors = picture.colors;
    // A new picture size needs a new scale even though the window is unchanged. Equal sizes skip
    // this, so the canvas is not cleared for each frame.
    if (picture.width != picture_w_ || picture.height != picture_h_) {
      picture_w_ = picture.width;
      picture_h_ = picture.height;
      LayOut();
    }
    DrawPicture();
  }

  // Handles every waiting message without blocking, then appends the commands they gave rise to.
  // Once the window has been closed, each later call adds a stop command as well.
  void Poll(std::vector<PlayerCommand>& commands) override {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        closed_ = true;
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // The status time starts here for player commands, while Act starts it for the window's own
    // actions.
    if (!pending_.empty()) status_until_ms_ = GetTickCount64() + kStatusShownMs;
    commands.insert(commands.end(), pending_.begin(), pending_.end());
    pending_.clear();
    if (closed_) commands.push_back({PlayerCommand::Kind::kStop, 0});
  }

  void WaitForInput(int timeout_ms) override {
    HANDLE interrupt = InterruptEvent();
    // Wakes on a message, on the interrupt event or after the timeout, whichever is first.
    // MWMO_INPUTAVAILABLE makes it return for messages already seen but still in the queue, which
    // would otherwise wait out the timeout. A negative timeout counts as 0.
    MsgWaitForMultipleObjectsEx(1, &interrupt, DWORD(std::max(timeout_ms, 0)), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }

  void ShowStatus(const PlayerStatus& status) override {
    // The title is set only when the paused state flips, not at each status.
    if (status.paused != status_.paused) {
      const std::wstring title = Widen(status.paused ? title_ + " (paused)" : title_);
      SetWindowTextW(window_, title.c_str());
    }
    // Stored before the flush, which reads it both to decide whether the overlay is up and to draw
    // it.
    status_ = status;
    Flush();
  }

 private:
  static bool Failed(const char* what, std::string& why) {
    why = std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }

  // The overlay is up: for a while after each command, while paused, while
  // the keys' help is asked for, and while there is no picture (the black
  // of a text mode, as in wavemesh's opening pause, then shows that time
  // passes).
  bool OverlayShown() const {
    return help_ || status_.paused || !has_picture_ || GetTickCount64() < status_until_ms_;
  }

  // Places the picture in the window and redraws it whole.
  void LayOut() {
    RECT client{};
    GetClientRect(window_, &client);
    const int w = int(client.right - client.left), h = int(client.bottom - client.top);
    if (w <= 0 || h <= 0) return;  // minimised: kept as it was
    if (w != picture_canvas_.width() || h != picture_canvas_.height()) {
      picture_canvas_.Resize(w, h);
      // An empty canvas has no bitmap, so no memory is held for the overlay until Paint needs it.
      composed_.Resize(0, 0);  // made again when the overlay is next drawn
    } else {
      // The size is the same but the picture's may not be, so the old pixels are wiped before the
      // new scale is drawn.
      picture_canvas_.Clear();
    }
    fit_ = FitFourThree(w, h);
    // Before the first picture there is no size to scale from; Present calls LayOut again once
    // there is one.
    if (picture_w_ > 0 && fit_.w > 0 && fit_.h > 0) scaler_.Configure(picture_w_, picture_h_, fit_.w, fit_.h);
    if (has_picture_) DrawPicture();
    all_dirty_ = true;
  }

  // Scales the kept picture into its place on the canvas and adds the changed parts to dirty_.
  // Does nothing while there is no canvas, no room or no picture.
  void DrawPicture() {
    if (!picture_canvas_.pixels() || fit_.w <= 0 || fit_.h <= 0 || picture_.pixels.empty()) return;
    uint32_t colors[256];
    for (size_t i = 0; i < 256; ++i) {
      const Rgb8 c = picture_.palette[i];
      // Example: red 255, green 128, blue 0 gives 0x00FF8000.
      colors[i] = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | uint32_t{c.b};  // a DIB's pixel: B, G, R, 0
    }
    const size_t pitch = size_t(picture_canvas_.width()) * 4;
    // The scaler draws from the picture's own corner, so its rectangles are moved by fit_ to
    // become window positions: with fit_ at (100, 0), a change at (10, 5) is noted as (110, 5).
    uint32_t* origin = picture_canvas_.pixels() + size_t(fit_.y) * size_t(picture_canvas_.width()) + size_t(fit_.x);
    for (const PixelRect& r : scaler_.Draw(picture_.pixels, colors, origin, pitch))
      dirty_.push_back({fit_.x + r.x, fit_.y + r.y, r.w, r.h});
    has_picture_ = true;
  }

  // Copies what changed to the window: with the overlay, the whole picture
  // through a second canvas that the overlay is drawn on.
  void Flush() {
    const bool overlay = OverlayShown();
    // overlay_drawn_ counts as a change because an overlay whose time is up still has to be wiped
    // from the window. While the overlay is up, each flush draws it anew, as the position moves
    // on.
    if (!overlay && !overlay_drawn_ && !all_dirty_ && dirty_.empty()) return;
    HDC dc = GetDC(window_);
    if (dc) {
      Paint(dc, overlay);
      ReleaseDC(window_, dc);
    }
  }

  void Paint(HDC dc, bool overlay) {
    const int w = picture_canvas_.width(), h = picture_canvas_.height();
    if (w > 0 && h > 0) {
      if (overlay) {
        if (composed_.width() != w || composed_.height() != h) composed_.Resize(w, h);
        // Starting from a fresh copy removes the last status text and keeps the overlay out of
        // picture_canvas_, which can then restore the window without redrawing the picture.
        BitBlt(composed_.dc(), 0, 0, w, h, picture_canvas_.dc(), 0, 0, SRCCOPY);
        RECT area{0, 0, w, h};
        const int dpi = DpiOf(window_);
        painter_.DrawStatus(composed_.dc(), area, status_, dpi);
        if (help_) painter_.DrawKeyHelp(composed_.dc(), area, dpi);
        BitBlt(dc, 0, 0, w, h, composed_.dc(), 0, 0, SRCCOPY);
      } else if (all_dirty_ || overlay_drawn_) {
        // The overlay covered parts that dirty_ does not list, so the first paint after it copies
        // everything.
        BitBlt(dc, 0, 0, w, h, picture_canvas_.dc(), 0, 0, SRCCOPY);
      } else {
        for (const PixelRect& r : dirty_) BitBlt(dc, r.x, r.y, r.w, r.h, picture_canvas_.dc(), r.x, r.y, SRCCOPY);
      }
    }
    overlay_drawn_ = overlay;
    all_dirty_ = false;
    dirty_.clear();
  }

  void ToggleFullscreen() {
    if (!fullscreen_) {
      // GetWindowPlacement fails unless the length is set first. The placement also records
      // whether the window was maximised.
      placement_.length = sizeof(placement_);
      GetWindowPlacement(window_, &placement_);
      MONITORINFO monitor{};
      monitor.cbSize = sizeof(monitor);
      // Without the monitor's size the window is left as it is: the style has not been touched yet
      // and fullscreen_ stays false.
      if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) return;
      const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
      SetWindowLongPtrW(window_, GWL_STYLE, (style & ~LONG_PTR{WS_OVERLAPPEDWINDOW}) | WS_POPUP);
      const RECT& r = monitor.rcMonitor;
      // The rectangle is the whole monitor, taskbar included. The new size arrives as WM_SIZE,
      // which lays the picture out again, so nothing is redrawn here.
      SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
      fullscreen_ = true;
    } else {
      const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
      SetWindowLongPtrW(window_, GWL_STYLE, (style & ~LONG_PTR{WS_POPUP}) | WS_OVERLAPPEDWINDOW);
      SetWindowPlacement(window_, &placement_);
      // Moves and sizes nothing: SWP_FRAMECHANGED makes Windows work out the borders again for the
      // restored style.
      SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
      fullscreen_ = false;
    }
  }

  void Act(const KeyPress& key) {
    const KeyAction action = ActionForKey(key);
    switch (action.kind) {
      case KeyAction::Kind::kNone:
        return;
      case KeyAction::Kind::kPlayer:
        // Queued, not carried out: the player acts on it after Poll has handed it over.
        pending_.push_back(action.command);
        return;
      case KeyAction::Kind::kFullscreen:
        ToggleFullscreen();
        break;
      case KeyAction::Kind::kScreenshot:
        // The machine's picture only, never the overlay.
        if (has_picture_) screenshots_.Save(picture_.View());
        break;
      case KeyAction::Kind::kHelp:
        help_ = !help_;
        break;
    }
    // Reached by the window's own actions, so these show the status line for a while too, and the
    // next flush copies the whole window.
    status_until_ms_ = GetTickCount64() + kStatusShownMs;
    all_dirty_ = true;
  }

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_CLOSE:
        closed_ = true;  // the run ends at the next poll; the window goes with the screen
        return 0;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (const auto key = KeyFromVirtualKey(uint32_t(wparam), HeldModifiers())) {
          // For a named key the system's own handling is skipped, so Alt+Enter and F11 do nothing
          // beyond what Act does.
          Act(*key);
          return 0;
        }
        break;  // Alt+F4 and the rest go on to the system
      case WM_CHAR:
        if (const auto character = utf16_.Add(char16_t(wparam))) {
          if (const auto key = KeyFromCharacter(*character, HeldModifiers())) Act(*key);
        }
        return 0;
      case WM_SYSCHAR:
        if (wparam == VK_RETURN) return 0;  // Alt+Enter was ours: no beep
        break;
      case WM_SIZE:
        if (wparam != SIZE_MINIMIZED) {
          // The canvas must have the new size before the flush copies it. Painting at once keeps
          // the picture in step while the border is dragged.
          LayOut();
          Flush();
        }
        return 0;
      case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        // Windows suggests a rectangle that keeps the window's apparent size on the new monitor.
        // The resize comes back as WM_SIZE, and the overlay asks for the DPI at each paint, so no
        // more is needed here.
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window_, &paint);
        // The part to repaint may be one that another window covered, which dirty_ knows nothing
        // of, so the whole canvas is copied.
        all_dirty_ = true;
        if (dc) Paint(dc, OverlayShown());
        EndPaint(window_, &paint);
        return 0;
      }
      default:
        break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
  }

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The first message that carries the pointer given to CreateWindowExW. A message that comes
    // before it finds no screen below and gets the system's handling.
    if (message == WM_NCCREATE) {
      auto* screen = static_cast<Win32Screen*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      screen->window_ = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(screen));
    }
    auto* screen = reinterpret_cast<Win32Screen*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!screen) return DefWindowProcW(window, message, wparam, lparam);
    return screen->Handle(message, wparam, lparam);
  }

  // Must stay declared before screenshots_, which is built from it: members are initialised in the
  // order of their declaration.
  std::string title_;
  HWND window_ = nullptr;
  Canvas picture_canvas_;  // the picture, letterboxed: what the window shows without the overlay
  Canvas composed_;        // the picture with the overlay drawn over it
  OverlayPainter painter_;
  SharpScaler scaler_;
  FitRect fit_;
  // The picture size the scaler was last laid out for. ShowBlack keeps it, so the next picture of
  // the same size needs no new layout.
  int picture_w_ = 0, picture_h_ = 0;
  OwnedPicture picture_;  // the last picture presented, for screenshots and redraws
  bool has_picture_ = false;
  std::vector<PixelRect> dirty_;  // window pixels changed since the last flush
  bool all_dirty_ = true;
  bool overlay_drawn_ = false;  // the window now shows the overlay
  bool help_ = false;
  bool closed_ = false;
  bool fullscreen_ = false;
  WINDOWPLACEMENT placement_{};  // where the window was before fullscreen
  ULONGLONG status_until_ms_ = 0;
  PlayerStatus status_;
  // Filled by Act while messages are dispatched, emptied by Poll.
  std::vector<PlayerCommand> pending_;
  // Lives as long as the window because the two halves of a character come in separate messages.
  Utf16Joiner utf16_;
  Win32Screenshots screenshots_;
};

void Win32Display::Present(const Picture& picture, int64_t /*refresh*/) { screen_.Present(picture); }

}  // namespace

std::unique_ptr<Screen> OpenWin32Screen(const DisplayRequest& request, std::string& why) {
  auto screen = std::make_unique<Win32Screen>(request.title);
  if (!screen->Open(request, why)) return nullptr;
  return screen;
}

std::unique_ptr<Display> OpenWin32Display(const DisplayRequest& /*request*/, std::string& why) {
  why = "the window shows only programs whose pictures were found beforehand";
  return nullptr;
}

}  // namespace platform
