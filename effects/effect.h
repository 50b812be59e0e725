// The contract between the player and an effect.
//
// An effect paints the frame of a transition at Progress (1..99) onto Display, which holds the
// base frame on entry, reading Image, the new picture. Both are W x H, 32 bits per pixel. X and
// Y are the progress share of the width and height (ProgressShare). An effect leaves no clip
// region selected on Display and keeps no state between calls.
#pragma once
#include <cstdint>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/mathutil.h"

namespace effects {

using TBitmap = gdi::Bitmap;

// Every effect has this type: Display, Image, W, H, X, Y, Progress. A family's header declares
// its effects as `EffectFn Name;`.
using EffectFn = void(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);
using TEffectProc = EffectFn*;

struct ProgressShare {
  int32_t X, Y;
};

// X and Y from the longer side: H <= W gives X = MulDiv(W, P, 100), Y = MulDiv(X, H, W);
// H > W gives Y = MulDiv(H, P, 100), X = MulDiv(Y, W, H).
constexpr ProgressShare ComputeShare(int32_t W, int32_t H, int32_t Progress) {
  if (H <= W) {
    const int32_t x = gdi::MulDiv(W, Progress, 100);
    return {x, gdi::MulDiv(x, H, W)};
  }
  const int32_t y = gdi::MulDiv(H, Progress, 100);
  return {gdi::MulDiv(y, W, H), y};
}

}  // namespace effects
