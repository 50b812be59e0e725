// The blurred backdrop: a picture scaled to cover a frame, blurred strongly and darkened.
#pragma once
#include "platform/gdi/bitmap.h"

namespace compose {

// Fills dst (its size is the frame's) with src scaled to cover it, centred, blurred with a
// radius of about a twentieth of the frame's height and darkened to keep/256 of its light.
// Works on a copy reduced eightfold (area average, three box passes each way), then
// enlarged bilinearly: a few milliseconds at 1920 x 1080.
void BlurredBackdrop(const gdi::Bitmap& src, gdi::Bitmap& dst, int keep = 150);

}  // namespace compose
