// Which source pixels each target pixel covers when a picture is resampled
// to another size, one axis at a time; the resamplers of this display take
// the brightest source pixel of each span.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform::terminal {

struct SourceSpan {
  int first, end;  // source pixels [first, end)
};

// Target pixel t of `target` covers source pixels [t * source / target,
// ceil((t + 1) * source / target)), at least one.
inline void MakeSpans(int source, int target, std::vector<SourceSpan>& spans) {
  spans.resize(size_t(std::max(target, 0)));
  for (int t = 0; t < target; ++t) {
    const int first = int(int64_t{t} * source / target);
    const int end = int((int64_t{t + 1} * source + target - 1) / target);
    spans[size_t(t)] = {first, std::clamp(end, first + 1, source)};
  }
}

// The target pixels [first, end) whose spans (as MakeSpans works them out)
// hold any of source pixels [source_first, source_end): the first t whose
// span ends after source_first, up to the last whose span starts before
// source_end.
inline void TargetsOf(int source, int target, int source_first, int source_end, int& first, int& end) {
  if (source <= 0 || target <= 0 || source_first >= source_end) {
    first = end = 0;
    return;
  }
  first = std::clamp(int(int64_t{source_first} * target / source) - 1, 0, target);
  while (first < target && (int64_t{first + 1} * source + target - 1) / target <= source_first) ++first;
  end = std::clamp(int((int64_t{source_end} * target + source - 1) / source) + 1, first, target);
  while (end > first && int64_t{end - 1} * source / target >= source_end) --end;
}

}  // namespace platform::terminal
