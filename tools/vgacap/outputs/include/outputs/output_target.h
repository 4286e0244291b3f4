// What an output path names, found before anything is written.
//
// A regular file, or a path where nothing is yet, is written under a
// temporary name and renamed into place. A symbolic link is followed: the
// file it names is the one replaced, and the link stays; a link to nothing
// is refused, since creating a file wherever a stray link points is how
// links are abused, and replacing the link would lose it. A character
// device or a FIFO is written directly, as a stream: there is nothing to
// replace, and renaming over one would destroy it. Standard output is "-",
// or any path that names the file standard output already is (/dev/stdout,
// /proc/self/fd/1, the file it was redirected to). Anything else, a block
// device, a socket or a folder, is refused.
//
// Two outputs are the same file when their identities are equal: the
// device and inode of a file that exists, or of the folder and the name of
// one that does not, so "x", "./x", "d/../x" and a hard link all agree.
#pragma once

#include <sys/types.h>

#include <string>

namespace vgacap {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // for a file yet to be made: its name in that folder

  bool operator==(const FileIdentity&) const = default;
};

struct OutputTarget {
  enum class Kind {
    kStandardOutput,
    kStream,  // a character device or a FIFO, opened and written directly
    kFile,    // a regular file, or nothing yet: a temporary file and a rename
  };
  Kind kind = Kind::kFile;
  std::string path;        // as given, for messages
  std::string write_path;  // where it is opened or renamed to: links followed
  bool exists = false;     // kFile: a file is there already
  FileIdentity identity;
};

// False, with the reason in `why`, when `path` cannot be an output.
// `standard_output` is the descriptor that "-" stands for.
bool ResolveOutput(const std::string& path, int standard_output, OutputTarget& target, std::string& why);

// Checks that `folder` exists, is a folder and takes new files.
bool CheckWritableFolder(const std::string& folder, std::string& why);

// The identity of a folder that exists, as FileIdentity.
bool FolderIdentity(const std::string& folder, FileIdentity& identity);

// The longest name that `folder`'s file system takes.
size_t NameLimit(const std::string& folder);

}  // namespace vgacap
