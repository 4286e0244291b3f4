// The folder screenshots go to, as the desktop has it.
#pragma once

#include <string>

namespace platform {

// $VGADEMOS_SCREENSHOT_DIR, else $XDG_PICTURES_DIR, else the
// XDG_PICTURES_DIR entry of $XDG_CONFIG_HOME/user-dirs.dirs
// (~/.config/user-dirs.dirs), else ~/Pictures when it is a folder, else the
// home folder. Never the current folder; empty when there is no home folder
// to start from.
std::string ScreenshotFolder();

// The XDG_PICTURES_DIR entry of the text of a user-dirs.dirs file, read as
// the shell reads it when the file is sourced, for the forms the file takes:
// NAME="$HOME/path" or NAME="/path" (backslash quotes the next character),
// `#` lines ignored, the last entry winning. Empty when there is no entry or
// it is not an absolute path.
std::string PicturesEntry(const std::string& file_text, const std::string& home);

}  // namespace platform
