// The one 4:3 fit that the window, the terminal layout and vgacap share.
#include <gtest/gtest.h>

#include "scaling/four_three.h"

namespace platform {
namespace {

TEST(FourThreeFit, LargestCentred4By3RectangleToTheNearestUnit) {
  struct Case {
    int w, h, unit_height;
    FitRect expected;
  };
  // clang-format off
  const Case cases[] = {
    //  area       unit     x    y    w    h
    { 640,  480, 1,    {  0,   0, 640, 480}},  // exactly 4:3
    {1280, 1024, 1,    {  0,  32,1280, 960}},  // tall: bars above and below
    {1920, 1080, 1,    {240,   0,1440,1080}},  // wide: bars left and right
    { 641,  100, 1,    {254,   0, 133, 100}},  // 133.3 columns round to 133
    { 100,  101, 1,    {  0,  13, 100,  75}},
    { 160,   50, 2,    { 13,   0, 133,  50}},  // cells twice as tall: 8:3
    { 100,   60, 2,    {  0,  11, 100,  38}},  // 37.5 rows round to 38
    {   0,  480, 1,    {  0,   0,   0,   0}},  // empty area
    { 640,   -1, 1,    {  0,   0,   0,   0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(FitFourThree(c.w, c.h, c.unit_height), c.expected) << c.w << " x " << c.h << " unit " << c.unit_height;
  }
  // The GIF frame as wide as each picture.
  EXPECT_EQ(FitFourThree(640, 640).h, 480);
  EXPECT_EQ(FitFourThree(320, 320).h, 240);
}

}  // namespace
}  // namespace platform
