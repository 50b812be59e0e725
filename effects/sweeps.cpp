// Sweeps and rotating shapes: the new picture is uncovered inside a polygon region.
#include "effects/sweeps.h"
#include "effects/reveal.h"
#include "effects/sweeps_p.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace effects {

using gdi::Point;
using gdi::Region;

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// Ties go to the even neighbour: 0.5 becomes 0 and 1.5 becomes 2.
int32_t Round(long double v) { return int32_t(gdi::RoundHalfEven(v)); }

// One full turn over the transition; the direction is fixed per transition by the parity of
// Image's handle (odd turns anticlockwise).
long double ShapeAngle(const TBitmap& Image, uint8_t Progress) {
  // Progress 25 gives a quarter turn, 50 a half turn and 100 the full turn, which brings the shape
  // back upright.
  const long double a = Progress * kPi / 50;
  // Image must keep the same handle for the whole transition, or the shape would change direction
  // between frames.
  return (Image.Handle() & 1) ? -a : a;
}

// The X x Y rectangle about the centre.
std::array<Point, 4> CentreRectangle(int32_t W, int32_t H, int32_t X, int32_t Y) {
  // Each value is halved before use, so an odd size loses a pixel: W = 401 and X = 101 give
  // columns 200 - 50 = 150 up to, but not including, 250.
  const int32_t hW = W / 2, hH = H / 2, hx = X / 2, hy = Y / 2;
  return {{{hW - hx, hH - hy}, {hW + hx, hH - hy}, {hW + hx, hH + hy}, {hW - hx, hH + hy}}};
}

// The sweep from 12 o'clock, Progress steps of Step radians each.
void Sweep(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, uint8_t Progress,
           long double Step) {
  const int32_t hW = W / 2, hH = H / 2;
  // The radius is the distance from the centre to a corner, rounded up so the sector reaches the
  // corners: 400 x 300 gives hypot(200, 150) = 250.
  const int32_t r =
      int32_t(gdi::Ceil(std::hypot(static_cast<long double>(hW), static_cast<long double>(hH))));
  // Passing Progress as the step count makes the spacing exactly Step. The last rim point is one
  // step short of the end angle, so Progress 25 uncovers 24 steps, 86.4 degrees, and Progress 1
  // has a single rim point and uncovers nothing.
  const Region R = CreateSweepRegion(hW, hH, r, -kPi / 2, Progress * Step - kPi / 2, Progress);
  CopyThrough(Display, Image, W, H, R);
}

}  // namespace

std::vector<Point> SweepPoints(int32_t CX, int32_t CY, int32_t R, long double StartAngle,
                               long double EndAngle, int32_t Steps) {
  std::vector<Point> pts(size_t(std::max(Steps, 0)) + 1);
  pts[0] = {CX, CY};
  // Leaves before the division by Steps below.
  if (Steps <= 0) return pts;
  const long double delta = (EndAngle - StartAngle) / Steps;
  long double phi = StartAngle;
  for (int32_t k = 0; k < Steps; ++k) {
    pts[size_t(k) + 1] = {CX + Round(R * std::cos(phi)), CY + Round(R * std::sin(phi))};
    phi += delta;
  }
  return pts;
}

Region CreateSweepRegion(int32_t CX, int32_t CY, int32_t R, long double StartAngle,
                         long double EndAngle, int32_t Steps) {
  return gdi::CreatePolygonRgn(SweepPoints(CX, CY, R, StartAngle, EndAngle, Steps), gdi::WINDING);
}

void RotatePoints(std::span<Point> Points, int32_t CX, int32_t CY, long double Angle) {
  const long double s = std::sin(Angle), c = std::cos(Angle);
  for (Point& p : Points) {
    // Both offsets are taken before p is written, because the new y also needs the old x. Turning
    // (150, 113) about (200, 150) by a quarter turn has offsets -50 and -37 and gives (237, 100).
    const long double dx = p.x - CX, dy = p.y - CY;
    p.x = Round(dx * c - dy * s) + CX;
    p.y = Round(dx * s + dy * c) + CY;
  }
}

// 144 "Sweep clockwise"
void SweepClockwise(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/,
                    int32_t /*Y*/, uint8_t Progress) {
  Sweep(Display, Image, W, H, Progress, kPi / 50);
}

// 145 "Sweep anticlockwise"
void SweepAnticlockwise(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/,
                        int32_t /*Y*/, uint8_t Progress) {
  Sweep(Display, Image, W, H, Progress, -kPi / 50);
}

// 150 "Rotational rectangle in center"
void RotationalRectangleInCenter(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                 int32_t X, int32_t Y, uint8_t Progress) {
  std::array<Point, 4> pts = CentreRectangle(W, H, X, Y);
  RotatePoints(pts, W / 2, H / 2, ShapeAngle(Image, Progress));
  CopyThrough(Display, Image, W, H, gdi::CreatePolygonRgn(pts, gdi::WINDING));
}

// 151 "Rotational star in center"
void RotationalStarInCenter(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                            int32_t Y, uint8_t Progress) {
  const int32_t hW = W / 2, hH = H / 2, hx = X / 2, hy = Y / 2;
  // Four tips, 2 * X or 2 * Y from the centre, alternate with the corners of the X by Y rectangle.
  // The tips pass the picture's edges long before the rectangle fills it.
  std::array<Point, 8> pts{{{hW - 2 * X, hH},
                            {hW - hx, hH - hy},
                            {hW, hH - 2 * Y},
                            {hW + hx, hH - hy},
                            {hW + 2 * X, hH},
                            {hW + hx, hH + hy},
                            {hW, hH + 2 * Y},
                            {hW - hx, hH + hy}}};
  RotatePoints(pts, hW, hH, ShapeAngle(Image, Progress));
  CopyThrough(Display, Image, W, H, gdi::CreatePolygonRgn(pts, gdi::WINDING));
}

// 152 "Spiral rectangle"
void SpiralRectangle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress) {
  std::array<Point, 4> pts = CentreRectangle(W, H, X, Y);
  // The pivot is (X, Y), not the centre, so the rectangle circles as it turns. On 400 x 300 at
  // Progress 25 the pivot is (100, 75) and an even handle carries the rectangle's centre from
  // (200, 150) to (25, 175). At 50 the pivot meets the picture's centre, and at 100 the full turn
  // ends centred again.
  RotatePoints(pts, X, Y, ShapeAngle(Image, Progress));
  CopyThrough(Display, Image, W, H, gdi::CreatePolygonRgn(pts, gdi::WINDING));
}

}  // namespace effects
