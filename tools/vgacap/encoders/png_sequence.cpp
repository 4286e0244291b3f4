/*
 * Writes each picture through an OutputFile of its own and keeps these in files_, whose length
 * also numbers the next frame. Prepare has to come first, since it sets the folder and the replace
 * flag that Add and Place use, and gathers the identities that Holds compares. Add then writes and
 * finishes one file per picture, and Place renames them at the end.
 */
#include "encoders/png_sequence.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "png/indexed_png.h"
#include "png/rgb_png.h"
#include "outputs/quoted_name.h"

namespace vgacap {
namespace {

// "frame-", five digits or more, ".png".
bool IsFrameName(const std::string& name) {
  const std::string_view prefix = "frame-";
  const std::string_view suffix = ".png";
  // At least 15 characters, so prefix and suffix cannot overlap and five digits fit between them.
  // Longer numbers pass too, as FrameName yields frame-100000.png after 99999.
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
  existing_.clear();
  if (!CheckWritableFolder(folder, why)) return false;
  if (!FolderIdentity(folder, folder_identity_)) {
    why = "cannot use folder " + Quoted(folder) + ": " + std::strerror(errno);
    return false;
  }
  std::error_code error;
  // If the folder cannot be opened, the iterator starts at the end and the loop is skipped, so
  // error is looked at after it.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!IsFrameName(name)) continue;
    if (!replace) {
      why = "folder " + Quoted(folder) + " already holds frames (" + Quoted(name) + "); give --force to replace them";
      return false;
    }
    OutputTarget target;
    if (!ResolveOutput(entry.path().string(), STDOUT_FILENO, target, why)) return false;
    if (target.kind == OutputTarget::Kind::kStandardOutput) {
      why = Quoted(entry.path().string()) + " names standard output";
      return false;
    }
    existing_.push_back(target.identity);
  }
  if (error) {
    why = "cannot read folder " + Quoted(folder) + ": " + error.message();
    return false;
  }
  return true;
}

bool PngSequence::Holds(const FileIdentity& identity) const {
  // The name test covers frames that do not exist yet; the list covers an existing frame that is a
  // link to a file elsewhere.
  if (identity.device == folder_identity_.device && identity.inode == folder_identity_.inode &&
      IsFrameName(identity.name))
    return true;
  return std::find(existing_.begin(), existing_.end(), identity) != existing_.end();
}

bool PngSequence::Add(const ShownPicture& shown, std::string& why) {
  OutputFile file;
  const std::string path = (std::filesystem::path(folder_) / FrameName(frames() + 1)).string();
  if (!file.Prepare(path, replace_, why)) return false;
  bool written;
  if (size_.given()) {
    // The first picture fixes the output size for the whole run; later pictures of another size
    // are scaled into it.
    if (!scaled_) scaled_.emplace(GeometryFor(shown.picture.width, shown.picture.height, aspect_, size_, 1));
    scaled_->Draw(shown.picture);
    const OutputGeometry& g = scaled_->geometry();
    written = platform::WriteRgbPng(file.stream(), g.width, g.height, scaled_->pixels().data(), why);
  } else {
    written = platform::WriteIndexedPng(file.stream(), shown.picture.View(), why);
  }
  if (!written) {
    why = "cannot write " + Quoted(path) + ": " + why;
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
  if (replace_) {
    // With 3 new frames over an earlier 5, numbers 4 and 5 are unlinked and the failure at 6 ends
    // the loop. This follows the renames, so no surplus frame goes before the new ones are in
    // place.
    for (int n = frames() + 1;; ++n) {
      const std::string stale = (std::filesystem::path(folder_) / FrameName(n)).string();
      if (unlink(stale.c_str()) != 0) break;
    }
  }
  return true;
}

}  // namespace vgacap
