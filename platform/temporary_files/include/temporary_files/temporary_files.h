// Temporary files that no way out of the process leaves behind: the capture
// tool's outputs while they are written, and the screenshots'.
//
// An ordinary failure or an interrupt removes temporary files through
// destructors. A signal that ends the process at once (SIGHUP when the
// terminal closes, SIGUSR1, SIGALRM, SIGXCPU, a crash, an abort) runs no
// destructor, so every temporary file is also listed here, and the handler
// that InstallTemporaryFileCleanup() puts on those signals removes the listed
// files before the signal takes its course: the process still ends by that
// signal, as its parent expects, or the handler that was there before runs.
//
// The list is read inside a signal handler, so it is a chain of nodes that
// are never freed, each path written while its node is not live and the
// node then marked live; adding a file blocks signals from creating it until
// it is listed.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// As mkstemp() on `path_template` (ending in XXXXXX): a new file, 0600,
// listed before it exists, so that a signal handled on any thread from then
// on removes it. Returns the descriptor, or -1 with errno set.
int CreateListedTemporaryFile(std::string& path_template);

// open(path, flags | O_CREAT | O_EXCL, mode): a new file under a name of the
// caller's choosing, listed before it exists. Returns the
// descriptor, or -1 with errno set.
int OpenListedFile(const std::string& path, int flags, mode_t mode);

// Takes a file off the list: it was renamed into place or removed.
void UnlistTemporaryFile(const std::string& path);

// Handlers on every signal whose default is to end the process, but for
// SIGINT and SIGTERM, which end a run in order through the machine, and the
// signals that were ignored when the process started (nohup's SIGHUP). Also
// gives the handlers a stack of their own, so that a stack overflow can be
// cleaned up after too. A second call changes nothing.
void InstallTemporaryFileCleanup();

// Removes every listed file; what the handlers do (for tests).
void RemoveListedTemporaryFiles();

}  // namespace platform
