// The last step of the region effects: all of Image copied onto Display through a clip.
#pragma once
#include "effects/effect.h"

namespace effects {

// Removes Display's clip when it leaves scope, on every path.
struct ClipReset {
  TBitmap& dc;
  ~ClipReset() { gdi::SelectClipRgn(dc, nullptr); }
};

// Copies all of Image onto Display through R, then selects no clip again (also when the copy
// throws). A null R selects no clip, so the copy then reaches the whole frame.
void CopyThrough(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                 const gdi::Region& R);
// The same, but a null R (nothing was collected) draws nothing.
void RevealIn(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, const gdi::Region& R);

}  // namespace effects
