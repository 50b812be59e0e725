// Effects of the uneven shred reveals family: 65, 66, 67, 68, 76, 77, 78, 79, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109.
//
// Each frame copies the new picture through thin strips, the shreds, each as long as the
// progress share plus or minus a random amount drawn from the process generator, so the edge
// of the revealed area is ragged and jitters from frame to frame.
#pragma once
#include <cstdint>

#include "effects/complexregion.h"
#include "effects/effect.h"
#include "platform/gdi/region.h"

// Thickness step of the shreds: Min(W, H) div 200 + 1.
int32_t ShredSize(int32_t W, int32_t H);

// Adds the shreds for HorzLength (horizontal shreds, one per ShredSize rows, top to bottom)
// and VertLength (vertical shreds, one per ShredSize columns, left to right) to Rects, drawing
// one value of gdi::Random per shred in that order. Modes, per direction: 0 none; 1 from the
// far edge (right, bottom); 2 from the near edge (left, top); 3 half on each side of the
// middle line, growing outward; 4 (and any other value) half from each edge, growing inward.
void CollectShreds(TComplexRegion& Rects, int32_t HorzLength, int32_t VertLength, int32_t Width,
                   int32_t Height, int32_t HorzMode, int32_t VertMode);
// The union of CollectShreds' rectangles, made with one region call; null when none.
gdi::Region CreateShredsRegion(int32_t HorzLength, int32_t VertLength, int32_t Width,
                               int32_t Height, int32_t HorzMode, int32_t VertMode);

void UnevenShredFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, uint8_t Progress);
void UnevenShredFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t Progress);
void UnevenShredOutFromMiddleHoriz(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                   int32_t X, int32_t Y, uint8_t Progress);
void UnevenShredInToMiddleHoriz(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t Y, uint8_t Progress);
void UnevenShredFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t Progress);
void UnevenShredFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t Progress);
void UnevenShredFromHorizon(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                            int32_t Y, uint8_t Progress);
void UnevenShredInToHorizon(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                            int32_t Y, uint8_t Progress);
void UnevenShredFromBottomAndRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                   int32_t X, int32_t Y, uint8_t Progress);
void UnevenShredFromTopAndRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t Y, uint8_t Progress);
void UnevenShredFromBottomAndLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t Progress);
void UnevenShredFromTopAndLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t Progress);
void UnevenShredFromHorizAndRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t Progress);
void UnevenShredFromHorizAndLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                 int32_t X, int32_t Y, uint8_t Progress);
void UnevenShredFromBottomAndVertMiddle(TBitmap& Display, const TBitmap& Image, int32_t W,
                                        int32_t H, int32_t X, int32_t Y, uint8_t Progress);
void UnevenShredFromTopAndVertMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                     int32_t X, int32_t Y, uint8_t Progress);
void UnevenShredFromCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t Progress);
void UnevenShredToCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t Progress);
