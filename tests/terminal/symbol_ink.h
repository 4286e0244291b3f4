// The pixels of a cell a block or line symbol inks, for reading back what a
// cell shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>

#include "displays/terminal/cell_symbols.h"

namespace terminal_test {

inline uint64_t InkOf(uint32_t symbol) {
  for (const platform::terminal::CellSymbol& s : platform::terminal::BlockAndLineSymbols())
    if (s.code_point == symbol) return s.ink;
  ADD_FAILURE() << "U+" << std::hex << symbol << " is not a block or line symbol";
  return 0;
}

}  // namespace terminal_test
