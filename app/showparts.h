// Where a show is cut into parts that render side by side: in holds, at frames chosen from
// the show's timeline alone (never from the machine), so the file is the same whatever
// renders the parts.
#pragma once
#include <cstdint>
#include <vector>

#include "app/timeline.h"

namespace app {

struct PartCut {
  int transition = 0;  // the part starts in the hold before this transition
  int64_t frame = 0;  // its first frame
};

// The cuts of a show of `transitions` transitions on timeline t, the first at the show's
// start: each at the first frame strictly inside a hold (after the transition before it has
// ended, before the next starts) that is a multiple of every (0 or 1: any frame), and at
// least minMs after the cut before it; the last part is at least minMs / 2 long.
std::vector<PartCut> PlanParts(const ShowTimeline& t, int transitions, int every, int64_t minMs);

// The frames the renderer cuts at: a few seconds of video each.
inline constexpr int64_t kPartMs = 3000;

}  // namespace app
