#include "services/graph.h"

#include <array>
#include <cstring>

#include "machine/machine.h"
#include "machine/trace.h"
#include "services/line_raster.h"

namespace graph {

// The driver "image": a signature the library recognises. Nothing in it is
// executed; it only proves that the program linked the driver in.
struct DriverImage {
  char signature[16];
  int16_t driver_number;
};

namespace {

constexpr DriverImage kVgaDriverImage{"VGA16 DRIVER", VGA};

// clang-format off
//                                                  driver    file
constexpr std::array<std::pair<int16_t, std::string_view>, 10> kDriverFiles{{
    {CGA,      "CGA.DRV"},
    {MCGA,     "CGA.DRV"},
    {EGA,      "EGA.DRV"},
    {EGA64,    "EGA.DRV"},
    {EGAMONO,  "EGAMONO.DRV"},
    {HIRES,    "HIRES.DRV"},
    {MONO,     "MONO.DRV"},
    {CGA400,   "CGA400.DRV"},
    {VGA,      "VGA16.DRV"},
    {TERMINAL, "TERMINAL.DRV"},
}};

//                                        mode     card mode
constexpr std::array<uint8_t, 3> kVgaCardModes{0x0E, 0x10, 0x12};
// clang-format on

platform::Machine& CurrentMachine() { return platform::Machine::Current(); }
platform::GraphState& LibraryState() { return CurrentMachine().graph(); }

void Fail(int16_t code) { LibraryState().result = code; }

bool Ready() {
  if (LibraryState().initialized) return true;
  Fail(kNotInitialized);
  return false;
}

// The active page as Line draws into it.
platform::PageView ActivePage(platform::Machine& m) {
  platform::VgaCard& card = m.card();
  return {card.Page(m.graph().active_page), card.mode().width, card.mode().height};
}

[[gnu::always_inline]] inline void DrawOnActivePage(platform::Machine& m, int x1, int y1, int x2, int y2) {
  const platform::GraphState& s = m.graph();
  if (!s.initialized) return Fail(kNotInitialized);
  platform::DrawLine(ActivePage(m), x1, y1, x2, y2, s.color);
}

// Line with a trace attached, kept apart so that the untraced call saves
// nothing across a call.
[[gnu::noinline]] void TracedLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  platform::TraceCall("Line", {x1, y1, x2, y2});
  DrawOnActivePage(CurrentMachine(), x1, y1, x2, y2);
}

}  // namespace

const DriverImage* VgaDriver() { return &kVgaDriverImage; }

int16_t RegisterBGIdriver(const void* image) {
  int16_t result;
  if (image && std::memcmp(image, &kVgaDriverImage, sizeof kVgaDriverImage) == 0) {
    LibraryState().vga_driver_registered = true;
    result = VGA;
  } else {
    Fail(kInvalidDriver);
    result = kInvalidDriver;
  }
  platform::TraceCall("RegisterBGIdriver", {}, result);
  return result;
}

void InitGraph(int16_t& driver, int16_t& mode, std::string_view path) {
  platform::TraceCallText("InitGraph", {driver, mode}, path);
  auto& s = LibraryState();
  if (driver == DETECT) {  // the card is a VGA; detection picks its best mode
    driver = VGA;
    mode = VGAHi;
  }
  if (driver != VGA) {
    // The only driver this library has is the VGA one; any other would have
    // to come from a file, and nothing is read from disk.
    for (const auto& [number, file] : kDriverFiles) {
      if (number == driver) {
        s.driver_file = file;
        driver = kDriverFileNotFound;
        return Fail(kDriverFileNotFound);
      }
    }
    driver = kHardwareNotDetected;
    return Fail(kHardwareNotDetected);
  }
  s.driver_file = kVgaDriverFile;
  if (!s.vga_driver_registered) {
    driver = kDriverFileNotFound;
    return Fail(kDriverFileNotFound);
  }
  if (mode < VGALo || mode > VGAHi) {
    driver = kInvalidMode;
    return Fail(kInvalidMode);
  }
  std::string why;
  if (!CurrentMachine().SwitchMode(kVgaCardModes[size_t(mode)], why)) {
    driver = kHardwareNotDetected;
    return Fail(kHardwareNotDetected);
  }
  s.initialized = true;
  s.pages = CurrentMachine().card().mode().pages;
  s.active_page = 0;
  s.color = 15;
  s.result = kOk;
}

int16_t GraphResult() {
  const int16_t result = LibraryState().result;
  LibraryState().result = kOk;
  platform::TraceCall("GraphResult", {}, result);
  return result;
}

std::string GraphErrorMsg(int16_t code) {
  std::string text;
  switch (code) {
    case kOk: text = "No error"; break;
    case kNotInitialized: text = "(BGI) graphics not installed"; break;
    case kHardwareNotDetected: text = "Graphics hardware not detected"; break;
    case kDriverFileNotFound: text = "Device driver file not found (" + std::string(LibraryState().driver_file) + ")"; break;
    case kInvalidDriver: text = "Invalid device driver file (" + std::string(LibraryState().driver_file) + ")"; break;
    case kNoMemoryForDriver: text = "Not enough memory to load driver"; break;
    case kNoMemoryScanFill: text = "Out of memory in scan fill"; break;
    case kNoMemoryFloodFill: text = "Out of memory in flood fill"; break;
    case kFontFileNotFound: text = "Font file not found (" + std::string(kFontFile) + ")"; break;
    case kNoMemoryForFont: text = "Not enough memory to load font"; break;
    case kInvalidMode: text = "Invalid graphics mode for selected driver"; break;
    case kGeneralError: text = "Graphics error"; break;
    case kIoError: text = "Graphics I/O error"; break;
    case kInvalidFontFile: text = "Invalid font file (" + std::string(kFontFile) + ")"; break;
    case kInvalidFontNumber: text = "Invalid font number"; break;
    case kInvalidVersion: text = "Invalid version"; break;
    default: text = "Graphics error (" + std::to_string(code) + ")"; break;
  }
  platform::TraceCallReturningText("GraphErrorMsg", {code}, text);
  return text;
}

void SetVisualPage(int16_t page) {
  platform::TraceCall("SetVisualPage", {page});
  if (!Ready()) return;
  CurrentMachine().TakeTurn();  // retraces that fell due still showed the old page
  if (page >= 0 && page < LibraryState().pages) CurrentMachine().card().set_visual_page(page);
}

void SetActivePage(int16_t page) {
  platform::TraceCall("SetActivePage", {page});
  if (!Ready()) return;
  if (page < 0 || page >= LibraryState().pages) return;
  LibraryState().active_page = page;
}

void ClearDevice() {
  platform::TraceCall("ClearDevice", {});
  if (!Ready()) return;
  auto& card = CurrentMachine().card();
  std::memset(card.Page(LibraryState().active_page), 0, card.PageBytes());
}

void SetColor(int16_t color) {
  platform::TraceCall("SetColor", {color});
  if (!Ready()) return;
  LibraryState().color = uint8_t(color & 15);
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // A frame draws a thousand lines or more: without a trace to write to,
  // the call costs a test here instead of a call into the trace, and the
  // raster is compiled in place (line_raster.h).
  platform::Machine& m = CurrentMachine();
  if (m.trace()) [[unlikely]] return TracedLine(x1, y1, x2, y2);
  DrawOnActivePage(m, x1, y1, x2, y2);
}

int16_t GetMaxX() {
  const int16_t result = LibraryState().initialized ? int16_t(CurrentMachine().card().mode().width - 1) : int16_t{0};
  platform::TraceCall("GetMaxX", {}, result);
  return result;
}

int16_t GetMaxY() {
  const int16_t result = LibraryState().initialized ? int16_t(CurrentMachine().card().mode().height - 1) : int16_t{0};
  platform::TraceCall("GetMaxY", {}, result);
  return result;
}

void RestoreCrtMode() {
  platform::TraceCall("RestoreCrtMode", {});
  if (!Ready()) return;
  std::string why;
  CurrentMachine().SwitchMode(platform::kTextMode, why);
  LibraryState().initialized = false;
}

}  // namespace graph
