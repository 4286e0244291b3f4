// The capture tool's temporary files: the platform's list, removed on the
// signals that end the process at once (temporary_files/temporary_files.h).
#pragma once

#include "temporary_files/temporary_files.h"

namespace vgacap {

using platform::CreateListedTemporaryFile;
using platform::InstallTemporaryFileCleanup;
using platform::RemoveListedTemporaryFiles;
using platform::UnlistTemporaryFile;

}  // namespace vgacap
