// The graphics library: the subset of calls the demos make, on the VGA card.
//
//   RegisterBGIdriver(image)   accept a driver built into the program;
//                              result: its driver number, or a negative code
//   InitGraph(driver, mode, path)
//                              driver 0 detects (VGA, mode 2); driver 9 = VGA
//                              with modes 0 (640 x 200, 4 pages), 1 (640 x
//                              350, 2 pages), 2 (640 x 480, 1 page). The
//                              driver must have been registered: nothing is
//                              ever read from disk, so `path` is not used.
//   GraphResult()              the code of the last failure, then reset to 0
//   GraphErrorMsg(code)        the text for a code
//   SetVisualPage(p) / SetActivePage(p)
//                              the page shown / the page drawn into; a page
//                              the mode does not have is ignored
//   ClearDevice()              clears the active page to colour 0
//   SetColor(c)                drawing colour, c mod 16
//   Line(x1, y1, x2, y2)       solid, one pixel wide, overwrites, clipped to
//                              the screen exactly (see line_raster.h)
//   GetMaxX() / GetMaxY()      largest column and row of the mode
//   RestoreCrtMode()           back to text mode (the display closes)
//
// Drawing calls before a successful InitGraph do nothing and leave code -1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace graph {

// clang-format off
// Driver numbers.
inline constexpr int16_t DETECT   = 0;
inline constexpr int16_t CGA      = 1;
inline constexpr int16_t MCGA     = 2;
inline constexpr int16_t EGA      = 3;
inline constexpr int16_t EGA64    = 4;
inline constexpr int16_t EGAMONO  = 5;
inline constexpr int16_t HIRES    = 6;   // 1024 x 768 adapter
inline constexpr int16_t MONO     = 7;   // 720 x 348 monochrome adapter
inline constexpr int16_t CGA400   = 8;   // 640 x 400 two-colour adapter
inline constexpr int16_t VGA      = 9;
inline constexpr int16_t TERMINAL = 10;  // terminal emulator adapter

// Modes of the VGA driver.
inline constexpr int16_t VGALo  = 0;  // 640 x 200, 16 colours, 4 pages
inline constexpr int16_t VGAMed = 1;  // 640 x 350, 16 colours, 2 pages
inline constexpr int16_t VGAHi  = 2;  // 640 x 480, 16 colours, 1 page

// Result codes.
inline constexpr int16_t kOk                   =   0;
inline constexpr int16_t kNotInitialized       =  -1;
inline constexpr int16_t kHardwareNotDetected  =  -2;
inline constexpr int16_t kDriverFileNotFound   =  -3;
inline constexpr int16_t kInvalidDriver        =  -4;
inline constexpr int16_t kNoMemoryForDriver    =  -5;
inline constexpr int16_t kNoMemoryScanFill     =  -6;
inline constexpr int16_t kNoMemoryFloodFill    =  -7;
inline constexpr int16_t kFontFileNotFound     =  -8;
inline constexpr int16_t kNoMemoryForFont      =  -9;
inline constexpr int16_t kInvalidMode          = -10;
inline constexpr int16_t kGeneralError         = -11;
inline constexpr int16_t kIoError              = -12;
inline constexpr int16_t kInvalidFontFile      = -13;
inline constexpr int16_t kInvalidFontNumber    = -14;
inline constexpr int16_t kInvalidVersion       = -18;
// clang-format on

// The file name the library gives for a driver it would have to load, and
// for the stroked font it would look for.
inline constexpr std::string_view kVgaDriverFile = "VGA16.DRV";
inline constexpr std::string_view kFontFile = "DEFAULT.FNT";

// The VGA driver, linked into the program. Pass it to RegisterBGIdriver.
struct DriverImage;
const DriverImage* VgaDriver();

int16_t RegisterBGIdriver(const void* image);
void InitGraph(int16_t& driver, int16_t& mode, std::string_view path);
int16_t GraphResult();
std::string GraphErrorMsg(int16_t code);
void SetVisualPage(int16_t page);
void SetActivePage(int16_t page);
void ClearDevice();
void SetColor(int16_t color);
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t GetMaxX();
int16_t GetMaxY();
void RestoreCrtMode();

}  // namespace graph
