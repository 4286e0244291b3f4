/*
 * Picks a folder path from the environment, the desktop's user-dirs file or the home folder,
 * stopping at the first source that gives one. Nothing is cached, so each call reads them afresh.
 * Only the ~/Pictures fallback is checked to exist; other paths are returned untested.
 */
#include "screenshot/screenshot_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The strings of `entry` live in `buffer`, so pw_dir is copied into `home` before the buffer
  // goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    home = found->pw_dir;
  return home;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A file that cannot be opened gives an empty text, which PicturesEntry treats as having no entry.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value after `NAME=` from `pos`: quoted ("...", backslash quoting the
// next character) or bare up to a space, with $HOME expanded at its start.
std::string Value(const std::string& line, size_t pos, const std::string& home) {
  std::string value;
  if (pos < line.size() && line[pos] == '"') {
    for (++pos; pos < line.size() && line[pos] != '"'; ++pos) {
      if (line[pos] == '\\' && pos + 1 < line.size()) ++pos;
      value += line[pos];
    }
  } else {
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') value += line[pos++];
  }
  // The name must be followed by a slash or the end: with home /home/u, `$HOME/Pics` gives
  // /home/u/Pics, while `$HOMEPics` stays as it is and PicturesEntry rejects it.
  for (const std::string& prefix : {std::string("$HOME"), std::string("${HOME}")}) {
    if (value.compare(0, prefix.size(), prefix) == 0 &&
        (value.size() == prefix.size() || value[prefix.size()] == '/')) {
      return home + value.substr(prefix.size());
    }
  }
  return value;
}

}  // namespace

std::string PicturesEntry(const std::string& file_text, const std::string& home) {
  static const std::string kName = "XDG_PICTURES_DIR=";
  std::string entry;
  std::istringstream lines(file_text);
  for (std::string line; std::getline(lines, line);) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, kName.size(), kName) != 0) continue;
    entry = Value(line, start + kName.size(), home);
  }
  // Only the last entry is tested: a relative one gives an empty result even after an absolute
  // one.
  return !entry.empty() && entry[0] == '/' ? entry : "";
}

std::string ScreenshotFolder() {
  if (std::string dir = Environment("VGADEMOS_SCREENSHOT_DIR"); !dir.empty()) return dir;
  if (std::string dir = Environment("XDG_PICTURES_DIR"); !dir.empty()) return dir;
  std::string home = HomeFolder();
  if (home.empty()) return "";
  std::string config = Environment("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as it would depend on the current folder.
  if (config.empty() || config[0] != '/') config = home + "/.config";
  if (std::string dir = PicturesEntry(ReadFile(config + "/user-dirs.dirs"), home); !dir.empty()) return dir;
  if (IsFolder(home + "/Pictures")) return home + "/Pictures";
  return home;
}

}  // namespace platform
