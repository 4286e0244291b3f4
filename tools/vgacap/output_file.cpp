/*
 * Writes an output under a temporary name and gives it its real name only once it is complete. The
 * calls go in order: Prepare or PrepareStandardOutput opens the stream, the caller writes to it,
 * Finish flushes and checks it, and Place moves the temporary file to its path. Two fields carry
 * the state between them: temp_path_ is set while there is a temporary file to move or remove, and
 * finished_ says that writing succeeded. Discard undoes whatever stage was reached, and the
 * destructor and the failure paths rely on it.
 */
#include "tools/vgacap/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace vgacap {
namespace {

// A bare name has no parent path, so "run.gif" gives "." and "out/run.gif" gives "out".
std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string ErrnoText() { return std::strerror(errno); }

// The permissions a file made by open(2) with 0666 would get.
mode_t DefaultFileMode() {
  // umask() can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
  // gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A large buffer: the trace of a run is millions of short writes.
constexpr size_t kStreamBuffer = 1 << 16;

}  // namespace

OutputFile::~OutputFile() { Discard(); }

// std::exchange empties the source's stream and temporary path, so its destructor neither closes
// the stream nor removes the file that now belong to this object.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      temp_path_(std::exchange(other.temp_path_, {})),
      stream_(std::exchange(other.stream_, nullptr)),
      is_stdout_(other.is_stdout_),
      replace_(other.replace_),
      finished_(other.finished_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // What this object held goes first, or its stream would stay open and its temporary file would
    // be left behind. The self-assignment test above keeps that from destroying the very file
    // being moved.
    Discard();
    path_ = std::move(other.path_);
    temp_path_ = std::exchange(other.temp_path_, {});
    stream_ = std::exchange(other.stream_, nullptr);
    is_stdout_ = other.is_stdout_;
    replace_ = other.replace_;
    finished_ = other.finished_;
  }
  return *this;
}

bool CheckWritableFolder(const std::string& folder, std::string& why) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) {
    why = "folder '" + folder + "' " + (errno == ENOENT ? std::string("does not exist") : ErrnoText());
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = "'" + folder + "' is not a folder";
    return false;
  }
  // Making a new entry in a folder takes both write and search permission on it.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    why = "cannot write in folder '" + folder + "': " + ErrnoText();
    return false;
  }
  return true;
}

bool OutputFile::Prepare(const std::string& path, bool replace, std::string& why) {
  Discard();
  path_ = path;
  replace_ = replace;
  finished_ = false;
  struct stat st {};
  // A failed stat is not an error here, since the file normally does not exist yet; other causes
  // are left to the folder check and mkstemp below.
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      why = "'" + path + "' is a folder";
      return false;
    }
    // Devices and pipes are opened in place and need no --force. temp_path_ stays empty, which
    // tells Place that there is nothing to move.
    if (!S_ISREG(st.st_mode)) {
      stream_ = std::fopen(path.c_str(), "wb");
      if (!stream_) {
        why = "cannot open '" + path + "': " + ErrnoText();
        return false;
      }
      return true;
    }
    if (!replace) {
      why = "'" + path + "' exists; give --force to replace it";
      return false;
    }
  }
  const std::string folder = FolderOf(path);
  if (!CheckWritableFolder(folder, why)) return false;

  // For "out/run.gif" this is "out/.run.gif.vgacap-XXXXXX"; mkstemp replaces the X's in the string
  // itself, so afterwards it holds the real name.
  std::string pattern = folder + "/." + BaseName(path) + ".vgacap-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    why = "cannot create a file in folder '" + folder + "': " + ErrnoText();
    return false;
  }
  temp_path_ = pattern;
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    why = "cannot open '" + temp_path_ + "': " + ErrnoText();
    // Without a stream nothing else owns the descriptor, so it is closed by hand; Discard then
    // removes the file.
    close(fd);
    Discard();
    return false;
  }
  // Must come before the first write, as setvbuf is only valid on a stream not yet used.
  std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
  return true;
}

void OutputFile::PrepareStandardOutput(std::FILE* out) {
  Discard();
  path_ = "standard output";
  stream_ = out;
  is_stdout_ = true;
  finished_ = false;
}

bool OutputFile::Finish(std::string& why) {
  if (finished_) return true;
  if (!stream_) {
    why = "'" + path_ + "' was not opened";
    return false;
  }
  if (is_stdout_) {
    const bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    if (!ok) why = "cannot write to standard output: " + ErrnoText();
    // The stream belongs to the caller, so it is flushed and let go but not closed.
    stream_ = nullptr;
    finished_ = ok;
    return ok;
  }
  // Cleared so that a failure remembered only by ferror, whose errno is long gone, is reported as
  // "write error" and not with an unrelated cause. The value is saved before fclose, which may
  // change it.
  errno = 0;
  const bool write_ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
  const int write_errno = errno;
  const bool close_ok = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!write_ok || !close_ok) {
    const int e = !write_ok ? write_errno : errno;
    why = "cannot write '" + path_ + "': " + (e ? std::strerror(e) : "write error");
    Discard();
    return false;
  }
  finished_ = true;
  return true;
}

bool OutputFile::Place(std::string& why) {
  if (!finished_) {
    why = "'" + path_ + "' is not finished";
    return false;
  }
  if (temp_path_.empty()) return true;  // written directly

  // mkstemp makes the file readable and writable by its owner only, so it gets the usual
  // permissions before it appears under its real name.
  if (chmod(temp_path_.c_str(), DefaultFileMode()) != 0) {
    why = "cannot set the permissions of '" + temp_path_ + "': " + ErrnoText();
    Discard();
    return false;
  }
  // Without --force a file that appeared during the run must not be lost
  // either: link() refuses to replace, rename() would not.
  bool placed;
  if (replace_) {
    placed = std::rename(temp_path_.c_str(), path_.c_str()) == 0;
  } else {
    placed = link(temp_path_.c_str(), path_.c_str()) == 0;
    if (placed) {
      // After link() the file has two names, and removing the temporary one leaves just the real
      // one.
      unlink(temp_path_.c_str());
    } else if (errno != EEXIST && access(path_.c_str(), F_OK) != 0) {
      // A file system without hard links: the check and the rename are two
      // steps, which is the best it allows.
      placed = std::rename(temp_path_.c_str(), path_.c_str()) == 0;
    }
  }
  if (!placed) {
    why = (errno == EEXIST ? "'" + path_ + "' appeared during the run; give --force to replace it"
                           : "cannot put '" + path_ + "' in place: " + ErrnoText());
    Discard();
    return false;
  }
  // The name is no longer this object's to remove; with it empty, Discard leaves the placed file
  // alone and another Place succeeds without doing anything.
  temp_path_.clear();
  return true;
}

// Can be called at any stage and more than once, since each step is skipped when there is nothing
// to release. Standard output is let go without being closed.
void OutputFile::Discard() {
  if (stream_ && !is_stdout_) std::fclose(stream_);
  stream_ = nullptr;
  finished_ = false;
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

}  // namespace vgacap
