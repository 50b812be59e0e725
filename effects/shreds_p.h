// The shreds family's helpers: shared by shreds.cpp and its tests, not part of the module's
// interface.
#pragma once
#include <cstdint>

#include "effects/complexregion.h"
#include "effects/effect.h"
#include "platform/gdi/region.h"

namespace effects {

// Thickness step of the shreds: Min(W, H) div 200 + 1.
int32_t ShredSize(int32_t W, int32_t H);

// The shape of the shreds of one direction, each of length r. The far edge is the right
// (bottom) edge, the near edge the left (top) edge, the middle line column W div 2 (row H div 2).
enum class ShredComb : int32_t {
  None = 0,  // no shreds of this direction
  FromFar = 1,  // r pixels from the far edge
  FromNear = 2,  // r pixels from the near edge
  FromMiddle = 3,  // r div 2 pixels on each side of the middle line, growing outward
  FromEdges = 4,  // r div 2 pixels from each edge, growing inward
};

// Adds the shreds for HorzLength (horizontal shreds, one per ShredSize rows, top to bottom)
// and VertLength (vertical shreds, one per ShredSize columns, left to right) to Rects, drawing
// one value of gdi::Random per shred in that order.
void CollectShreds(TComplexRegion& Rects, int32_t HorzLength, int32_t VertLength, int32_t Width,
                   int32_t Height, ShredComb HorzMode, ShredComb VertMode);
// The union of CollectShreds' rectangles, made with one region call; null when none.
gdi::Region CreateShredsRegion(int32_t HorzLength, int32_t VertLength, int32_t Width,
                               int32_t Height, ShredComb HorzMode, ShredComb VertMode);

}  // namespace effects
