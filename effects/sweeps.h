// Effects of the sweeps and rotating shapes family: 144, 145, 150, 151, 152.
//
// Each uncovers the new picture inside a polygon computed with trigonometry: a pie sector that
// grows like a clock hand, or a shape that turns as it grows. Angles are radians in picture
// coordinates (0 points right, a growing angle turns clockwise on screen).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "effects/effect.h"
#include "platform/gdi/region.h"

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

void SweepClockwise(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t Progress);  // 144
void SweepAnticlockwise(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t Progress);  // 145
void RotationalRectangleInCenter(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                 int32_t X, int32_t Y, uint8_t Progress);  // 150
void RotationalStarInCenter(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                            int32_t X, int32_t Y, uint8_t Progress);  // 151
void SpiralRectangle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress);  // 152
