// The run time's heap.
//
// Allocate gives a block of `bytes` bytes, or null when the heap cannot
// (a machine configured to refuse, for tests). Release gives it back.
// Whatever a program leaves unreleased is freed with its machine, as the
// end of a program gave all of its memory back.
#pragma once

#include <cstdint>

namespace heap {

uint8_t* Allocate(uint16_t bytes);
void Release(uint8_t* block);

}  // namespace heap
