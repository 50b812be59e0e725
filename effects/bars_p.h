// The bars family's helpers: shared by bars.cpp and its tests, not part of the module's
// interface.
#pragma once
#include <cstdint>

#include "effects/complexregion.h"
#include "effects/effect.h"
#include "platform/gdi/region.h"

namespace effects {

// Thickness of one bar: Min(W, H) div 50 + 1.
int32_t BarSize(int32_t W, int32_t H);

// How the bars of one direction grow, in the first pass (even bars) and the second (odd bars).
// The far edge is the right (bottom) edge, the near edge the left (top) edge.
enum class Comb : int32_t {
  None = 0,  // no growing bars (only the complete even bars of a second pass)
  FromFar = 1,  // from the far edge, both passes
  FromNear = 2,  // from the near edge, both passes
  FarAndNear = 3,  // even bars from the far edge and odd bars from the near edge at once
  NearThenFar = 4,  // from the near edge, then from the far edge
  FarThenNear = 5,  // from the far edge, then from the near edge
};

// Adds the bars for HorzLength (horizontal bars, compared with Width) and VertLength
// (vertical bars, compared with Height) to Rects, in drawing order.
void CollectBars(TComplexRegion& Rects, int32_t HorzLength, int32_t VertLength, int32_t Width,
                 int32_t Height, Comb HorzMode, Comb VertMode);
// The union of CollectBars' rectangles, made with one region call; null when none.
gdi::Region CreateBarsRegion(int32_t HorzLength, int32_t VertLength, int32_t Width, int32_t Height,
                             Comb HorzMode, Comb VertMode);

}  // namespace effects
