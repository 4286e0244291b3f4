#include "outputs/output_target.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "outputs/path_parts.h"
#include "outputs/quoted_name.h"

namespace vgacap {
namespace {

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
    const int error = errno;  // before the message can change it
    why = "folder " + Quoted(folder) + " " + (error == ENOENT ? std::string("does not exist") : std::strerror(error));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = Quoted(folder) + " is not a folder";
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    const int error = errno;
    why = "cannot write in folder " + Quoted(folder) + ": " + std::strerror(error);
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

namespace {

bool closed_at_start[3] = {false, false, false};

bool OpenForWriting(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

std::string DescriptorName(int fd) {
  switch (fd) {
    case STDIN_FILENO: return "standard input";
    case STDOUT_FILENO: return "standard output";
    case STDERR_FILENO: return "standard error";
  }
  return "descriptor " + std::to_string(fd);
}

// Whether `folder`, links resolved, is this process's folder of open
// descriptors: /proc/PID/fd, or a thread's /proc/PID/task/TID/fd.
bool IsOwnDescriptorFolder(const std::string& folder) {
  const std::unique_ptr<char, decltype(&free)> real(realpath(folder.c_str(), nullptr), &free);
  if (!real) return false;
  const std::string own = "/proc/" + std::to_string(getpid());
  const std::string path = real.get();
  if (path == own + "/fd") return true;
  const std::string task = own + "/task/";
  return path.size() > task.size() + 3 && path.compare(0, task.size(), task) == 0 &&
         path.compare(path.size() - 3, 3, "/fd") == 0 &&
         path.find('/', task.size()) == path.size() - 3;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The descriptor that `path` reaches through /proc/self/fd/N, /dev/fd/N,
// /dev/stdout and their kind, however many links lead there; -1 when it
// reaches none. Opening such a name opens whatever the descriptor holds,
// which for a closed standard stream is the placeholder put there in its
// place, so the name is judged by the descriptor, not by the file.
int DescriptorNamed(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {  // the system's own limit on links
    const std::string name = BaseName(at);
    const std::string folder = FolderOf(at);
    if (AllDigits(name) && IsOwnDescriptorFolder(folder)) return std::stoi(name);
    struct stat st {};
    if (name.empty() || lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    const std::string text = LinkText(at);
    if (text.empty()) return -1;
    if (text[0] == '/') {
      at = text;
    } else {
      at = folder;
      at += '/';
      at += text;
    }
  }
  return -1;
}

// The system's /dev/null, the one character device written without --force.
bool IsSystemNull(const struct stat& st) {
  struct stat null {};
  return stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && st.st_dev == null.st_dev &&
         st.st_ino == null.st_ino;
}

// A path where nothing is yet: a new file in a folder that takes it.
bool ResolveNewFile(const std::string& path, OutputTarget& target, std::string& why) {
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
    const int error = errno;
    why = "cannot use folder " + Quoted(folder) + ": " + std::strerror(error);
    return false;
  }
  target.identity.name = name;
  target.kind = OutputTarget::Kind::kFile;
  return true;
}

std::string RefusedKind(const std::string& path, mode_t mode) {
  return Quoted(path) + " is " + KindOf(mode) +
         "; vgacap writes only to files, character devices, pipes and standard output";
}

}  // namespace

void NoteClosedStandardStream(int fd) {
  if (fd >= 0 && fd < 3) closed_at_start[fd] = true;
}

bool WasClosedAtStart(int fd) { return fd >= 0 && fd < 3 && closed_at_start[fd]; }

bool ResolveOutput(const std::string& path, int standard_output, OutputTarget& target, std::string& why) {
  target = OutputTarget{};
  target.path = path;
  target.write_path = path;
  // Standard output counts only when it is open for writing.
  struct stat out {};
  const bool have_out = standard_output >= 0 && !WasClosedAtStart(standard_output) && OpenForWriting(standard_output) &&
                        fstat(standard_output, &out) == 0;
  if (path == "-") {
    if (!have_out) {
      why = "standard output is closed or not open for writing";
      return false;
    }
    target.kind = OutputTarget::Kind::kStandardOutput;
    target.identity = {out.st_dev, out.st_ino, {}};
    return true;
  }
  const int descriptor = DescriptorNamed(path);
  if (descriptor >= 0 && (WasClosedAtStart(descriptor) || !OpenForWriting(descriptor))) {
    why = Quoted(path) + " names " + DescriptorName(descriptor) + ", which is closed or not open for writing";
    return false;
  }

  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    // Taken now: building the message may change errno.
    const int error = errno;
    if (error != ENOENT && error != ENOTDIR) {
      why = "cannot use " + Quoted(path) + ": " + std::strerror(error);
      return false;
    }
    return ResolveNewFile(path, target, why);
  }
  target.identity = {st.st_dev, st.st_ino, {}};
  if (have_out && st.st_dev == out.st_dev && st.st_ino == out.st_ino) {
    target.kind = OutputTarget::Kind::kStandardOutput;
    return true;
  }
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    target.kind = OutputTarget::Kind::kStream;
    // A device is written only when asked, like a file that exists; the
    // system's /dev/null and a stream of this process's own are not.
    target.needs_force = S_ISCHR(st.st_mode) && descriptor < 0 && !IsSystemNull(st);
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    why = RefusedKind(path, st.st_mode);
    return false;
  }
  target.kind = OutputTarget::Kind::kFile;
  target.exists = true;
  struct stat link {};
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    const std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
    if (!real) {
      const int error = errno;
      why = "cannot follow " + Quoted(path) + ": " + std::strerror(error);
      return false;
    }
    target.write_path = real.get();
  }
  return true;
}

bool ResolveGeneratedName(const std::string& path, OutputTarget& target, std::string& why) {
  target = OutputTarget{};
  target.path = path;
  target.write_path = path;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    const int error = errno;
    if (error != ENOENT) {
      why = "cannot use " + Quoted(path) + ": " + std::strerror(error);
      return false;
    }
    return ResolveNewFile(path, target, why);
  }
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    why = RefusedKind(path, st.st_mode);
    return false;
  }
  // A link is replaced by the new file, never written through.
  target.kind = OutputTarget::Kind::kFile;
  target.exists = true;
  target.identity = {st.st_dev, st.st_ino, {}};
  return true;
}

}  // namespace vgacap
