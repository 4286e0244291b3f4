// The pictures of a run as numbered PNG files in one folder.
//
// frame-00001.png, frame-00002.png ... in the order shown: indexed-colour
// display pixels, or RGB pictures scaled as the window scales them when a
// size or scale was asked for. Each is written
// under a temporary name as the run goes and all are renamed into place at
// the end, so a run that fails or is interrupted leaves the folder as it
// was. Without --force a folder that already holds frame files is refused
// before the run; with it, frames of an earlier, longer run that this run did
// not replace are removed, so the folder holds this run's frames only.
//
// A frame file that is there already is an output like any other (see
// output_target.h): a link is followed, and one to nothing, a block device,
// a socket or a folder under a frame's name is refused before the run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "encoders/encoder_settings.h"
#include "encoders/scaled_picture.h"

#include "encoders/picture_stream.h"
#include "outputs/output_file.h"

namespace vgacap {

class PngSequence {
 public:
  // Checks the folder, and with `replace` the frame files in it, before
  // the run.
  bool Prepare(const std::string& folder, bool replace, std::string& why);

  // Whether a file of this identity is, or would be, one of the frames:
  // a frame's name in the folder, or a frame file there already.
  bool Holds(const FileIdentity& identity) const;

  // Scales every picture from now on (only when `size` asks for it).
  void ScaleTo(Aspect aspect, const SizeRequest& size) {
    aspect_ = aspect;
    size_ = size;
  }

  bool Add(const ShownPicture& shown, std::string& why);

  // Renames every frame into place.
  bool Place(std::string& why);

  int frames() const { return int(files_.size()); }

  static std::string FrameName(int number);  // "frame-00001.png"


 private:
  std::string folder_;
  FileIdentity folder_identity_;
  std::vector<FileIdentity> existing_;  // the frame files there already
  bool replace_ = false;
  std::vector<OutputFile> files_;
  Aspect aspect_ = Aspect::kRaw;
  SizeRequest size_;
  std::optional<ScaledPicture> scaled_;
};

}  // namespace vgacap
