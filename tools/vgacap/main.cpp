#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "machine/interrupt.h"
#include "outputs/temporary_files.h"
#include "vgacap_main.h"

namespace {

// A standard stream that was closed is opened on /dev/null the wrong way
// round (standard output for reading), so that no output file is given its
// number, to be written by whatever writes to that stream, and writing to
// it still fails.
void OccupyClosedStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int placeholder = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (placeholder >= 0 && placeholder != fd) {
      dup2(placeholder, fd);
      close(placeholder);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  OccupyClosedStandardStreams();
  // Ctrl+C and SIGTERM end the run through the machine, which unwinds it so
  // that every temporary file is removed.
  platform::InstallInterruptHandlers();
  // A reader that went away and a file size limit are write errors, reported
  // with their cause ("Broken pipe", "File too large"), not sudden deaths.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // Every other signal that ends a process removes the temporary files first.
  vgacap::InstallTemporaryFileCleanup();
  return vgacap::VgacapMain(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
