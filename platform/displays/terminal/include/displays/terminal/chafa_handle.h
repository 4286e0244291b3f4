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

// A canvas configuration for `mode` that draws the pixels as they are: no
// preprocessing, no dithering, each symbol's colours the mean of the pixels
// it covers, in RGB. A cell's result then depends on its own pixels alone.
inline ChafaPtr<ChafaCanvasConfig> PlainCanvasConfig(ChafaCanvasMode mode) {
  ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
  chafa_canvas_config_set_canvas_mode(config.get(), mode);
  chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_color_extractor(config.get(), CHAFA_COLOR_EXTRACTOR_AVERAGE);
  chafa_canvas_config_set_color_space(config.get(), CHAFA_COLOR_SPACE_RGB);
  return config;
}

}  // namespace platform::terminal
