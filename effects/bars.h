// Effects of the bar and criss-cross reveals family: 60, 61, 62, 63, 64, 71, 72, 73, 74, 75, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99.
//
// Each frame copies the new picture through a comb of bars: horizontal bars on rows, vertical
// bars on columns, each BarSize pixels thick. A length up to the picture's extent grows the
// even bars; a length past it completes the even bars and grows the odd ones by the excess.
#pragma once
#include <cstdint>

#include "effects/complexregion.h"
#include "effects/effect.h"
#include "platform/gdi/region.h"

// Thickness of one bar: Min(W, H) div 50 + 1.
int32_t BarSize(int32_t W, int32_t H);

// Adds the bars for HorzLength (horizontal bars, compared with Width) and VertLength
// (vertical bars, compared with Height) to Rects, in drawing order. Modes, per direction:
// 0 none; 1 from the far edge (right, bottom); 2 from the near edge (left, top); 3 even bars
// from the far edge and odd bars from the near edge at once; 4 near then far; 5 far then near.
void CollectBars(TComplexRegion& Rects, int32_t HorzLength, int32_t VertLength, int32_t Width,
                 int32_t Height, int32_t HorzMode, int32_t VertMode);
// The union of CollectBars' rectangles, made with one region call; null when none.
gdi::Region CreateBarsRegion(int32_t HorzLength, int32_t VertLength, int32_t Width, int32_t Height,
                             int32_t HorzMode, int32_t VertMode);

void BarsInFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress);
void BarsInFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t Progress);
void BarsLeftThenRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);
void BarsRightThenLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);
void BarsFromBothSides(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);
void BarsFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t Progress);
void BarsFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                 uint8_t Progress);
void BarsTopThenBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);
void BarsBottomThenTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);
void BarsFromTopAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, uint8_t Progress);
void CrissCrossRevealFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                     int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                    int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                 int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealBounceFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                       int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealBounceFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W,
                                          int32_t H, int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealBounceFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W,
                                        int32_t H, int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealBounceFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W,
                                           int32_t H, int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealFromRightTopAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W,
                                           int32_t H, int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealFromLeftTopAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W,
                                          int32_t H, int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealFromLeftRightAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W,
                                            int32_t H, int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealFromLeftRightAndTop(TBitmap& Display, const TBitmap& Image, int32_t W,
                                         int32_t H, int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealFromTopLeftRightAndBottom(TBitmap& Display, const TBitmap& Image, int32_t W,
                                               int32_t H, int32_t X, int32_t Y, uint8_t Progress);
void CrissCrossRevealFromBottomLeftTopRight(TBitmap& Display, const TBitmap& Image, int32_t W,
                                            int32_t H, int32_t X, int32_t Y, uint8_t Progress);
