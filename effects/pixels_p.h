// The pixels family's helpers: shared by pixels.cpp and its tests, not part of the module's
// interface.
#pragma once
#include "effects/effect.h"

namespace effects {

// Blends the Width x Height rectangle at (Left, Top) of Dst toward the same rectangle of Src by
// Percent (0..100), blue, green and red only. The part of the rectangle outside either bitmap
// is left out.
void BlendRect(TBitmap& Dst, const TBitmap& Src, int32_t Percent, int32_t Left, int32_t Top,
               int32_t Width, int32_t Height);

}  // namespace effects
