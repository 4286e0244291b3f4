#include "encoders/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstring>

#include "encoders/output_size.h"

namespace vgacap {
namespace {

// Where giflib's output goes, and why it stopped if it did.
struct Sink {
  std::FILE* out;
  int error = 0;  // errno of the first failed write
};

int WriteBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* sink = static_cast<Sink*>(gif->UserData);
  const size_t written = std::fwrite(bytes, 1, size_t(count), sink->out);
  if (written != size_t(count) && sink->error == 0) sink->error = errno ? errno : EIO;
  return int(written);
}

bool SamePalette(const platform::Palette& a, const platform::Palette& b, int colors) {
  return std::equal(a.begin(), a.begin() + colors, b.begin());
}

// Index changes along a row segment: a rough measure of what LZW must spell
// out, good enough to choose between two encodings of one rectangle.
template <typename SymbolAt>
int64_t Runs(int length, SymbolAt symbol_at) {
  int64_t runs = 1;
  int previous = symbol_at(0);
  for (int i = 1; i < length; ++i) {
    const int s = symbol_at(i);
    runs += s != previous;
    previous = s;
  }
  return runs;
}

}  // namespace

// How the display indices of frames that use the first palette map to the
// global table: the used ones packed from 0, then one slot for "unchanged".
struct ColorTable {
  std::array<uint8_t, 256> map{};
  int size = 0;          // a power of two, 2 to 256
  int transparent = -1;  // the slot for unchanged pixels, -1: none spare
  std::vector<GifColorType> entries;
};

ColorTable PackedTable(const std::array<bool, 256>& used, const platform::Palette& palette, int colors) {
  ColorTable t;
  int n = 0;
  for (int i = 0; i < colors; ++i)
    if (used[size_t(i)]) t.map[size_t(i)] = uint8_t(n++);
  if (n >= colors) {
    // Every index used: keep them as they are.
    for (int i = 0; i < colors; ++i) t.map[size_t(i)] = uint8_t(i);
    n = colors;
  } else {
    t.transparent = n;
  }
  t.size = 2;
  while (t.size < n + (t.transparent >= 0 ? 1 : 0)) t.size *= 2;
  t.entries.assign(size_t(t.size), GifColorType{0, 0, 0});
  for (int i = 0; i < colors; ++i) {
    if (used[size_t(i)] || n == colors) {
      const platform::Rgb8 c = palette[size_t(i)];
      t.entries[t.map[size_t(i)]] = {c.r, c.g, c.b};
    }
  }
  return t;
}

namespace {

// For each source index 0 .. source_size, the first output position showing
// it or a later one: the outputs showing sources a .. b are
// [first[a], first[b + 1]).
std::vector<int> FirstOutputOf(const std::vector<int>& sources, int source_size) {
  std::vector<int> first(size_t(source_size) + 1, int(sources.size()));
  for (size_t g = sources.size(); g-- > 0;) first[size_t(sources[g])] = int(g);
  for (int s = source_size; s-- > 0;) first[size_t(s)] = std::min(first[size_t(s)], first[size_t(s) + 1]);
  return first;
}

// Grows the display range lo .. hi until an output position shows a pixel
// of it: when scaling down, a change can fall between the pixels the output
// samples, and a frame must still cover at least one output pixel to hold
// its time. The added pixels are unchanged ones, so the picture stays right.
void Widen(int& lo, int& hi, const std::vector<int>& sources) {
  for (int s : sources)
    if (s >= lo && s <= hi) return;
  const auto after = std::lower_bound(sources.begin(), sources.end(), lo);
  const int s = after == sources.end() ? sources.back() : *after;
  lo = std::min(lo, s);
  hi = std::max(hi, s);
}

std::string GifErrorText(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "unknown error";
}

}  // namespace

bool GifWriter::AddFrame(const ShownPicture& shown, std::string& why) {
  const platform::OwnedPicture& next = shown.picture;
  if (!started_) {
    started_ = true;
    width_ = next.width;
    height_ = next.height;
    first_colors_ = shown.picture.colors;
    first_palette_ = next.palette;
    PlaceOnScreen();
  } else if (next.width != width_ || next.height != height_) {
    why = "the picture changed size from " + std::to_string(width_) + "x" + std::to_string(height_) + " to " +
          std::to_string(next.width) + "x" + std::to_string(next.height) + "; a GIF has one size";
    return false;
  }
  const int64_t end_cs = delay_.EndCs(shown.first_refresh, shown.end_refresh);
  if (timing_ == GifTiming::kExact) {
    Keep(next, shown.picture.colors, end_cs - given_cs_);
    return true;
  }
  // A picture is decided on once the next one has come: a frame too short
  // for browsers is dropped and its time goes to the next, which then
  // starts where it would have started.
  if (held_) {
    const int64_t delay = held_->end_cs - given_cs_;
    if (delay >= kBrowserMinDelayCs) {
      if (kept_) Keep(kept_->picture, kept_->colors, kept_->delay_cs);
      std::swap(kept_, held_);
      kept_->delay_cs = delay;
      given_cs_ = kept_->end_cs;
    }
  }
  if (!held_) held_.emplace();
  held_->picture.width = next.width;
  held_->picture.height = next.height;
  held_->picture.pixels.assign(next.pixels.begin(), next.pixels.end());
  held_->picture.palette = next.palette;
  held_->colors = shown.picture.colors;
  held_->end_cs = end_cs;
  return true;
}

// The last picture has no next one to go to: when it is too short it takes
// the time of the frame before it instead, so that the run still ends on
// its last picture.
void GifWriter::FlushHeld() {
  if (!held_) return;
  const int64_t delay = held_->end_cs - given_cs_;
  if (delay >= kBrowserMinDelayCs || !kept_) {
    if (kept_) Keep(kept_->picture, kept_->colors, kept_->delay_cs);
    Keep(held_->picture, held_->colors, delay);
  } else {
    Keep(held_->picture, held_->colors, kept_->delay_cs + delay);
  }
  kept_.reset();
  held_.reset();
}

void GifWriter::PlaceOnScreen() {
  if (!size_.given()) {
    // The display's columns, its rows repeated to the base shape.
    const OutputGeometry g = GeometryFor(width_, height_, aspect_, size_, 1);
    column_sources_ = NearestSources(width_, width_);
    row_sources_ = NearestSources(height_, g.height);
    screen_w_ = width_;
    screen_h_ = g.height;
    return;
  }
  const OutputGeometry g = GeometryFor(width_, height_, aspect_, size_, 1);
  column_sources_ = NearestSources(width_, g.picture_width);
  row_sources_ = NearestSources(height_, g.picture_height);
  screen_w_ = g.width;
  screen_h_ = g.height;
  left_ = g.x;
  top_ = g.y;
}

GifWriter::Rect GifWriter::ChangedRect(const platform::OwnedPicture& next, bool same_colors) const {
  const uint8_t* a = canvas_.pixels.data();
  const uint8_t* b = next.pixels.data();
  const auto differs = [&](size_t i) {
    return same_colors ? a[i] != b[i] : !(canvas_.palette[a[i]] == next.palette[b[i]]);
  };
  const auto row_differs = [&](int y) {
    const size_t start = size_t(y) * size_t(width_);
    if (same_colors) return std::memcmp(a + start, b + start, size_t(width_)) != 0;
    for (int x = 0; x < width_; ++x)
      if (differs(start + size_t(x))) return true;
    return false;
  };
  Rect r{width_, 0, -1, -1};
  int y0 = 0;
  while (y0 < height_ && !row_differs(y0)) ++y0;
  if (y0 == height_) return r;
  int y1 = height_ - 1;
  while (!row_differs(y1)) --y1;
  r.y0 = y0;
  r.y1 = y1;
  for (int y = y0; y <= y1; ++y) {
    const size_t start = size_t(y) * size_t(width_);
    for (int x = 0; x < r.x0; ++x)
      if (differs(start + size_t(x))) {
        r.x0 = x;
        break;
      }
    for (int x = width_ - 1; x > r.x1; --x)
      if (differs(start + size_t(x))) {
        r.x1 = x;
        break;
      }
  }
  return r;
}

void GifWriter::Keep(const platform::OwnedPicture& next, int colors, int64_t delay_cs) {
  // The field has 16 bits; a longer hold is cut short there (ten minutes
  // and more, which no demo shows one picture for).
  delay_cs = std::min<int64_t>(delay_cs, 65535);
  given_total_cs_ += delay_cs;
  if (timing_ == GifTiming::kExact) given_cs_ += delay_cs;
  const bool same_colors =
      !frames_.empty() && colors == canvas_colors_ && SamePalette(next.palette, canvas_.palette, colors);
  Rect rect = frames_.empty() ? Rect{0, 0, width_ - 1, height_ - 1} : ChangedRect(next, same_colors);
  // A new palette that only changed entries no pixel uses: one pixel stands
  // in for the frame, so that it still holds its time.
  if (rect.x1 < rect.x0) rect = {0, 0, 0, 0};
  Widen(rect.x0, rect.x1, column_sources_);
  Widen(rect.y0, rect.y1, row_sources_);
  KeepFrame(next, colors, rect, same_colors, int(delay_cs));

  canvas_.width = next.width;
  canvas_.height = next.height;
  canvas_.pixels = next.pixels;
  canvas_.palette = next.palette;
  canvas_colors_ = colors;
}

void GifWriter::KeepFrame(const platform::OwnedPicture& next, int colors, const Rect& rect, bool same_colors,
                          int delay_cs) {
  const std::array<bool, 256> used = MarkChanged(next, rect, same_colors);
  const int transparent = frames_.empty() ? -1 : ChooseTransparent(next, rect, colors, used);
  Frame f;
  f.rect = rect;
  f.delay_cs = delay_cs;
  f.transparent = transparent;
  f.colors = colors;
  f.own_palette = colors != first_colors_ || !SamePalette(next.palette, first_palette_, colors);
  f.palette = next.palette;
  CopyRect(next, f);
  frames_.push_back(std::move(f));
}

std::array<bool, 256> GifWriter::MarkChanged(const platform::OwnedPicture& next, const Rect& rect,
                                             bool same_colors) {
  const bool first = frames_.empty();
  const int rw = rect.x1 - rect.x0 + 1;
  const int rh = rect.y1 - rect.y0 + 1;
  const uint8_t* src = next.pixels.data();
  const uint8_t* old = canvas_.pixels.data();
  changed_.resize(size_t(rw) * size_t(rh));
  std::array<bool, 256> used{};
  for (int y = 0; y < rh; ++y) {
    const size_t row = size_t(rect.y0 + y) * size_t(width_) + size_t(rect.x0);
    for (int x = 0; x < rw; ++x) {
      const size_t i = row + size_t(x);
      const bool c =
          first || (same_colors ? old[i] != src[i] : !(canvas_.palette[old[i]] == next.palette[src[i]]));
      changed_[size_t(y) * size_t(rw) + size_t(x)] = c;
      if (c) used[src[i]] = true;
    }
  }
  return used;
}

int GifWriter::ChooseTransparent(const platform::OwnedPicture& next, const Rect& rect, int colors,
                                 const std::array<bool, 256>& used) const {
  // The first index no changed pixel takes can stand for "unchanged".
  int transparent = -1;
  for (int i = 0; i < colors; ++i)
    if (!used[size_t(i)]) {
      transparent = i;
      break;
    }
  if (transparent < 0) return -1;
  // Worth it only when it makes longer runs. Rows are weighed by how often
  // the GIF repeats them: about the same for every row, so the display rows
  // decide.
  const int rw = rect.x1 - rect.x0 + 1;
  const int rh = rect.y1 - rect.y0 + 1;
  int64_t opaque_runs = 0;
  int64_t transparent_runs = 0;
  for (int y = 0; y < rh; ++y) {
    const uint8_t* s = next.pixels.data() + size_t(rect.y0 + y) * size_t(width_) + size_t(rect.x0);
    const uint8_t* c = changed_.data() + size_t(y) * size_t(rw);
    opaque_runs += Runs(rw, [&](int x) { return int(s[x]); });
    transparent_runs += Runs(rw, [&](int x) { return c[x] ? int(s[x]) : transparent; });
  }
  return transparent_runs >= opaque_runs ? -1 : transparent;
}

void GifWriter::CopyRect(const platform::OwnedPicture& next, Frame& f) const {
  const Rect& rect = f.rect;
  const int rw = rect.x1 - rect.x0 + 1;
  const int rh = rect.y1 - rect.y0 + 1;
  f.pixels.resize(size_t(rw) * size_t(rh));
  for (int y = 0; y < rh; ++y) {
    const uint8_t* s = next.pixels.data() + size_t(rect.y0 + y) * size_t(width_) + size_t(rect.x0);
    uint8_t* d = f.pixels.data() + size_t(y) * size_t(rw);
    if (f.transparent < 0) {
      std::memcpy(d, s, size_t(rw));
    } else {
      const uint8_t* c = changed_.data() + size_t(y) * size_t(rw);
      for (int x = 0; x < rw; ++x) d[x] = c[x] ? s[x] : uint8_t(f.transparent);
    }
  }
}

bool GifWriter::Finish(std::string& why) {
  FlushHeld();
  if (frames_.empty()) {
    why = "the program showed no picture";
    return false;
  }
  int error = 0;
  Sink sink{out_};
  GifFileType* gif = EGifOpen(&sink, WriteBytes, &error);
  if (!gif) {
    why = "GIF start failed: " + GifErrorText(error);
    return false;
  }
  bool ok = Encode(gif, why);
  const int closed = EGifCloseFile(gif, &error);  // writes the trailer
  if (ok && closed != GIF_OK) {
    why = "GIF end failed: " + GifErrorText(error);
    ok = false;
  }
  // A failed write says more than giflib's own text.
  if (sink.error) why = std::strerror(sink.error);
  return ok && !sink.error;
}

namespace {

bool Failed(GifFileType* gif, const char* what, std::string& why) {
  why = std::string("GIF ") + what + " failed: " + GifErrorText(gif->Error);
  return false;
}

// The screen descriptor with the global table, and the extension that makes
// the animation loop forever, as shared animations do.
bool PutLoopingScreen(GifFileType* gif, int width, int height, const ColorTable& table, std::string& why) {
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = GifMakeMapObject(table.size, table.entries.data());
  const int put_screen = EGifPutScreenDesc(gif, width, height, 8, 0, global);
  GifFreeMapObject(global);
  if (put_screen != GIF_OK) return Failed(gif, "header", why);
  static const char kApplication[] = "NETSCAPE2.0";
  static const GifByteType kLoop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif, 11, kApplication) != GIF_OK || EGifPutExtensionBlock(gif, 3, kLoop) != GIF_OK ||
      EGifPutExtensionTrailer(gif) != GIF_OK) {
    return Failed(gif, "loop extension", why);
  }
  return true;
}

bool PutFrameControl(GifFileType* gif, int delay_cs, int transparent, std::string& why) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay_cs;
  control.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK)
    return Failed(gif, "frame control", why);
  return true;
}

}  // namespace

bool GifWriter::Encode(GifFileType* gif, std::string& why) {
  // The colours in use, over the frames that use the first palette. A
  // frame's "unchanged" index is no use of that colour.
  std::array<bool, 256> used{};
  for (const Frame& f : frames_) {
    if (f.own_palette) continue;
    for (uint8_t p : f.pixels)
      if (int(p) != f.transparent) used[p] = true;
  }
  const ColorTable table = PackedTable(used, first_palette_, first_colors_);

  const std::vector<int> first_gif_row = FirstOutputOf(row_sources_, height_);
  const std::vector<int> first_gif_column = FirstOutputOf(column_sources_, width_);

  if (!PutLoopingScreen(gif, screen_w_, screen_h_, table, why)) return false;
  std::vector<uint8_t> out;
  for (const Frame& f : frames_)
    if (!PutFrame(gif, f, table, first_gif_column, first_gif_row, out, why)) return false;
  return true;
}

bool GifWriter::PutFrame(GifFileType* gif, const Frame& f, const ColorTable& table,
                         const std::vector<int>& first_gif_column, const std::vector<int>& first_gif_row,
                         std::vector<uint8_t>& out, std::string& why) const {
  const int rw = f.rect.x1 - f.rect.x0 + 1;
  const int gx0 = first_gif_column[size_t(f.rect.x0)];
  const int gx1 = first_gif_column[size_t(f.rect.x1) + 1];
  const int gy0 = first_gif_row[size_t(f.rect.y0)];
  const int gy1 = first_gif_row[size_t(f.rect.y1) + 1];
  // Frames of the first palette use the packed table; a frame of its own
  // palette keeps its indices and brings its own table.
  std::array<uint8_t, 256> map{};
  int transparent = f.transparent;
  if (f.own_palette) {
    for (int i = 0; i < 256; ++i) map[size_t(i)] = uint8_t(i);
  } else {
    map = table.map;
    if (transparent >= 0) {
      if (table.transparent >= 0) {
        map[size_t(transparent)] = uint8_t(table.transparent);
        transparent = table.transparent;
      } else {
        transparent = table.map[size_t(transparent)];
      }
    }
  }
  // The rectangle's display pixels, repeated (or sampled) as the GIF's
  // columns and rows show them.
  const int gw = gx1 - gx0;
  out.resize(size_t(gw) * size_t(gy1 - gy0));
  uint8_t* d = out.data();
  for (int g = gy0; g < gy1; ++g, d += gw) {
    const uint8_t* s = f.pixels.data() + size_t(row_sources_[size_t(g)] - f.rect.y0) * size_t(rw);
    if (gw == rw) {
      for (int x = 0; x < rw; ++x) d[x] = map[s[x]];
    } else {
      for (int x = 0; x < gw; ++x) d[x] = map[s[column_sources_[size_t(gx0 + x)] - f.rect.x0]];
    }
  }

  if (!PutFrameControl(gif, f.delay_cs, transparent, why)) return false;
  ColorMapObject* local = nullptr;
  if (f.own_palette) {
    std::vector<GifColorType> entries(static_cast<size_t>(f.colors));
    for (int i = 0; i < f.colors; ++i) {
      const platform::Rgb8 c = f.palette[size_t(i)];
      entries[size_t(i)] = {c.r, c.g, c.b};
    }
    local = GifMakeMapObject(f.colors, entries.data());
  }
  const int put = EGifPutImageDesc(gif, left_ + gx0, top_ + gy0, gw, gy1 - gy0, false, local);
  if (local) GifFreeMapObject(local);
  if (put != GIF_OK) return Failed(gif, "frame header", why);
  const int line = EGifPutLine(gif, out.data(), int(out.size()));
  // giflib keeps its own copy of a frame's colour table and, in the
  // version Debian ships, never frees it; the frame is complete, so free
  // it here (and clear it, so a giflib that does free it finds nothing).
  if (gif->Image.ColorMap) {
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
  }
  if (line != GIF_OK) return Failed(gif, "frame", why);
  return true;
}

}  // namespace vgacap
