// The folder and the name of an output's path, as the output files check
// and place them.
#pragma once

#include <filesystem>
#include <string>

namespace vgacap {

// The folder that holds `path`: "." for a bare name.
inline std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// The last part of `path`.
inline std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace vgacap
