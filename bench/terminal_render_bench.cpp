// What the terminal display costs and sends, update by update, for a whole
// run of a demo, without a terminal.
//
// The program runs on the virtual clock; every other retrace, as the
// terminal display does, its picture is turned into terminal output by
//   cells        the display's own path: the cells that changed matched
//                again (by chafa in ASCII or no colour), only changed
//                cells sent;
//   chafa-whole  chafa on the whole picture every update, its whole print
//                sent (what chafa's own tool does for a sequence of frames);
//   half-block   the simplest renderer of our own: two pixels a cell, upper
//                half-block symbol with foreground and background colour,
//                only changed cells sent.
// and the processor time (this thread's) and bytes of each are summed.
//
// Usage: terminal_render_bench wavemesh|bobtrail [COLS ROWS [MODE] [ascii]]
//          MODE: truecolor (default), 240, 16 or none; ascii: ASCII symbols
//        --dump DIR N  also writes update N of each renderer, as a screen
//                      that starts cleared, to DIR/<renderer>.ans
#include <chafa.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bobtrail/program_flow.h"
#include "displays/recorder/recorder.h"
#include "displays/terminal/cell_renderer.h"
#include "displays/terminal/cell_screen.h"
#include "displays/terminal/chafa_cells.h"
#include "displays/terminal/picture_scaler.h"
#include "displays/terminal/terminal_layout.h"
#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/program.h"
#include "machine/refresh.h"
#include "wavemesh/frame_loop.h"

namespace {

using namespace platform;
using namespace platform::terminal;

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The nearest entry of the 240 colours of the 256-colour palette past the
// first 16: the 6 x 6 x 6 cube and the 24 greys.
int32_t Nearest240(uint8_t r, uint8_t g, uint8_t b) {
  static const int levels[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
    return best;
  };
  const int cr = level(r), cg = level(g), cb = level(b);
  auto dist = [&](int x, int y, int z) { return (x - r) * (x - r) + (y - g) * (y - g) + (z - b) * (z - b); };
  const int cube = 16 + 36 * cr + 6 * cg + cb;
  const int cube_d = dist(levels[cr], levels[cg], levels[cb]);
  const int grey_i = std::clamp((int(r) + g + b) / 3 - 8 + 5, 0, 239) / 10;
  const int grey_v = 8 + 10 * std::min(grey_i, 23);
  return dist(grey_v, grey_v, grey_v) < cube_d ? 232 + std::min(grey_i, 23) : cube;
}

class HalfBlockRenderer {
 public:
  explicit HalfBlockRenderer(ChafaCanvasMode mode) : mode_(mode) {}
  void Render(const Picture& picture, CellScreen& screen) {
    const CellRect& rect = screen.rect();
    scaler_.Scale(picture, rect.cols, rect.rows * 2, rgb_);
    auto colour = [&](const uint8_t* p) -> int32_t {
      if (mode_ == CHAFA_CANVAS_MODE_TRUECOLOR) return int32_t(p[0]) << 16 | int32_t(p[1]) << 8 | p[2];
      return Nearest240(p[0], p[1], p[2]);
    };
    for (int r = 0; r < rect.rows; ++r)
      for (int c = 0; c < rect.cols; ++c) {
        const int32_t top = colour(&rgb_[(size_t(2 * r) * size_t(rect.cols) + size_t(c)) * 3]);
        const int32_t bottom = colour(&rgb_[(size_t(2 * r + 1) * size_t(rect.cols) + size_t(c)) * 3]);
        screen.next()[size_t(r) * size_t(rect.cols) + size_t(c)] =
            top == bottom ? Cell{' ', 0, bottom} : Cell{0x2580, top, bottom};  // ▀
      }
  }

 private:
  ChafaCanvasMode mode_;
  PictureScaler scaler_;
  std::vector<uint8_t> rgb_;
};

struct Totals {
  const char* name = "";
  double cpu_ms = 0;
  double bytes = 0;
  double max_bytes = 0;
  std::string dump;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s wavemesh|bobtrail [COLS ROWS [truecolor|240|16|8|none] [ascii]] [--dump DIR N]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  int screen_cols = 160, screen_rows = 50;
  ChafaCanvasMode mode = CHAFA_CANVAS_MODE_TRUECOLOR;
  bool ascii = false;
  std::string dump_dir;
  int dump_update = -1;
  std::vector<std::string> rest(argv + 2, argv + argc);
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == "--dump" && i + 2 < rest.size()) {
      dump_dir = rest[i + 1];
      dump_update = std::atoi(rest[i + 2].c_str());
      i += 2;
    } else if (i == 0) {
      screen_cols = std::atoi(rest[0].c_str());
    } else if (i == 1) {
      screen_rows = std::atoi(rest[1].c_str());
    } else if (rest[i] == "240") {
      mode = CHAFA_CANVAS_MODE_INDEXED_240;
    } else if (rest[i] == "16") {
      mode = CHAFA_CANVAS_MODE_INDEXED_16;
    } else if (rest[i] == "8") {
      mode = CHAFA_CANVAS_MODE_INDEXED_8;
    } else if (rest[i] == "none") {
      mode = CHAFA_CANVAS_MODE_FGBG;
    } else if (rest[i] == "ascii") {
      ascii = true;
    }
  }
  ProgramEntry entry = program == "wavemesh"   ? wavemesh::WavemeshProgram
                       : program == "bobtrail" ? bobtrail::BobtrailProgram
                                               : nullptr;
  if (!entry) {
    std::fprintf(stderr, "unknown program %s\n", program.c_str());
    return 2;
  }

  chafa_set_n_threads(1);
  const char* env[] = {"TERM=xterm-256color", "COLORTERM=truecolor", nullptr};
  const ChafaPtr<ChafaTermInfo> owned_info(chafa_term_db_detect(chafa_term_db_get_default(), const_cast<char**>(env)));
  ChafaTermInfo* info = owned_info.get();
  const CellRect rect = FitPicture(screen_cols, screen_rows - 1);  // the last row is the status row's

  CellRenderer cells(mode, ascii);
  CellScreen cell_screen(info, mode);
  cell_screen.Reset(rect);
  HalfBlockRenderer half_block(mode);
  CellScreen half_screen(info, mode);
  half_screen.Reset(rect);
  // chafa on whole pictures: its own defaults, with the symbols the display
  // draws with.
  const ChafaPtr<ChafaCanvasConfig> whole_config(chafa_canvas_config_new());
  chafa_canvas_config_set_symbol_map(whole_config.get(), CellSymbols().get());
  chafa_canvas_config_set_canvas_mode(whole_config.get(), mode);
  chafa_canvas_config_set_geometry(whole_config.get(), rect.cols, rect.rows);
  const ChafaPtr<ChafaCanvas> owned_whole(chafa_canvas_new(whole_config.get()));
  ChafaCanvas* whole = owned_whole.get();

  Totals totals[3];
  totals[0].name = "cells";
  totals[1].name = "chafa-whole";
  totals[2].name = "half-block";
  std::vector<uint8_t> rgb;
  int updates = 0;
  int64_t cells_sent = 0;
  int64_t next_update = 0;
  auto on_present = [&](const Picture& picture, int64_t refresh) {
    if (refresh < next_update) return;
    next_update = refresh + 2;
    const bool dump = updates == dump_update;
    std::string out;

    // After a dump the renderers go on from a screen that starts cleared.
    if (dump) cell_screen.Reset(rect), half_screen.Reset(rect), cells.Forget();
    double t0 = ThreadCpuMs();
    cells.Render(picture, cell_screen);
    cells_sent += cell_screen.EmitChanges(out);
    totals[0].cpu_ms += ThreadCpuMs() - t0;
    totals[0].bytes += double(out.size());
    totals[0].max_bytes = std::max(totals[0].max_bytes, double(out.size()));
    if (dump) totals[0].dump = out;

    out.clear();
    t0 = ThreadCpuMs();
    rgb.resize(picture.pixels.size() * 3);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      const Rgb8 c = picture.palette[picture.pixels[i]];
      rgb[3 * i] = c.r, rgb[3 * i + 1] = c.g, rgb[3 * i + 2] = c.b;
    }
    chafa_canvas_draw_all_pixels(whole, CHAFA_PIXEL_RGB8, rgb.data(), picture.width, picture.height,
                                 picture.width * 3);
    GString* printed = chafa_canvas_print(whole, info);
    out.append("\033[H").append(printed->str, printed->len);
    g_string_free(printed, TRUE);
    totals[1].cpu_ms += ThreadCpuMs() - t0;
    totals[1].bytes += double(out.size());
    totals[1].max_bytes = std::max(totals[1].max_bytes, double(out.size()));
    if (dump) totals[1].dump = out;

    out.clear();
    t0 = ThreadCpuMs();
    half_block.Render(picture, half_screen);
    half_screen.EmitChanges(out);
    totals[2].cpu_ms += ThreadCpuMs() - t0;
    totals[2].bytes += double(out.size());
    totals[2].max_bytes = std::max(totals[2].max_bytes, double(out.size()));
    if (dump) totals[2].dump = out;
    ++updates;
  };

  VirtualClock clock;
  MachineConfig config;
  config.program_name = program;
  config.clock = &clock;
  config.open_display = RecorderOpener(on_present);
  int status;
  {
    Machine machine(std::move(config));
    status = RunOnMachine(machine, entry);
  }
  const double seconds = double(updates) / (kRefreshHz / 2);
  std::printf("%s, %d x %d terminal (picture %d x %d cells), %s colour, %d updates (%.2f s of pictures), status %d\n",
              program.c_str(), screen_cols, screen_rows, rect.cols, rect.rows,
              mode == CHAFA_CANVAS_MODE_TRUECOLOR       ? "24-bit"
              : mode == CHAFA_CANVAS_MODE_INDEXED_240 ? "240"
              : mode == CHAFA_CANVAS_MODE_INDEXED_16  ? "16"
              : mode == CHAFA_CANVAS_MODE_INDEXED_8   ? "8"
                                                      : "no",
              updates, seconds, status);
  std::printf("%-12s %12s %12s %12s %12s %12s\n", "renderer", "cpu ms", "ms/update", "bytes", "bytes/update",
              "bytes/s");
  for (const Totals& t : totals) {
    std::printf("%-12s %12.0f %12.2f %12.0f %12.0f %12.0f   (largest update %.0f)\n", t.name, t.cpu_ms,
                t.cpu_ms / updates, t.bytes, t.bytes / updates, t.bytes / seconds, t.max_bytes);
    if (!dump_dir.empty() && !t.dump.empty()) {
      const std::string path = dump_dir + "/" + t.name + ".ans";
      if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs("\033[0m\033[2J", f);
        std::fwrite(t.dump.data(), 1, t.dump.size(), f);
        std::fputs("\033[0m", f);
        std::fclose(f);
      }
    }
  }
  std::printf("cells: %lld matched, %lld through chafa (%.0f per update of %d), %lld sent\n",
              static_cast<long long>(cells.cells_matched()), static_cast<long long>(cells.cells_from_chafa()),
              double(cells.cells_matched() + cells.cells_from_chafa()) / updates, rect.cols * rect.rows,
              static_cast<long long>(cells_sent));
  return 0;
}
