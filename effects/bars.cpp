#include "effects/bars.h"
#include "effects/reveal.h"

#include <algorithm>

using gdi::CombineRgn;
using gdi::Region;

int32_t BarSize(int32_t W, int32_t H) { return std::min(W, H) / 50 + 1; }

void CollectBars(TComplexRegion& Rects, int32_t A, int32_t B, int32_t C, int32_t D,
                 int32_t HorzMode, int32_t VertMode) {
  const int32_t T = BarSize(C, D);

  // Horizontal bars: y walks the odd bars in the second pass, the even bars in the first.
  for (int32_t y = C < A ? T : 0; y < D + T; y += 2 * T) {
    if (C < A) {
      if (HorzMode == 1 || HorzMode == 4) Rects.AddRect(2 * C - A, y, C, y + T);
      if (HorzMode == 2 || HorzMode == 5) Rects.AddRect(0, y, A - C, y + T);
      Rects.AddRect(0, y - T, C, y);
    } else {
      if (HorzMode == 1 || HorzMode == 5) Rects.AddRect(C - A, y, C, y + T);
      if (HorzMode == 2 || HorzMode == 4) Rects.AddRect(0, y, A, y + T);
      if (HorzMode == 3) {
        Rects.AddRect(0, y + T, A, y + 2 * T);
        Rects.AddRect(C - A, y, C, y + T);
      }
    }
  }

  // Vertical bars, the same on columns.
  for (int32_t x = B > D ? T : 0; x < C + T; x += 2 * T) {
    if (B > D) {
      if (VertMode == 1 || VertMode == 4) Rects.AddRect(x, 2 * D - B, x + T, D);
      if (VertMode == 2 || VertMode == 5) Rects.AddRect(x, 0, x + T, B - D);
      Rects.AddRect(x - T, 0, x, D);
    } else {
      if (VertMode == 1 || VertMode == 5) Rects.AddRect(x, D - B, x + T, D);
      if (VertMode == 2 || VertMode == 4) Rects.AddRect(x, 0, x + T, B);
      if (VertMode == 3) {
        Rects.AddRect(x, D - B, x + T, D);
        Rects.AddRect(x + T, 0, x + 2 * T, B);
      }
    }
  }
}

Region CreateBarsRegion(int32_t HorzLength, int32_t VertLength, int32_t Width, int32_t Height,
                        int32_t HorzMode, int32_t VertMode) {
  TComplexRegion Rects;
  CollectBars(Rects, HorzLength, VertLength, Width, Height, HorzMode, VertMode);
  return Rects.CreateRegion();
}

namespace {

void Bars(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t HorzLength,
          int32_t VertLength, int32_t HorzMode, int32_t VertMode) {
  const Region R = CreateBarsRegion(HorzLength, VertLength, W, H, HorzMode, VertMode);
  CopyThrough(Display, Image, W, H, R);
}

}  // namespace

// 60 "Bars in from right"
void BarsInFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 0, 1, 0);
}

// 61 "Bars in from left"
void BarsInFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 0, 2, 0);
}

// 62 "Bars left then right"
void BarsLeftThenRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 0, 4, 0);
}

// 63 "Bars right then left"
void BarsRightThenLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 0, 5, 0);
}

// 64 "Bars from both sides"
void BarsFromBothSides(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t, uint8_t) {
  Bars(Display, Image, W, H, X, 0, 3, 0);
}

// 71 "Bars from bottom"
void BarsFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                    int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 0, 2 * Y, 0, 1);
}

// 72 "Bars from top"
void BarsFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t, int32_t Y,
                 uint8_t) {
  Bars(Display, Image, W, H, 0, 2 * Y, 0, 2);
}

// 73 "Bars top then bottom"
void BarsTopThenBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                       int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 0, 2 * Y, 0, 4);
}

// 74 "Bars bottom then top"
void BarsBottomThenTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                       int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 0, 2 * Y, 0, 5);
}

// 75 "Bars from top and bottom"
void BarsFromTopAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                          int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 0, Y, 0, 3);
}

// 86 "Criss Cross reveal from bottom right"
void CrissCrossRevealFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                     int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, 1, 1);
}

// 87 "Criss Cross reveal from top right"
void CrissCrossRevealFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, 1, 2);
}

// 88 "Criss Cross reveal from bottom left"
void CrissCrossRevealFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                    int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, 2, 1);
}

// 89 "Criss Cross reveal from top left"
void CrissCrossRevealFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                 int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, 2, 2);
}

// 90 "Criss Cross reveal bounce from top left"
void CrissCrossRevealBounceFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                       int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, 4, 4);
}

// 91 "Criss Cross reveal bounce from bottom left"
void CrissCrossRevealBounceFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W,
                                          int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, 4, 5);
}

// 92 "Criss Cross reveal bounce from top right"
void CrissCrossRevealBounceFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W,
                                        int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, 5, 4);
}

// 93 "Criss Cross reveal bounce from bottom right"
void CrissCrossRevealBounceFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W,
                                           int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, 2 * X, 2 * Y, 5, 5);
}

// 94 "Criss Cross reveal from right top and bottom"
void CrissCrossRevealFromRightTopAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W,
                                           int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, X, Y, 1, 3);
}

// 95 "Criss Cross reveal from left top and bottom"
void CrissCrossRevealFromLeftTopAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W,
                                          int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, X, Y, 2, 3);
}

// 96 "Criss Cross reveal from left right and bottom"
void CrissCrossRevealFromLeftRightAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W,
                                            int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, X, Y, 3, 1);
}

// 97 "Criss Cross reveal from left right and top"
void CrissCrossRevealFromLeftRightAndTop(TBitmap& Display, const TBitmap& Image, int32_t W,
                                         int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, X, Y, 3, 2);
}

// 98 "Criss Cross reveal from top left right and bottom"
void CrissCrossRevealFromTopLeftRightAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W,
                                               int32_t H, int32_t X, int32_t Y, uint8_t) {
  Bars(Display, Image, W, H, X, Y, 3, 3);
}

// 99 "Criss Cross reveal from bottom left top right"
void CrissCrossRevealFromBottomLeftTopRight(TBitmap& Display, const TBitmap& Image, int32_t W,
                                            int32_t H, int32_t X, int32_t Y, uint8_t) {
  Region R1 = CreateBarsRegion(2 * X, 2 * Y, W, H, 1, 1);
  Region R2 = CreateBarsRegion(2 * X, 2 * Y, W, H, 2, 2);
  CombineRgn(R1, R1, R2, gdi::RGN_AND);
  gdi::DeleteObject(R2);
  CopyThrough(Display, Image, W, H, R1);
}
