// The window's screen on a real X server (the test is started under
// xvfb-run, at 24 and at 16 bits a pixel): its title, black from the start,
// the letterboxed 4:3 picture before and after a resize, the on-screen
// display over the picture and the picture exactly back after it, and a
// close request from the window system ending the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "displays/window/sdl_window.h"
#include "machine/player.h"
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
    screen_ = OpenSdlScreen({"wavemesh", kWidth, kHeight}, why);
    ASSERT_NE(screen_, nullptr) << why;
    display_ = screen_->OpenDisplay({"wavemesh", kWidth, kHeight}, why);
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
      EXPECT_FALSE(Stopped());
      int now_w = 0, now_h = 0;
      SDL_GetWindowSize(window_, &now_w, &now_h);
      if (now_w == w && now_h == h) {
        SDL_Delay(10);
        EXPECT_FALSE(Stopped());
        return SDL_GetWindowSurface(window_);
      }
    }
    return nullptr;
  }

  // Polls the screen once: true when it asked to end the run.
  bool Stopped() {
    std::vector<PlayerCommand> commands;
    screen_->Poll(commands);
    for (const PlayerCommand& c : commands)
      if (c.kind == PlayerCommand::Kind::kStop) return true;
    return false;
  }

  // The colour of pixel `x` of a row of the surface, in 16 or 32 bits a
  // pixel.
  static void RgbAt(SDL_Surface* s, const uint8_t* row, int x, Uint8& r, Uint8& g, Uint8& b) {
    Uint32 value = 0;
    if (s->format->BytesPerPixel == 4) {
      std::memcpy(&value, row + x * 4, 4);
    } else {
      Uint16 v16 = 0;
      std::memcpy(&v16, row + x * 2, 2);
      value = v16;
    }
    SDL_GetRGB(value, s->format, &r, &g, &b);
  }

  // Checks that the surface is white exactly inside `inside` and black
  // elsewhere, whatever its pixel format, leaving out the rows from
  // `skip_from_y` down.
  static void ExpectPicture(SDL_Surface* s, SDL_Rect inside, int skip_from_y = 1 << 30) {
    const int bytes = s->format->BytesPerPixel;
    ASSERT_TRUE(bytes == 2 || bytes == 4) << bytes << " bytes per pixel";
    int wrong = 0;
    for (int y = 0; y < std::min(s->h, skip_from_y); ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < s->w; ++x) {
        Uint8 r = 0, g = 0, b = 0;
        RgbAt(s, row, x, r, g, b);
        const bool in = x >= inside.x && x < inside.x + inside.w && y >= inside.y && y < inside.y + inside.h;
        const Uint8 want = in ? 255 : 0;
        if (r != want || g != want || b != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels that are not white inside " << inside.w << "x" << inside.h << "+" << inside.x
                        << "+" << inside.y << " and black outside it";
  }

  // The pixels of the surface's rows from `y0` down that are neither white
  // nor black: the on-screen display's.
  static int OverlayPixelsBelow(SDL_Surface* s, int y0) {
    int count = 0;
    for (int y = y0; y < s->h; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < s->w; ++x) {
        Uint8 r = 0, g = 0, b = 0;
        RgbAt(s, row, x, r, g, b);
        const bool plain = (r == 255 && g == 255 && b == 255) || (r == 0 && g == 0 && b == 0);
        if (!plain) ++count;
      }
    }
    return count;
  }

  std::unique_ptr<Screen> screen_;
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
  EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN, 0u) << "hidden until a picture comes";
  SDL_Surface* s = WaitForSize(w, h);
  ASSERT_NE(s, nullptr);
  ExpectPicture(s, {0, 0, 0, 0});  // black before the first picture

  PresentWhite();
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

// The status band comes over the picture's lower edge while paused and
// while there is no picture; the picture changes under it, and when it goes
// the picture is back exactly, the changed part included.
TEST_F(SdlWindowTest, StatusBandOverThePictureAndExactlyGone) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_Surface* s = WaitForSize(w, h);
  ASSERT_NE(s, nullptr);
  const int band_top = h - h / 8;  // the band is well within the lowest eighth
  PlayerStatus status{2'000'000'000, 8'000'000'000, false, false, 0, false};
  screen_->ShowStatus(status);
  EXPECT_GT(OverlayPixelsBelow(s, band_top), 1000) << "no status band on the black of text mode";
  ExpectPicture(s, {0, 0, 0, 0}, band_top);

  PresentWhite();
  EXPECT_EQ(OverlayPixelsBelow(s, 0), 0) << "the band stayed once a picture came, with no command";
  status.paused = true;
  screen_->ShowStatus(status);
  EXPECT_GT(OverlayPixelsBelow(s, band_top), 1000) << "no status band while paused";
  ExpectPicture(s, {0, 0, w, h}, band_top);
  // The upper half of the picture turns black under the band (which lies
  // over the lower, unchanged half), then the band goes.
  std::fill(pixels_.begin(), pixels_.begin() + kWidth * kHeight / 2, uint8_t{0});
  display_->Present({kWidth, kHeight, pixels_, palette_, 16}, ++refresh_);
  status.paused = false;
  screen_->ShowStatus(status);
  EXPECT_EQ(OverlayPixelsBelow(s, 0), 0);
  ExpectPicture(s, {0, h / 2, w, h - h / 2});  // the window is a whole multiple of the picture
  pixels_.assign(pixels_.size(), kWhite);
  PresentWhite();
  ExpectPicture(s, {0, 0, w, h});
}

TEST_F(SdlWindowTest, CloseRequestEndsTheRun) {
  PresentWhite();
  EXPECT_FALSE(Stopped());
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
  bool stopped = false;
  for (int i = 0; i < 200 && !stopped; ++i) {
    stopped = Stopped();
    if (!stopped) SDL_Delay(10);
  }
  EXPECT_TRUE(stopped) << "no stop from Poll after a close request";
}

}  // namespace
}  // namespace platform
