// The polygons family's helpers: shared by polygons.cpp and its tests, not part of the module's
// interface.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "effects/effect.h"
#include "platform/gdi/region.h"

namespace effects {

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

}  // namespace effects
