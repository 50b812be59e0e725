// The sweeps family's helpers: shared by sweeps.cpp and its tests, not part of the module's
// interface.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "effects/effect.h"
#include "platform/gdi/region.h"

namespace effects {

// The centre (CX, CY) followed by Steps points on the circle of radius R about it: the first at
// StartAngle, each further one (EndAngle - StartAngle) / Steps on, rounded half to even (the
// last point is one step short of EndAngle). Only the centre when Steps <= 0.
std::vector<gdi::Point> SweepPoints(int32_t CX, int32_t CY, int32_t R, long double StartAngle,
                                    long double EndAngle, int32_t Steps);
// The polygon region (winding) of those points, a pie sector; empty when Steps <= 1.
gdi::Region CreateSweepRegion(int32_t CX, int32_t CY, int32_t R, long double StartAngle,
                              long double EndAngle, int32_t Steps);

// Turns every point about (CX, CY) by Angle, rounding the coordinates half to even.
void RotatePoints(std::span<gdi::Point> Points, int32_t CX, int32_t CY, long double Angle);

}  // namespace effects
