#include "outputs/output_target.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "outputs/quoted_name.h"

namespace vgacap {
namespace {

std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "neither a file, a character device nor a pipe";
}

std::string LinkText(const std::string& path) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = readlink(path.c_str(), text.data(), text.size());
  text.resize(n > 0 ? size_t(n) : 0);
  return text;
}

}  // namespace

bool CheckWritableFolder(const std::string& folder, std::string& why) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) {
    why = "folder " + Quoted(folder) + " " + (errno == ENOENT ? std::string("does not exist") : std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = Quoted(folder) + " is not a folder";
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    why = "cannot write in folder " + Quoted(folder) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool FolderIdentity(const std::string& folder, FileIdentity& identity) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return false;
  identity = {st.st_dev, st.st_ino, {}};
  return true;
}

size_t NameLimit(const std::string& folder) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? size_t(limit) : size_t(NAME_MAX);
}

bool ResolveOutput(const std::string& path, int standard_output, OutputTarget& target, std::string& why) {
  target = OutputTarget{};
  target.path = path;
  target.write_path = path;
  // Standard output counts only when it is open for writing.
  struct stat out {};
  const int out_flags = standard_output >= 0 ? fcntl(standard_output, F_GETFL) : -1;
  const bool have_out = out_flags != -1 && (out_flags & O_ACCMODE) != O_RDONLY && fstat(standard_output, &out) == 0;
  if (path == "-") {
    if (!have_out) {
      why = "standard output is closed or not open for writing";
      return false;
    }
    target.kind = OutputTarget::Kind::kStandardOutput;
    target.identity = {out.st_dev, out.st_ino, {}};
    return true;
  }

  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    target.identity = {st.st_dev, st.st_ino, {}};
    if (have_out && st.st_dev == out.st_dev && st.st_ino == out.st_ino) {
      target.kind = OutputTarget::Kind::kStandardOutput;
      return true;
    }
    if (S_ISREG(st.st_mode)) {
      target.kind = OutputTarget::Kind::kFile;
      target.exists = true;
      struct stat link {};
      if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        const std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
        if (!real) {
          why = "cannot follow " + Quoted(path) + ": " + std::strerror(errno);
          return false;
        }
        target.write_path = real.get();
      }
      return true;
    }
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      target.kind = OutputTarget::Kind::kStream;
      return true;
    }
    why = Quoted(path) + " is " + KindOf(st.st_mode) +
          "; vgacap writes only to files, character devices, pipes and standard output";
    return false;
  }

  const int error = errno;
  if (error != ENOENT && error != ENOTDIR) {
    why = "cannot use " + Quoted(path) + ": " + std::strerror(error);
    return false;
  }
  struct stat link {};
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    why = Quoted(path) + " is a symbolic link to " + Quoted(LinkText(path)) + ", which does not exist";
    return false;
  }
  const std::string folder = FolderOf(path);
  if (!CheckWritableFolder(folder, why)) return false;
  const std::string name = BaseName(path);
  if (name.size() > NameLimit(folder)) {
    why = "cannot use " + Quoted(path) + ": " + std::strerror(ENAMETOOLONG);
    return false;
  }
  if (!FolderIdentity(folder, target.identity)) {
    why = "cannot use folder " + Quoted(folder) + ": " + std::strerror(errno);
    return false;
  }
  target.identity.name = name;
  target.kind = OutputTarget::Kind::kFile;
  return true;
}

}  // namespace vgacap
