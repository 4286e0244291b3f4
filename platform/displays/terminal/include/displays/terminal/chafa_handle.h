// Owning handles for chafa's reference-counted objects: each gives up its
// reference exactly once, when it goes, on every way out.
#pragma once

#include <chafa.h>

#include <memory>

namespace platform::terminal {

struct ChafaUnref {
  void operator()(ChafaTermInfo* p) const { chafa_term_info_unref(p); }
  void operator()(ChafaCanvasConfig* p) const { chafa_canvas_config_unref(p); }
  void operator()(ChafaCanvas* p) const { chafa_canvas_unref(p); }
  void operator()(ChafaSymbolMap* p) const { chafa_symbol_map_unref(p); }
};

template <typename T>
using ChafaPtr = std::unique_ptr<T, ChafaUnref>;

}  // namespace platform::terminal
