/*
 * Writes pictures as numbered PNG files in one folder, in two stages. Prepare checks the folder
 * and must come first, since Add builds its paths from the folder stored there. Add writes each
 * picture in full to a temporary file and keeps the finished OutputFile in files_; Place then
 * renames them all to their final names.
 */
#include "tools/vgacap/png_sequence.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "tools/vgacap/png_writer.h"

namespace vgacap {
namespace {

// "frame-", five digits or more, ".png".
bool IsFrameName(const std::string& name) {
  const std::string_view prefix = "frame-";
  const std::string_view suffix = ".png";
  // The shortest match has 6 + 5 + 4 = 15 characters, as in "frame-00001.png"; this also keeps the
  // subtractions below from wrapping. Longer numbers pass, since %05d pads but never cuts: 100000
  // gives six digits.
  if (name.size() < prefix.size() + 5 + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size() - suffix.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace

std::string PngSequence::FrameName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05d.png", number);
  return name;
}

bool PngSequence::Prepare(const std::string& folder, bool replace, std::string& why) {
  folder_ = folder;
  replace_ = replace;
  if (!CheckWritableFolder(folder, why)) return false;
  if (replace) return true;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (IsFrameName(name)) {
      why = "folder '" + folder + "' already holds frames (";
      why += name;
      why += "); give --force to replace them";
      return false;
    }
  }
  // A folder that cannot be opened yields an end iterator, so the loop is skipped and the error
  // shows up here.
  if (error) {
    why = "cannot read folder '" + folder + "': " + error.message();
    return false;
  }
  return true;
}

bool PngSequence::Add(const ShownPicture& shown, std::string& why) {
  OutputFile file;
  const std::string path = (std::filesystem::path(folder_) / FrameName(frames() + 1)).string();
  // On any failed return below, the destructor of `file` removes its temporary file.
  if (!file.Prepare(path, replace_, why)) return false;
  bool written;
  if (size_.given()) {
    // The geometry is worked out from the first picture and reused for later ones.
    if (!scaled_) scaled_.emplace(GeometryFor(shown.picture.width, shown.picture.height, aspect_, size_, 1));
    scaled_->Draw(shown.picture, shown.colors);
    const OutputGeometry& g = scaled_->geometry();
    written = WriteRgbPng(file.stream(), g.width, g.height, scaled_->pixels().data(), why);
  } else {
    written = WriteIndexedPng(file.stream(), shown.picture.View(), shown.colors, why);
  }
  if (!written) {
    why = "cannot write '" + path + "': " + why;
    return false;
  }
  if (!file.Finish(why)) return false;
  files_.push_back(std::move(file));
  return true;
}

bool PngSequence::Place(std::string& why) {
  for (OutputFile& file : files_) {
    if (!file.Place(why)) return false;
  }
  // Frames left by a longer earlier run would otherwise follow the new ones. With frames() at 3,
  // removal starts at frame-00004.png and ends at the first name that cannot be unlinked, normally
  // a gap.
  if (replace_) {
    for (int n = frames() + 1;; ++n) {
      const std::string stale = (std::filesystem::path(folder_) / FrameName(n)).string();
      if (unlink(stale.c_str()) != 0) break;
    }
  }
  return true;
}

}  // namespace vgacap
