/*
 * Forwards heap calls to the current machine; releasing null stops here.
 */
#include "services/heap.h"

#include "machine/machine.h"

namespace heap {

uint8_t* Allocate(uint16_t bytes) { return platform::Machine::Current().AllocateBlock(bytes); }

void Release(uint8_t* block) {
  if (block) platform::Machine::Current().ReleaseBlock(block);
}

}  // namespace heap
