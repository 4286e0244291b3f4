#include "outputs/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "machine/interrupt.h"
#include "outputs/path_parts.h"
#include "outputs/quoted_name.h"
#include "outputs/temporary_files.h"

namespace vgacap {

struct OutputFile::Sink {
  int fd = -1;
  bool owned = false;  // closed with the stream (not so standard output)
  int error = 0;       // errno of the first failed write or close
  // The output is given up: what the stream still holds is dropped, not
  // written, so that a reader that does not read cannot hold up the end of
  // a failed or interrupted run.
  bool discarded = false;
};

namespace {

// Taken before the rest of a message is built, which may change errno (the
// order of the operands of + is unspecified).
std::string ErrnoText() { return std::strerror(errno); }

// The permissions a file made by open(2) with 0666 would get.
mode_t DefaultFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Gives the finished file at `temp_path` the permissions it should have in
// place: those of the file it replaces, as editors and install(1) keep
// them (owner and group too, where this process may set them), so that a
// private file stays private; else those of a file made new.
bool TakePermissions(const std::string& temp_path, const std::string& write_path, std::string& why) {
  struct stat old {};
  mode_t mode = DefaultFileMode();
  if (lstat(write_path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // Before the mode: a change of owner clears the set-user-ID bits.
    if (lchown(temp_path.c_str(), old.st_uid, old.st_gid) != 0 &&
        lchown(temp_path.c_str(), uid_t(-1), old.st_gid) != 0) {
      // Neither may be given away by this process: the file stays its own.
    }
    mode = old.st_mode & 07777;
  }
  if (chmod(temp_path.c_str(), mode) != 0) {
    const std::string cause = ErrnoText();
    why = "cannot set the permissions of " + Quoted(temp_path) + ": " + cause;
    return false;
  }
  return true;
}

// A large buffer: the trace of a run is millions of short writes.
constexpr size_t kStreamBuffer = 1 << 16;

// ".NAME.vgacap-XXXXXX" adds this much to a name.
constexpr size_t kTemporaryNameExtra = 15;

// The hidden temporary name for `name` in a folder whose file system takes
// names of up to `limit` bytes: NAME is cut short where it would not fit,
// at a character boundary.
std::string TemporaryName(const std::string& name, size_t limit) {
  std::string kept = name;
  const size_t room = limit > kTemporaryNameExtra ? limit - kTemporaryNameExtra : 0;
  if (kept.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xc0) == 0x80) --cut;
    kept.resize(cut);
  }
  return "." + kept + ".vgacap-XXXXXX";
}

ssize_t SinkWrite(void* cookie, const char* bytes, size_t size) {
  auto* sink = static_cast<OutputFile::Sink*>(cookie);
  if (sink->discarded) return ssize_t(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(sink->fd, bytes + done, size - done);
    // A write blocked on a slow reader wakes when a signal's handler has
    // run: with EINTR, or with the part written before it, when it wrote
    // some. Only Ctrl+C and SIGTERM are a reason to give up on it; after a
    // short write they must be looked for too, or the next write blocks
    // again until the reader reads.
    const bool interrupted = platform::PendingSignal() != 0;
    if (n > 0) done += size_t(n);
    if (n > 0 && !interrupted) continue;
    if (n < 0 && errno == EINTR && !interrupted) continue;
    if (done == size) break;
    if (sink->error == 0) sink->error = n > 0 ? EINTR : n < 0 ? errno : EIO;
    errno = sink->error;
    return -1;
  }
  return ssize_t(done);
}

// Video containers go back to fill in sizes and indexes once the last frame
// is written. A regular file can be sought in; a pipe answers ESPIPE, which
// the video output checks for before the run.
int SinkSeek(void* cookie, off64_t* offset, int whence) {
  auto* sink = static_cast<OutputFile::Sink*>(cookie);
  const off64_t at = lseek64(sink->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int SinkClose(void* cookie) {
  auto* sink = static_cast<OutputFile::Sink*>(cookie);
  if (!sink->owned || sink->fd < 0) return 0;
  const int fd = std::exchange(sink->fd, -1);
  if (close(fd) == 0) return 0;
  if (sink->error == 0 && errno != EINTR) sink->error = errno;
  return sink->error ? -1 : 0;
}

}  // namespace

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() { Discard(); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      write_path_(std::move(other.write_path_)),
      temp_path_(std::exchange(other.temp_path_, {})),
      sink_(std::move(other.sink_)),
      stream_(std::exchange(other.stream_, nullptr)),
      is_stdout_(other.is_stdout_),
      replace_(other.replace_),
      finished_(other.finished_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::move(other.path_);
    write_path_ = std::move(other.write_path_);
    temp_path_ = std::exchange(other.temp_path_, {});
    sink_ = std::move(other.sink_);
    stream_ = std::exchange(other.stream_, nullptr);
    is_stdout_ = other.is_stdout_;
    replace_ = other.replace_;
    finished_ = other.finished_;
  }
  return *this;
}

bool OutputFile::OpenStream(int fd, bool owned, std::string& why) {
  sink_ = std::make_unique<Sink>();
  sink_->fd = fd;
  sink_->owned = owned;
  stream_ = fopencookie(sink_.get(), "w", cookie_io_functions_t{nullptr, SinkWrite, SinkSeek, SinkClose});
  if (!stream_) {
    const std::string cause = ErrnoText();
    why = "cannot write " + Describe() + ": " + cause;
    if (owned) close(fd);
    sink_.reset();
    return false;
  }
  std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
  return true;
}

bool OutputFile::Prepare(const std::string& path, bool replace, std::string& why) {
  OutputTarget target;
  if (!ResolveOutput(path, STDOUT_FILENO, target, why)) return false;
  return Prepare(target, replace, stdout, why);
}

bool OutputFile::Prepare(const OutputTarget& target, bool replace, std::FILE* standard_output, std::string& why) {
  Discard();
  if (target.kind == OutputTarget::Kind::kStandardOutput) {
    PrepareStandardOutput(standard_output);
    if (stream_) return true;
    const std::string cause = ErrnoText();
    why = "cannot write to standard output: " + cause;
    return false;
  }
  path_ = target.path;
  write_path_ = target.write_path;
  replace_ = replace;
  finished_ = false;
  is_stdout_ = false;

  if (target.kind == OutputTarget::Kind::kStream) {
    if (target.needs_force && !replace) {
      why = Quoted(path_) + " is a character device; give --force to write to it";
      return false;
    }
    // Opening a FIFO waits for a reader; only Ctrl+C or SIGTERM end that.
    int fd;
    do {
      fd = open(write_path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR && platform::PendingSignal() == 0);
    if (fd < 0) {
      const std::string cause = ErrnoText();
      why = errno == EINTR ? "interrupted" : "cannot open " + Quoted(path_) + ": " + cause;
      return false;
    }
    return OpenStream(fd, true, why);
  }

  if (target.exists && !replace) {
    why = Quoted(path_) + " exists; give --force to replace it";
    return false;
  }
  const std::string folder = FolderOf(write_path_);
  if (!CheckWritableFolder(folder, why)) return false;
  std::string pattern = folder + "/" + TemporaryName(BaseName(write_path_), NameLimit(folder));
  const int fd = CreateListedTemporaryFile(pattern);
  if (fd < 0) {
    const std::string cause = ErrnoText();
    why = "cannot create a file in folder " + Quoted(folder) + ": " + cause;
    return false;
  }
  temp_path_ = pattern;
  if (!OpenStream(fd, true, why)) {
    Discard();
    return false;
  }
  return true;
}

void OutputFile::PrepareStandardOutput(std::FILE* out) {
  Discard();
  path_ = "standard output";
  write_path_.clear();
  is_stdout_ = true;
  finished_ = false;
  // What the stream holds already goes first.
  std::fflush(out);
  std::string ignored;
  OpenStream(fileno(out), false, ignored);
}

bool OutputFile::CheckRewritable(std::string& why) const {
  const std::string name = is_stdout_ ? std::string("standard output") : Quoted(path_);
  const int fd = sink_ ? sink_->fd : -1;
  struct stat st {};
  const off_t at = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : -1;
  if (fd < 0 || at < 0 || fstat(fd, &st) != 0) {
    why = name + " cannot be sought in";
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1 && (flags & O_APPEND)) {
    why = name + " is open for appending (>>), which puts every write at the end";
    return false;
  }
  if (at != 0) {
    why = name + " is open at offset " + std::to_string(at) + ", not at its start";
    return false;
  }
  if (S_ISREG(st.st_mode) && st.st_size != 0) {
    why = name + " holds " + std::to_string(st.st_size) + " bytes already, which would be left after the video";
    return false;
  }
  return true;
}

std::string OutputFile::Describe() const { return is_stdout_ ? std::string("to standard output") : Quoted(path_); }

bool OutputFile::IsTerminal() const { return sink_ && sink_->fd >= 0 && isatty(sink_->fd) == 1; }

bool OutputFile::failed() const { return write_error() != 0 || (stream_ && std::ferror(stream_)); }

int OutputFile::write_error() const { return sink_ ? sink_->error : 0; }

bool OutputFile::Finish(std::string& why) {
  if (finished_) return true;
  if (!stream_) {
    why = Describe() + " was not opened";
    return false;
  }
  errno = 0;
  const bool write_ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
  const int write_errno = errno;
  const bool close_ok = std::fclose(stream_) == 0;
  const int close_errno = errno;
  stream_ = nullptr;
  if (!write_ok || !close_ok) {
    int e = sink_ ? sink_->error : 0;
    if (e == 0) e = !write_ok ? write_errno : close_errno;
    why = "cannot write " + Describe() + ": " + (e ? std::strerror(e) : "write error");
    Discard();
    return false;
  }
  finished_ = true;
  return true;
}

bool OutputFile::Place(std::string& why) {
  if (!finished_) {
    why = Describe() + " is not finished";
    return false;
  }
  if (temp_path_.empty()) return true;  // written directly

  if (!TakePermissions(temp_path_, write_path_, why)) {
    Discard();
    return false;
  }
  // Without --force a file that appeared during the run must not be lost
  // either: link() refuses to replace, rename() would not.
  bool placed;
  if (replace_) {
    placed = std::rename(temp_path_.c_str(), write_path_.c_str()) == 0;
  } else {
    placed = link(temp_path_.c_str(), write_path_.c_str()) == 0;
    if (placed) {
      unlink(temp_path_.c_str());
    } else if (errno != EEXIST && access(write_path_.c_str(), F_OK) != 0) {
      // A file system without hard links: the check and the rename are two
      // steps, which is the best it allows.
      placed = std::rename(temp_path_.c_str(), write_path_.c_str()) == 0;
    }
  }
  if (!placed) {
    const bool appeared = errno == EEXIST;
    const std::string cause = ErrnoText();
    why = (appeared ? Quoted(path_) + " appeared during the run; give --force to replace it"
                    : "cannot put " + Quoted(path_) + " in place: " + cause);
    Discard();
    return false;
  }
  UnlistTemporaryFile(temp_path_);
  temp_path_.clear();
  return true;
}

void OutputFile::Discard() {
  if (sink_) sink_->discarded = true;
  if (stream_) std::fclose(stream_);  // closes the descriptor unless it is standard output's
  stream_ = nullptr;
  sink_.reset();
  finished_ = false;
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    UnlistTemporaryFile(temp_path_);
    temp_path_.clear();
  }
}

}  // namespace vgacap
