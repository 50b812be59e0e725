// Effects of the rectangle-list effects family: 124, 125, 126, 127, 128, 137, 138, 139, 140,
// 141, 142, 143, 146, 147, 148, 149.
//
// Each frame copies the new picture through the union of a list of axis-parallel rectangles,
// collected in a TComplexRegion and made into one region with one call. The Collect routines
// fill a builder so that the lists can be read back; the effects call them and reveal.
#pragma once
#include <cstdint>

#include "effects/complexregion.h"
#include "effects/effect.h"
#include "platform/gdi/random.h"
#include "platform/gdi/region.h"

// The speckled front of one direction, for a picture Extent pixels deep of which Share is
// solid: g the depth of the speckled zone (Extent div 10 while Share < Extent, else 0), h the
// speckle size (g div 20, at least 2), step the row pitch (h div 2), count the speckle cells
// ahead of the front (g div h), near the cells drawn with the higher chance ((3g) div (4h)).
struct TSpeckleParams {
  int32_t g, h, step, count, near;
};
TSpeckleParams SpeckleParams(int32_t Extent, int32_t Share);

// The rectangles of CreateSpeckleRegion, drawing from the process generator. HorzMode: 0 none,
// 1 solid at the right edge, 2 at the left; VertMode: 0 none, 1 solid at the bottom, 2 at the
// top. The horizontal part is added first.
void CollectSpeckles(TComplexRegion& Rects, int32_t X, int32_t Y, int32_t W, int32_t H,
                     int32_t HorzMode, int32_t VertMode);
// Their union; null when none was added (an empty picture).
gdi::Region CreateSpeckleRegion(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t HorzMode,
                                int32_t VertMode);

// Side of the cells of "Random squares appear": 2 * (Min(W, H) div 50 + 1).
int32_t RandomSquareSize(int32_t W, int32_t H);
// One draw Rng.Random(100) per cell, columns left to right, cells top to bottom; the cell is
// added when the draw is below Progress.
void CollectRandomSquares(TComplexRegion& Rects, int32_t W, int32_t H, uint8_t Progress,
                          gdi::TRandom& Rng);

// Slats 2n wide opening from their centre lines, n = Extent div 40 + 1: vertical slats across
// W (137) when Vertical, else horizontal ones across H (138).
void CollectBlinds(TComplexRegion& Rects, int32_t W, int32_t H, uint8_t Progress, bool Vertical);

// Strips of period X (Y) filling Progress percent of each period, from the given side; nothing
// while the period is 0.
enum class TBlindSide { Left, Right, Top, Bottom };
void CollectUnevenBlind(TComplexRegion& Rects, int32_t W, int32_t H, int32_t X, int32_t Y,
                        uint8_t Progress, TBlindSide Side);

// Squares growing from the centres of 2n x 2n cells, n = Min(W, H) div 10 + 1 (143).
void CollectRectangularShred(TComplexRegion& Rects, int32_t W, int32_t H, uint8_t Progress);

// 146 to 149: bands centred every 3n from -n (n = H div 20 for Left and Right, horizontal
// bands; W div 20 for Top and Bottom, vertical bands), then the strips of the uneven blind from
// Side. Nothing while the blind's period or n is 0.
void CollectBandsAndBlind(TComplexRegion& Rects, int32_t W, int32_t H, int32_t X, int32_t Y,
                          uint8_t Progress, TBlindSide Side);

void SpeckleAppearFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                            int32_t X, int32_t Y, uint8_t Progress);  // 124
void SpeckleAppearFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                           int32_t X, int32_t Y, uint8_t Progress);  // 125
void SpeckleAppearFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                             int32_t X, int32_t Y, uint8_t Progress);  // 126
void SpeckleAppearFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                          int32_t X, int32_t Y, uint8_t Progress);  // 127
void RandomSquaresAppear(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t Progress);  // 128
void BlindVertically(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress);  // 137
void BlindHorizontally(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);  // 138
void UnevenBlindFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t Progress);  // 139
void UnevenBlindFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, uint8_t Progress);  // 140
void UnevenBlindFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t Progress);  // 141
void UnevenBlindFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                           int32_t X, int32_t Y, uint8_t Progress);  // 142
void RectangularShred(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);  // 143
void RectanglesFromLeftToRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t Progress);  // 146
void RectanglesFromRightToLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t Progress);  // 147
void RectanglesFromTopToBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t Progress);  // 148
void RectanglesFromBottomToTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t Progress);  // 149
