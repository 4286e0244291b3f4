// The window back end on a real X server (the test is started under
// xvfb-run, at 24 and at 16 bits a pixel): its title, hidden until its
// first picture, the letterboxed 4:3 picture before and after a resize, and
// a close request from the window system ending the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "displays/window/sdl_window.h"
#include "machine/palette.h"

// Last: Xlib's macros (None, Bool, Status...) would clash with the rest.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

constexpr int kWidth = 640, kHeight = 350;
constexpr uint8_t kWhite = 15;

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    std::string why;
    display_ = OpenSdlWindow({"wavemesh", kWidth, kHeight}, why);
    ASSERT_NE(display_, nullptr) << why;
    for (Uint32 id = 1; id < 16 && !window_; ++id) window_ = SDL_GetWindowFromID(id);
    ASSERT_NE(window_, nullptr);
    for (int i = 0; i < 16; ++i) {
      const Rgb6 c = EgaDefaultColors()[size_t(i)];
      palette_[size_t(i)] = Widen(c);
    }
    pixels_.assign(size_t(kWidth) * kHeight, kWhite);
  }

  void PresentWhite() {
    display_->Present({kWidth, kHeight, pixels_, palette_, 16}, ++refresh_);
  }

  // Polls until the window surface is `w` x `h` pixels (the X server sends
  // the new size back a moment after the request).
  // The back end pumps events at most every few milliseconds, so each poll
  // comes after a pause; one more after the size is seen lets it act on it.
  SDL_Surface* WaitForSize(int w, int h) {
    for (int i = 0; i < 200; ++i) {
      SDL_Delay(10);
      EXPECT_TRUE(display_->Poll());
      int now_w = 0, now_h = 0;
      SDL_GetWindowSize(window_, &now_w, &now_h);
      if (now_w == w && now_h == h) {
        SDL_Delay(10);
        EXPECT_TRUE(display_->Poll());
        return SDL_GetWindowSurface(window_);
      }
    }
    return nullptr;
  }

  // Checks that the surface is white exactly inside `inside` and black
  // elsewhere, whatever its pixel format.
  static void ExpectPicture(SDL_Surface* s, SDL_Rect inside) {
    const int bytes = s->format->BytesPerPixel;
    ASSERT_TRUE(bytes == 2 || bytes == 4) << bytes << " bytes per pixel";
    int wrong = 0;
    for (int y = 0; y < s->h; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < s->w; ++x) {
        Uint32 value = 0;
        if (bytes == 4) {
          std::memcpy(&value, row + x * 4, 4);
        } else {
          Uint16 v16 = 0;
          std::memcpy(&v16, row + x * 2, 2);
          value = v16;
        }
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(value, s->format, &r, &g, &b);
        const bool in = x >= inside.x && x < inside.x + inside.w && y >= inside.y && y < inside.y + inside.h;
        const Uint8 want = in ? 255 : 0;
        if (r != want || g != want || b != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels that are not white inside " << inside.w << "x" << inside.h << "+" << inside.x
                        << "+" << inside.y << " and black outside it";
  }

  std::unique_ptr<Display> display_;
  SDL_Window* window_ = nullptr;
  Palette palette_{};
  std::vector<uint8_t> pixels_;
  int64_t refresh_ = 0;
};

TEST_F(SdlWindowTest, TitledFourByThreeAndLetterboxedAfterResizes) {
  EXPECT_STREQ(SDL_GetWindowTitle(window_), "wavemesh");
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  EXPECT_LE(std::abs(w * 3 - h * 4), 3) << w << "x" << h << " is not 4:3";
  EXPECT_EQ(h % kHeight, 0) << "opens at a whole multiple of the picture height";
  EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN, 0u) << "shown before its first picture";

  PresentWhite();
  EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN, 0u) << "still hidden after its first picture";
  SDL_Surface* s = WaitForSize(w, h);
  ASSERT_NE(s, nullptr);
  // The window is 4:3 to the nearest pixel, and the picture fills it.
  ExpectPicture(s, {0, 0, w, h});

  struct Case {
    int w, h;
    SDL_Rect picture;
  };
  // Bars left and right, bars above and below, smaller than the picture.
  const Case cases[] = {{1200, 500, {266, 0, 667, 500}}, {500, 800, {0, 212, 500, 375}}, {300, 300, {0, 37, 300, 225}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    SDL_SetWindowSize(window_, c.w, c.h);
    s = WaitForSize(c.w, c.h);
    ASSERT_NE(s, nullptr) << "the window did not take the new size";
    // Redrawn from the last picture at once, and again when presented.
    ExpectPicture(s, c.picture);
    PresentWhite();
    ExpectPicture(s, c.picture);
  }
}

TEST_F(SdlWindowTest, CloseRequestEndsTheRun) {
  PresentWhite();
  EXPECT_TRUE(display_->Poll());
  // What a window manager sends when the person clicks the close button.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  ::Display* x = info.info.x11.display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = info.info.x11.window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, info.info.x11.window, False, NoEventMask, &event);
  XFlush(x);
  bool open = true;
  for (int i = 0; i < 200 && open; ++i) {
    open = display_->Poll();
    if (open) SDL_Delay(10);
  }
  EXPECT_FALSE(open) << "Poll still reports the window open after a close request";
}

}  // namespace
}  // namespace platform
