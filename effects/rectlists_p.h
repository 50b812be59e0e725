// The rectlists family's helpers: shared by rectlists.cpp and its tests, not part of the module's
// interface.
#pragma once
#include <cstdint>

#include "effects/complexregion.h"
#include "effects/effect.h"
#include "platform/gdi/random.h"
#include "platform/gdi/region.h"

namespace effects {

// The speckled front of one direction, for a picture Extent pixels deep of which Share is
// solid: g the depth of the speckled zone (Extent div 10 while Share < Extent, else 0), h the
// speckle size (g div 20, at least 2), step the row pitch (h div 2), count the speckle cells
// ahead of the front (g div h), near the cells drawn with the higher chance ((3g) div (4h)).
struct TSpeckleParams {
  int32_t g, h, step, count, near;
};
TSpeckleParams SpeckleParams(int32_t Extent, int32_t Share);

// Where the solid part of one direction's speckled front sits.
enum class SpeckleComb : int32_t {
  None = 0,  // no part of this direction
  FromFar = 1,  // solid at the right (bottom) edge
  FromNear = 2,  // solid at the left (top) edge
};

// The rectangles of CreateSpeckleRegion, drawing from the process generator. The horizontal
// part is added first.
void CollectSpeckles(TComplexRegion& Rects, int32_t X, int32_t Y, int32_t W, int32_t H,
                     SpeckleComb HorzMode, SpeckleComb VertMode);
// Their union; null when none was added (an empty picture).
gdi::Region CreateSpeckleRegion(int32_t X, int32_t Y, int32_t W, int32_t H, SpeckleComb HorzMode,
                                SpeckleComb VertMode);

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

}  // namespace effects
