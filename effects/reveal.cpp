/*
 * Draws the whole frame through a clip region, so the region alone picks the pixels that change.
 */
#include "effects/reveal.h"

namespace effects {

void CopyThrough(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                 const gdi::Region& R) {
  // Stands before SelectClipRgn so that the clip is lifted however the copy ends.
  ClipReset reset{Display};
  gdi::SelectClipRgn(Display, R);
  gdi::BitBlt(Display, 0, 0, W, H, Image, 0, 0);
}

void RevealIn(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, const gdi::Region& R) {
  if (R) CopyThrough(Display, Image, W, H, R);
}

}  // namespace effects
