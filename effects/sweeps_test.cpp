#include "effects/sweeps.h"
#include "effects/sweeps_p.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "effects/registry.h"
#include "tests/support/testsupport.h"

namespace effects {

using gdi::Bitmap;
using gdi::Point;
using testsupport::Pattern;

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

Bitmap RunStyle(int style, const Bitmap& base, const Bitmap& image, uint8_t progress) {
  Bitmap display = base.Clone();
  const ProgressShare s = ComputeShare(image.Width(), image.Height(), progress);
  Effects[style - 1].Proc(display, image, image.Width(), image.Height(), s.X, s.Y, progress);
  EXPECT_FALSE(gdi::HasClip(display)) << style;
  return display;
}

// The base frame with Image copied inside the polygon of pts.
Bitmap Revealed(const Bitmap& base, const Bitmap& image, const std::vector<Point>& pts) {
  Bitmap d = base.Clone();
  const gdi::Region r = gdi::CreatePolygonRgn(pts, gdi::WINDING);
  for (int32_t y = 0; y < d.Height(); ++y)
    for (int32_t x = 0; x < d.Width(); ++x)
      if (r.Contains(x, y)) d.SetPixel(x, y, image.Pixel(x, y));
  return d;
}

Bitmap ImageWithHandle(int32_t w, int32_t h, uint32_t handle) {
  Bitmap b = Pattern(w, h, 9);
  b.SetHandleValue(handle);
  return b;
}

}  // namespace

// 400 x 300 at Progress 25: r = 250, 26 points, the last 86.4 degrees clockwise from straight up.
TEST(SweepPoints, WorkedPolygonAtQuarter) {
  const std::vector<Point> pts = SweepPoints(200, 150, 250, -kPi / 2, 25 * kPi / 50 - kPi / 2, 25);
  ASSERT_EQ(pts.size(), 26u);
  EXPECT_EQ(pts[0], (Point{200, 150}));
  EXPECT_EQ(pts[1], (Point{200, -100}));
  EXPECT_EQ(pts[2], (Point{216, -100}));
  EXPECT_EQ(pts[3], (Point{231, -98}));
  EXPECT_EQ(pts[24], (Point{448, 119}));
  EXPECT_EQ(pts[25], (Point{450, 134}));
  // Anticlockwise mirrors it about the vertical through the centre.
  const std::vector<Point> anti =
      SweepPoints(200, 150, 250, -kPi / 2, -25 * kPi / 50 - kPi / 2, 25);
  ASSERT_EQ(anti.size(), 26u);
  EXPECT_EQ(anti[2], (Point{184, -100}));
  EXPECT_EQ(anti[25], (Point{-50, 134}));
  // No steps: the centre alone, an empty region, no division by zero.
  EXPECT_EQ(SweepPoints(5, 6, 10, 0, 1, 0).size(), 1u);
  EXPECT_TRUE(CreateSweepRegion(5, 6, 10, 0, 1, 0).IsEmpty());
  EXPECT_FALSE(CreateSweepRegion(5, 6, 10, 0, 1, 0).IsNull());
}

// Sectors at the ends of the transition; a region that is empty must still clip everything.
TEST(Sweeps, SectorsAtTheEnds) {
  const Bitmap image = Pattern(400, 300, 1);
  const Bitmap base = Pattern(400, 300, 2);
  EXPECT_TRUE(testsupport::Equal(RunStyle(144, base, image, 1), base));
  EXPECT_TRUE(testsupport::Equal(RunStyle(145, base, image, 1), base));
  struct Probe {
    int style;
    uint8_t progress;
    int32_t x, y;
    bool image;
  } probes[] = {
      {144, 2, 205, 0, true},    {144, 2, 195, 0, false},    {144, 2, 230, 0, false},
      {144, 25, 300, 100, true}, {144, 25, 100, 100, false}, {144, 25, 300, 200, false},
      {145, 25, 100, 100, true}, {145, 25, 300, 100, false}, {145, 99, 205, 0, false},
      {145, 99, 195, 0, true},   {145, 99, 300, 250, true},  {144, 99, 195, 0, false},
      {144, 99, 205, 0, true},   {144, 99, 100, 250, true},
  };
  for (const Probe& p : probes) {
    const Bitmap d = RunStyle(p.style, base, image, p.progress);
    EXPECT_EQ(d.Pixel(p.x, p.y), (p.image ? image : base).Pixel(p.x, p.y))
        << p.style << " at " << int(p.progress) << " (" << p.x << ", " << p.y << ")";
  }
}

TEST(RotatePoints, QuarterAndHalfTurns) {
  std::vector<Point> rect{{150, 113}, {250, 113}, {250, 187}, {150, 187}};
  std::vector<Point> r = rect;
  RotatePoints(r, 200, 150, kPi / 2);
  EXPECT_EQ(r, (std::vector<Point>{{237, 100}, {237, 200}, {163, 200}, {163, 100}}));
  r = rect;
  RotatePoints(r, 100, 75, kPi / 2);
  EXPECT_EQ(r, (std::vector<Point>{{62, 125}, {62, 225}, {-12, 225}, {-12, 125}}));
  // Halves go to the even neighbour: (1, 0) turned 60 degrees is (0.5, 0.866).
  std::vector<Point> h{{1, 0}, {3, 0}};
  RotatePoints(h, 0, 0, kPi / 3);
  EXPECT_EQ(h, (std::vector<Point>{{0, 1}, {2, 3}}));
}

// The shapes' frames at 400 x 300 against the polygons of the worked points.
TEST(RotatingShapes, WorkedFrames) {
  const Bitmap base = Pattern(400, 300, 2);
  const Bitmap even = ImageWithHandle(400, 300, 1000);
  const Bitmap odd = ImageWithHandle(400, 300, 1001);
  struct Case {
    int style;
    uint8_t progress;
    const Bitmap* image;
    std::vector<Point> polygon;
  } cases[] = {
      {150, 25, &even, {{237, 100}, {237, 200}, {163, 200}, {163, 100}}},
      {151,
       25,
       &even,
       {{200, -50},
        {237, 100},
        {350, 150},
        {237, 200},
        {200, 350},
        {163, 200},
        {50, 150},
        {163, 100}}},
      {152, 25, &even, {{62, 125}, {62, 225}, {-12, 225}, {-12, 125}}},
      // Turned the other way when the handle is odd.
      {152, 25, &odd, {{138, 25}, {138, -75}, {212, -75}, {212, 25}}},
      {150, 50, &even, {{100, 75}, {300, 75}, {300, 225}, {100, 225}}},
      {152, 50, &even, {{100, 75}, {300, 75}, {300, 225}, {100, 225}}},
      {152, 50, &odd, {{100, 75}, {300, 75}, {300, 225}, {100, 225}}},
  };
  for (const Case& c : cases) {
    const Bitmap d = RunStyle(c.style, base, *c.image, c.progress);
    EXPECT_EQ(testsupport::DiffCount(d, Revealed(base, *c.image, c.polygon)), 0)
        << c.style << " at " << int(c.progress) << " handle " << c.image->Handle();
  }
}

// One Image turns one way in every frame; handles of the other parity turn the other way.
TEST(RotatingShapes, DirectionFollowsHandleParity) {
  const Bitmap base = Pattern(400, 300, 2);
  const Bitmap even = ImageWithHandle(400, 300, 4242);
  const Bitmap odd = ImageWithHandle(400, 300, 4243);
  for (int style : {150, 151, 152}) {
    const Bitmap a = RunStyle(style, base, even, 10);
    EXPECT_TRUE(testsupport::Equal(a, RunStyle(style, base, even, 10))) << style;
    EXPECT_FALSE(testsupport::Equal(a, RunStyle(style, base, odd, 10))) << style;
  }
  // 150 at 10: the 40 x 30 rectangle turned 36 degrees clockwise on screen has its corners at
  // about (225, 150), (207, 174), (175, 150), (193, 126); anticlockwise mirrors it top to bottom.
  const Bitmap cw = RunStyle(150, base, even, 10), acw = RunStyle(150, base, odd, 10);
  EXPECT_EQ(cw.Pixel(206, 170), even.Pixel(206, 170));
  EXPECT_EQ(cw.Pixel(206, 130), base.Pixel(206, 130));
  EXPECT_EQ(acw.Pixel(206, 130), odd.Pixel(206, 130));
  EXPECT_EQ(acw.Pixel(206, 170), base.Pixel(206, 170));
}

// W = 401 gives hW = 200; at X = 101 (hx = 50) the rectangle spans columns 150..249.
TEST(RotatingShapes, OddWidth) {
  const Bitmap image = Pattern(401, 300, 1);
  const Bitmap base = Pattern(401, 300, 2);
  Bitmap d = base.Clone();
  RotationalRectangleInCenter(d, image, 401, 300, 101, 76, 50);
  for (int32_t x : {149, 150, 249, 250})
    EXPECT_EQ(d.Pixel(x, 150), (x >= 150 && x < 250 ? image : base).Pixel(x, 150)) << x;
}

}  // namespace effects
