#include "host/process_setup.h"

namespace platform {

void PrepareProcess() {}

}  // namespace platform
