/*
 * Walks the holds in order and cuts at each usable frame far enough from the last cut, then drops
 * a final cut that would leave too short an end.
 */
#include "app/showparts.h"

#include <algorithm>

namespace app {

std::vector<PartCut> PlanParts(const ShowTimeline& t, int transitions, int every, int64_t minMs) {
  std::vector<PartCut> cuts{{0, 0}};
  const int64_t step = std::max(every, 1);
  const int64_t showEnd = t.EndMs();
  for (int k = 1; k < transitions; ++k) {
    const int64_t start = t.StartMs(size_t(k));
    if (showEnd >= 0 && start >= showEnd) break;
    const int64_t ended = t.StartMs(size_t(k - 1)) + t.transitionMs;
    // The first frame after the end, then the next multiple of every.
    int64_t f = ended * t.fps / 1000;
    while (t.FrameMs(f) <= ended) ++f;
    // Rounds up to the grid: with step 5, frame 39 becomes 40 and 40 stays.
    f = (f + step - 1) / step * step;
    if (t.FrameMs(f) >= start || t.FrameMs(f) - t.FrameMs(cuts.back().frame) < minMs) continue;
    cuts.push_back({k, f});
  }
  if (cuts.size() > 1 && showEnd >= 0 && showEnd - t.FrameMs(cuts.back().frame) < minMs / 2)
    cuts.pop_back();
  return cuts;
}

}  // namespace app
