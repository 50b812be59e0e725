#include "effects/bars.h"
#include "effects/bars_p.h"
#include "effects/reveal.h"

#include <algorithm>

namespace effects {

using gdi::CombineRgn;
using gdi::Region;

int32_t BarSize(int32_t W, int32_t H) { return std::min(W, H) / 50 + 1; }

void CollectBars(TComplexRegion& Rects, int32_t A, int32_t B, int32_t C, int32_t D, Comb HorzMode,
                 Comb VertMode) {
  const int32_t T = BarSize(C, D);

  // Horizontal bars: y walks the odd bars in the second pass, the even bars in the first.
  for (int32_t y = C < A ? T : 0; y < D + T; y += 2 * T) {
    if (C < A) {
      if (HorzMode == Comb::FromFar || HorzMode == Comb::NearThenFar)
        Rects.AddRect(2 * C - A, y, C, y + T);
      if (HorzMode == Comb::FromNear || HorzMode == Comb::FarThenNear)
        Rects.AddRect(0, y, A - C, y + T);
      Rects.AddRect(0, y - T, C, y);
    } else {
      if (HorzMode == Comb::FromFar || HorzMode == Comb::FarThenNear)
        Rects.AddRect(C - A, y, C, y + T);
      if (HorzMode == Comb::FromNear || HorzMode == Comb::NearThenFar)
        Rects.AddRect(0, y, A, y + T);
      if (HorzMode == Comb::FarAndNear) {
        Rects.AddRect(0, y + T, A, y + 2 * T);
        Rects.AddRect(C - A, y, C, y + T);
      }
    }
  }

  // Vertical bars, the same on columns.
  for (int32_t x = B > D ? T : 0; x < C + T; x += 2 * T) {
    if (B > D) {
      if (VertMode == Comb::FromFar || VertMode == Comb::NearThenFar)
        Rects.AddRect(x, 2 * D - B, x + T, D);
      if (VertMode == Comb::FromNear || VertMode == Comb::FarThenNear)
        Rects.AddRect(x, 0, x + T, B - D);
      Rects.AddRect(x - T, 0, x, D);
    } else {
      if (VertMode == Comb::FromFar || VertMode == Comb::FarThenNear)
        Rects.AddRect(x, D - B, x + T, D);
      if (VertMode == Comb::FromNear || VertMode == Comb::NearThenFar)
        Rects.AddRect(x, 0, x + T, B);
      if (VertMode == Comb::FarAndNear) {
        Rects.AddRect(x, D - B, x + T, D);
        Rects.AddRect(x + T, 0, x + 2 * T, B);
      }
    }
  }
}

Region CreateBarsRegion(int32_t HorzLength, int32_t VertLength, int32_t Width, int32_t Height,
                        Comb HorzMode, Comb VertMode) {
  TComplexRegion Rects;
  CollectBars(Rects, HorzLength, VertLength, Width, Height, HorzMode, VertMode);
  return Rects.CreateRegion();
}

namespace {

void Bars(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t HorzLength,
          int32_t VertLength, Comb HorzMode, Comb VertMode) {
  const Region R = CreateBarsRegion(HorzLength, VertLength, W, H, HorzMode, VertMode);
  CopyThrough(Display, Image, W, H, R);
}

}  // namespace

// 60 "Bars in from right"
void BarsInFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 0, Comb::FromFar, Comb::None);
}

// 61 "Bars in from left"
void BarsInFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 0, Comb::FromNear, Comb::None);
}

// 62 "Bars left then right"
void BarsLeftThenRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 0, Comb::NearThenFar, Comb::None);
}

// 63 "Bars right then left"
void BarsRightThenLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 0, Comb::FarThenNear, Comb::None);
}

// 64 "Bars from both sides"
void BarsFromBothSides(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t, uint8_t) {
  Bars(Display, Image, W, H, X, 0, Comb::FarAndNear, Comb::None);
}

// 71 "Bars from bottom"
void BarsFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                    int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 0, 2 * Y, Comb::None, Comb::FromFar);
}

// 72 "Bars from top"
void BarsFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t, int32_t Y,
                 uint8_t) {
  Bars(Display, Image, W, H, 0, 2 * Y, Comb::None, Comb::FromNear);
}

// 73 "Bars top then bottom"
void BarsTopThenBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                       int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 0, 2 * Y, Comb::None, Comb::NearThenFar);
}

// 74 "Bars bottom then top"
void BarsBottomThenTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                       int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 0, 2 * Y, Comb::None, Comb::FarThenNear);
}

// 75 "Bars from top and bottom"
void BarsFromTopAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                          int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 0, Y, Comb::None, Comb::FarAndNear);
}

// 86 "Criss Cross reveal from bottom right"
void CrissCrossRevealFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                     int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, Comb::FromFar, Comb::FromFar);
}

// 87 "Criss Cross reveal from top right"
void CrissCrossRevealFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, Comb::FromFar, Comb::FromNear);
}

// 88 "Criss Cross reveal from bottom left"
void CrissCrossRevealFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                    int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, Comb::FromNear, Comb::FromFar);
}

// 89 "Criss Cross reveal from top left"
void CrissCrossRevealFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                 int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, Comb::FromNear, Comb::FromNear);
}

// 90 "Criss Cross reveal bounce from top left"
void CrissCrossRevealBounceFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                       int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, Comb::NearThenFar, Comb::NearThenFar);
}

// 91 "Criss Cross reveal bounce from bottom left"
void CrissCrossRevealBounceFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W,
                                          int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, Comb::NearThenFar, Comb::FarThenNear);
}

// 92 "Criss Cross reveal bounce from top right"
void CrissCrossRevealBounceFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W,
                                        int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, Comb::FarThenNear, Comb::NearThenFar);
}

// 93 "Criss Cross reveal bounce from bottom right"
void CrissCrossRevealBounceFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W,
                                           int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, Comb::FarThenNear, Comb::FarThenNear);
}

// 94 "Criss Cross reveal from right top and bottom"
void CrissCrossRevealFromRightTopAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W,
                                           int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, X, Y, Comb::FromFar, Comb::FarAndNear);
}

// 95 "Criss Cross reveal from left top and bottom"
void CrissCrossRevealFromLeftTopAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W,
                                          int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, X, Y, Comb::FromNear, Comb::FarAndNear);
}

// 96 "Criss Cross reveal from left right and bottom"
void CrissCrossRevealFromLeftRightAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W,
                                            int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, X, Y, Comb::FarAndNear, Comb::FromFar);
}

// 97 "Criss Cross reveal from left right and top"
void CrissCrossRevealFromLeftRightAndTop(TBitmap& Display, const TBitmap& Image, int32_t W,
                                         int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, X, Y, Comb::FarAndNear, Comb::FromNear);
}

// 98 "Criss Cross reveal from top left right and bottom"
void CrissCrossRevealFromTopLeftRightAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W,
                                               int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, X, Y, Comb::FarAndNear, Comb::FarAndNear);
}

// 99 "Criss Cross reveal from bottom left top right"
void CrissCrossRevealFromBottomLeftTopRight(TBitmap& Display, const TBitmap& Image, int32_t W,
                                            int32_t H, int32_t X, int32_t Y, uint8_t) {
  Region R1 = CreateBarsRegion(2 * X, 2 * Y, W, H, Comb::FromFar, Comb::FromFar);
  Region R2 = CreateBarsRegion(2 * X, 2 * Y, W, H, Comb::FromNear, Comb::FromNear);
  CombineRgn(R1, R1, R2, gdi::RGN_AND);
  gdi::DeleteObject(R2);
  CopyThrough(Display, Image, W, H, R1);
}

}  // namespace effects
