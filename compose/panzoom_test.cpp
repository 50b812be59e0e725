// Pan and zoom: the window's path, its smoothness to the sub-pixel, and the draw per picture.
#include "compose/panzoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

using compose::Motion;
using compose::MotionPath;

TEST(MotionPath, StartsAndEndsWhereEachMotionSays) {
  struct Case {
    Motion kind;
    int direction;
    bool vertical;
    MotionPath::Window start, end;
  };
  const double z = 1 / 1.1, f = 1 - z;
  const Case cases[] = {
      {Motion::None, 1, false, {0, 0, 1, 1}, {0, 0, 1, 1}},
      {Motion::ZoomIn, 1, false, {0, 0, 1, 1}, {f / 2, f / 2, z, z}},
      {Motion::ZoomOut, 1, false, {f / 2, f / 2, z, z}, {0, 0, 1, 1}},
      {Motion::Pan, 1, false, {0, f / 2, z, z}, {f, f / 2, z, z}},
      {Motion::Pan, -1, false, {f, f / 2, z, z}, {0, f / 2, z, z}},
      {Motion::Pan, 1, true, {f / 2, 0, z, z}, {f / 2, f, z, z}},
  };
  for (const Case& c : cases) {
    MotionPath m;
    m.kind = c.kind;
    m.direction = c.direction;
    m.vertical = c.vertical;
    m.durationMs = 4000;
    for (auto [ms, want] :
         {std::pair{0u, c.start}, std::pair{4000u, c.end}, std::pair{9000u, c.end}}) {
      const MotionPath::Window w = m.At(ms);
      EXPECT_NEAR(w.x, want.x, 1e-9) << int(c.kind) << " at " << ms;
      EXPECT_NEAR(w.y, want.y, 1e-9) << int(c.kind) << " at " << ms;
      EXPECT_NEAR(w.w, want.w, 1e-9) << int(c.kind) << " at " << ms;
      EXPECT_NEAR(w.h, want.h, 1e-9) << int(c.kind) << " at " << ms;
    }
    // Eased: halfway in time is halfway along, the first tenth much less than a tenth.
    const MotionPath::Window mid = m.At(2000), early = m.At(400);
    EXPECT_NEAR(mid.w, (c.start.w + c.end.w) / 2, 1e-9);
    EXPECT_NEAR(mid.x, (c.start.x + c.end.x) / 2, 1e-9);
    if (c.start.x != c.end.x) {
      EXPECT_LT(std::abs(early.x - c.start.x), 0.05 * std::abs(c.end.x - c.start.x));
    }
  }
}

TEST(MotionPath, RandomDrawsFromSeedAndIndexOnly) {
  const gdi::Rect wide{0, 0, 300, 100}, tall{0, 0, 100, 300};
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < 40; ++i) {
    const MotionPath a = compose::PathFor(Motion::Random, 0.1, 7, i, wide, 3000);
    const MotionPath b = compose::PathFor(Motion::Random, 0.1, 7, i, wide, 3000);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.direction, b.direction);
    EXPECT_NE(a.kind, Motion::Random);
    seen.insert({int(a.kind), a.kind == Motion::Pan ? a.direction : 0});
  }
  EXPECT_EQ(seen.size(), 4u) << "zoom in, zoom out and both pans all occur";
  EXPECT_TRUE(compose::PathFor(Motion::Pan, 0.1, 1, 0, tall, 1000).vertical);
  EXPECT_FALSE(compose::PathFor(Motion::Pan, 0.1, 1, 0, wide, 1000).vertical);
}

TEST(MotionPicture, ASlowPanMovesEvenlyToATenthOfAPixel) {
  // A smooth texture of waves; the shift between consecutive frames is measured from the
  // whole frame (brightness change against its gradient), to a hundredth of a pixel.
  gdi::Bitmap px(400, 300);
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 400; ++x) {
      const double v = 128 + 55 * std::sin(x / 7.0) + 45 * std::sin((x + 2.0 * y) / 11.0) +
                       20 * std::cos(y / 9.0);
      px.SetPixel(x, y, uint32_t(std::lround(v)) * 0x010101u);
    }
  const TBitmapGraphic pic(std::move(px), false);
  compose::Options o;
  o.resize = compose::Resize::Cover;
  auto scene = std::make_shared<const compose::Scene>(pic, o, 200, 150, 1.1);
  MotionPath path;
  path.kind = Motion::Pan;
  path.durationMs = 10000;
  const compose::MotionPicture moving(scene, path);

  auto shift = [](const gdi::Bitmap& a, const gdi::Bitmap& b) {  // b(x) = a(x - d): d
    double num = 0, den = 0;
    for (int32_t y = 4; y < a.Height() - 4; ++y)
      for (int32_t x = 4; x < a.Width() - 4; ++x) {
        auto at = [](const gdi::Bitmap& m, int32_t i, int32_t j) {
          return double(m.Pixel(i, j) & 0xFF);
        };
        const double gx =
            (at(a, x + 1, y) - at(a, x - 1, y) + at(b, x + 1, y) - at(b, x - 1, y)) / 4;
        num += (at(b, x, y) - at(a, x, y)) * gx;
        den += gx * gx;
      }
    return -num / den;
  };
  gdi::Bitmap prev(200, 150), frame(200, 150);
  moving.RenderAt(prev, 0);
  std::vector<double> d;
  for (uint32_t ms = 100; ms <= 10000; ms += 100) {  // ten frames a second
    moving.RenderAt(frame, ms);
    d.push_back(shift(prev, frame));
    std::swap(prev, frame);
  }
  // The window moves right by a tenth of the frame: the picture moves left by 20 pixels.
  double total = 0;
  for (double v : d) total += v;
  EXPECT_NEAR(total, -20.0, 0.5);
  double worst = 0;
  for (size_t i = 1; i < d.size(); ++i) {
    worst = std::max(worst, std::abs(d[i] - d[i - 1]));
    EXPECT_LE(d[i], 0.01) << "never moves back, frame " << i;
  }
  EXPECT_LT(worst, 0.1) << "the shift from frame to frame varies by " << worst << " px";
}

TEST(MotionPicture, DrawnPlainlyItShowsItsFirstMoment) {
  gdi::Bitmap px(64, 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) px.SetPixel(x, y, uint32_t(x * 4) << 8 | uint32_t(y * 5));
  const TBitmapGraphic pic(std::move(px), false);
  auto scene = std::make_shared<const compose::Scene>(pic, compose::Options{}, 64, 48, 1.2);
  MotionPath path;
  path.kind = Motion::ZoomOut;
  path.amount = 0.2;
  const compose::MotionPicture moving(scene, path);
  gdi::Bitmap a(64, 48), b(64, 48), c(64, 48);
  moving.Draw(a, a.BoundsRect());
  moving.RenderAt(b, 0);
  moving.RenderAt(c, 1000);
  EXPECT_EQ(std::memcmp(a.Bits(), b.Bits(), a.ByteSize()), 0);
  EXPECT_NE(std::memcmp(b.Bits(), c.Bits(), b.ByteSize()), 0);
  // Zoomed out at the end: the whole picture, its corners where the picture has them.
  EXPECT_NEAR(int((c.Pixel(63, 0) >> 8) & 0xFF), 63 * 4, 4);
  EXPECT_NEAR(int(c.Pixel(0, 47) & 0xFF), 47 * 5, 4);
  // Spread over another length (the hold it turned out to get), the path keeps its ends and
  // passes its middle at that length's middle.
  gdi::Bitmap d(64, 48), e(64, 48);
  moving.RenderAt(d, 3000, 3000);
  EXPECT_EQ(std::memcmp(c.Bits(), d.Bits(), c.ByteSize()), 0);
  moving.RenderAt(d, 1500, 3000);
  moving.RenderAt(e, 500);
  EXPECT_EQ(std::memcmp(d.Bits(), e.Bits(), d.ByteSize()), 0);
  moving.RenderAt(d, 1000, 3000);
  EXPECT_NE(std::memcmp(c.Bits(), d.Bits(), c.ByteSize()), 0) << "still moving at 1 s of 3";
}
