// Effects of the polygon and shape reveals family: 110, 111, 112, 113, 114, 115, 116, 117, 118,
// 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167.
//
// Each frame copies the new picture through a region of one or a few polygons whose corners
// move linearly with the progress, or through a grid of small shapes that grow from the centres
// of their cells. Corners may lie outside the picture; the region is clipped by it.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "effects/effect.h"
#include "platform/gdi/region.h"

// The winding-mode polygon of Coords (x and y alternating; Length div 2 points, a trailing odd
// value is ignored). Fewer than three points give an empty region.
gdi::Region CreatePolygonRegion(std::span<const int32_t> Coords);
gdi::Region CreatePolygonRegion(std::initializer_list<int32_t> Coords);

// The 24 corners (48 coordinates) of the zigzag band of 162 and of 163: the upper (left) edge
// in order of growing x (y), then the lower (right) edge back.
std::array<int32_t, 48> ZigzagHorizontalCoords(int32_t W, int32_t H, int32_t Y, uint8_t Progress);
std::array<int32_t, 48> ZigzagVerticalCoords(int32_t W, int32_t H, int32_t X, uint8_t Progress);

// Cell centres of a shred grid in joining order: columns cx = CellW, 3 CellW, ... while
// cx - CellW < W; within each, rows cy = CellH, 3 CellH, ... while cy - CellH < RowLimit.
std::vector<gdi::Point> ShredCentres(int32_t W, int32_t CellW, int32_t CellH, int32_t RowLimit);

void RevealDiagonalFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t Progress);  // 110
void RevealDiagonalFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t Y, uint8_t Progress);  // 111
void RevealDiagonalFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t Progress);  // 112
void RevealDiagonalFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                   int32_t X, int32_t Y, uint8_t Progress);  // 113
void DiagonalSweepAnticlockwise(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t Y, uint8_t Progress);  // 114
void DiagonalSweepClockwise(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                            int32_t X, int32_t Y, uint8_t Progress);  // 115
void StarburstClockwiseFromCenter(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t Progress);  // 116
void StarburstAnticlockwiseFromCenter(TBitmap& Display, const TBitmap& Image, int32_t W,
                                      int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 117
void TriangularShred(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress);  // 118
void CircularShred(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                   int32_t Y, uint8_t Progress);  // 153
void RevealVFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress);  // 154
void RevealVFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);  // 155
void RevealVFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t Progress);  // 156
void RevealVFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);  // 157
void BowTieHorizontal(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);  // 158
void BowTieVertical(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t Progress);  // 159
void DiagonalCrossIn(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress);  // 160
void DiagonalCrossOut(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);  // 161
void ZigzagHorizontal(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);  // 162
void ZigzagVertical(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t Progress);  // 163
void DiamondShred(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                  int32_t Y, uint8_t Progress);  // 164
void RevealDiamondOutFromCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t Y, uint8_t Progress);  // 165
void RevealDiamondInToCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                             int32_t X, int32_t Y, uint8_t Progress);  // 166
void DiagonalBoxOut(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t Progress);  // 167
