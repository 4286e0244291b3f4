/*
 * Wraps malloc and free, counting blocks on the current machine.
 */
#include "platform/heap.h"

#include <cstdlib>

#include "platform/machine.h"

namespace heap {

uint8_t* Allocate(uint16_t bytes) {
  auto& machine = platform::Machine::Current();
  if (machine.fail_allocations()) return nullptr;
  // malloc(0) may return null, which would look like failure.
  auto* block = static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes));
  if (block) machine.CountAllocation(+1);
  return block;
}

void Release(uint8_t* block) {
  // Null was never counted in.
  if (!block) return;
  std::free(block);
  platform::Machine::Current().CountAllocation(-1);
}

}  // namespace heap
