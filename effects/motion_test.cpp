#include "effects/motion.h"
#include "effects/motion_p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

#include "effects/registry.h"
#include "tests/support/testsupport.h"

namespace effects {

using gdi::Bitmap;
using testsupport::Pattern;

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// Runs style on a copy of base with Image, as the player does at Progress.
Bitmap RunStyle(int style, const Bitmap& base, const Bitmap& image, uint8_t progress) {
  Bitmap display = base.Clone();
  const ProgressShare s = ComputeShare(image.Width(), image.Height(), progress);
  gdi::SetStretchBltMode(display, gdi::COLORONCOLOR);
  Effects[style - 1].Proc(display, image, image.Width(), image.Height(), s.X, s.Y, progress);
  return display;
}

// The rotation written out pixel by pixel, with the products formed anew for each pixel.
void ReferenceRotate(Bitmap& dst, const Bitmap& src, int32_t cx, int32_t cy, long double angle) {
  const int64_t S = gdi::Trunc(std::sin(-angle) * 65536);
  const int64_t C = gdi::Trunc(std::cos(-angle) * 65536);
  const int64_t ws = src.Width(), hs = src.Height();
  for (int64_t y = 0; y < dst.Height(); ++y)
    for (int64_t x = 0; x < dst.Width(); ++x) {
      const int64_t u = x + 1 - cx, v = hs - y - cy;
      const int64_t sx = cx + ((u * C - v * S) >> 16), sv = cy + ((u * S + v * C) >> 16);
      if (sx >= 0 && sx < ws && sv >= 0 && sv < hs)
        dst.SetPixel(int32_t(x), int32_t(y), src.Pixel(int32_t(sx), int32_t(hs - 1 - sv)));
    }
}

}  // namespace

// The stepped, span-clipped rows give exactly the per-pixel formula: pivots inside and outside
// the bitmap, every quadrant of angle, exact multiples of a right angle (C or S zero, where a
// row is all inside or all outside), and degenerate sizes.
TEST(RotateBitmap, EqualsThePerPixelFormula) {
  struct Case {
    int32_t w, h, cx, cy;
    long double angle;
  } cases[] = {
      {400, 300, -1, -1, kPi / 4},
      {400, 300, 400, -1, -kPi / 4},
      {400, 300, 400, 300, kPi / 4},
      {400, 300, -1, 300, -kPi / 4},
      {97, 61, 48, 30, 0},
      {97, 61, 48, 30, kPi / 2},
      {97, 61, 48, 30, kPi},
      {97, 61, 48, 30, -kPi / 2},
      {97, 61, 20, 50, 2.0L},
      {97, 61, -300, 500, 0.3L},
      {61, 97, 1000, -1000, -2.7L},
      {33, 33, 16, 16, 0.01L},
      {1, 1, -1, -1, 0.1L},
      {1, 1, 0, 0, 0},
      {1, 40, -1, 40, -0.7L},
      {40, 1, 40, -1, 0.7L},
      {64, 48, -1, -1, 0.495L * kPi},
      {64, 48, 64, 48, 0.005L * kPi},
  };
  for (const Case& c : cases) {
    const Bitmap src = Pattern(c.w, c.h, 7);
    const Bitmap base = Pattern(c.w, c.h, 8);
    Bitmap got = base.Clone(), want = base.Clone();
    RotateBitmap(got, src, c.cx, c.cy, c.angle);
    ReferenceRotate(want, src, c.cx, c.cy, c.angle);
    EXPECT_EQ(testsupport::DiffCount(got, want), 0)
        << c.w << "x" << c.h << " about (" << c.cx << ", " << c.cy << ") by " << double(c.angle);
  }
}

// Angle 0 is not the identity: the destination point is one column right and one row down.
TEST(RotateBitmap, ZeroAngleShiftsByOnePixel) {
  const Bitmap src = Pattern(5, 4, 1);
  const Bitmap base = Pattern(5, 4, 2);
  Bitmap dst = base.Clone();
  RotateBitmap(dst, src, 2, 2, 0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const bool inside = x + 1 < 5 && y - 1 >= 0;
      EXPECT_EQ(dst.Pixel(x, y), inside ? src.Pixel(x + 1, y - 1) : base.Pixel(x, y))
          << x << ", " << y;
    }
}

// The pivots at 400 x 300, Progress 50 (a quarter turn of pi/4).
TEST(Pivots, WorkedPixelsAtHalfway) {
  struct Probe {
    int style;
    int32_t x, y;
    std::optional<std::pair<int32_t, int32_t>> from;  // Image pixel, or none for the base frame
  } probes[] = {
      {120, 0, 0, {{213, 89}}},   {120, 399, 0, {}},   {120, 0, 299, {}},
      {120, 399, 299, {}},        {120, 200, 150, {}}, {122, 399, 299, {{398, 299}}},
      {122, 399, 0, {{187, 88}}}, {122, 0, 0, {}},     {123, 399, 299, {{188, 211}}},
  };
  const Bitmap image = Pattern(400, 300, 3);
  const Bitmap base = Pattern(400, 300, 4);
  for (const Probe& p : probes) {
    const Bitmap d = RunStyle(p.style, base, image, 50);
    const uint32_t want =
        p.from ? image.Pixel(p.from->first, p.from->second) : base.Pixel(p.x, p.y);
    EXPECT_EQ(d.Pixel(p.x, p.y), want) << p.style << " at (" << p.x << ", " << p.y << ")";
  }
}

// Where each pivot shows first: at Progress 1 only a sliver near its own corner has the picture.
TEST(Pivots, EarlyFrameTouchesOnlyItsCorner) {
  const Bitmap image = Pattern(400, 300, 3);
  const Bitmap base = Pattern(400, 300, 4);
  struct Corner {
    int style;
    int32_t x, y;
  } corners[] = {{120, 0, 0}, {121, 0, 299}, {122, 399, 0}, {123, 399, 299}};
  for (const Corner& c : corners) {
    const Bitmap d = RunStyle(c.style, base, image, 1);
    const int64_t changed = testsupport::DiffCount(d, base);
    EXPECT_GT(changed, 0) << c.style;
    EXPECT_LT(changed, 400 * 300 / 50) << c.style;
    EXPECT_NE(d.Pixel(c.x, c.y), base.Pixel(c.x, c.y)) << c.style;
    EXPECT_EQ(d.Pixel(399 - c.x, 299 - c.y), base.Pixel(399 - c.x, 299 - c.y)) << c.style;
  }
}

// Frames of the pushes checked pixel by pixel: each Display pixel takes the Image or base pixel
// the mapping names.
TEST(Pushes, WholeFramesAtHalfway) {
  constexpr int32_t W = 400, H = 300, X = 200, Y = 150;
  using Src = std::pair<bool, gdi::Point>;  // from Image?, where
  struct Case {
    int style;
    std::function<Src(int32_t, int32_t)> at;
  } cases[] = {
      {129,
       [](int32_t x, int32_t y) {
         return x < X ? Src{true, {x + W - X, y}} : Src{false, {x - X, y}};
       }},
      {130,
       [](int32_t x, int32_t y) {
         return x >= W - X ? Src{true, {x - (W - X), y}} : Src{false, {x + X, y}};
       }},
      {133,
       [](int32_t x, int32_t y) {
         return y < Y ? Src{true, {x, y + H - Y}} : Src{false, {x, y - Y}};
       }},
      {134,
       [](int32_t x, int32_t y) {
         return y >= H - Y ? Src{true, {x, y - (H - Y)}} : Src{false, {x, y + Y}};
       }},
  };
  const Bitmap image = Pattern(W, H, 5);
  const Bitmap base = Pattern(W, H, 6);
  for (const Case& c : cases) {
    const Bitmap d = RunStyle(c.style, base, image, 50);
    int64_t wrong = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const Src s = c.at(x, y);
        wrong += d.Pixel(x, y) != (s.first ? image : base).Pixel(s.second.x, s.second.y);
      }
    EXPECT_EQ(wrong, 0) << c.style;
  }
}

// Every column (row) of the squeezed band holds one base column (row), in order, and the whole
// base frame is spread over it; the entering band is the picture's far edge.
TEST(Pushes, SqueezeKeepsTheWholeBaseFrameInOrder) {
  const Bitmap image = Pattern(400, 300, 5);
  const Bitmap base = Pattern(400, 300, 6);
  // 131 at 25: X = 100.
  Bitmap d = RunStyle(131, base, image, 25);
  int32_t prev = -1, first = -1;
  for (int32_t x = 100; x < 400; ++x) {
    int32_t col = -1;
    for (int32_t c = 0; c < 400 && col < 0; ++c)
      if (d.Pixel(x, 0) == base.Pixel(c, 0)) col = c;
    ASSERT_GT(col, prev) << x;
    for (int32_t y = 0; y < 300; y += 37) ASSERT_EQ(d.Pixel(x, y), base.Pixel(col, y));
    if (first < 0) first = col;
    prev = col;
  }
  EXPECT_LE(first, 2);
  EXPECT_GE(prev, 397);
  for (int32_t x = 0; x < 100; ++x) EXPECT_EQ(d.Pixel(x, 10), image.Pixel(x + 300, 10));
  // 132 at 25: the squeeze on the left, Image columns 0..99 on the right.
  d = RunStyle(132, base, image, 25);
  EXPECT_EQ(d.Pixel(0, 7), base.Pixel(0, 7));
  for (int32_t x = 300; x < 400; ++x) EXPECT_EQ(d.Pixel(x, 7), image.Pixel(x - 300, 7));
}

// 50 x 100 at Progress 99: Y = 99, so 135 squeezes the whole base frame into the bottom row and
// 136 into the top row.
TEST(Pushes, VerticalSqueezeIntoOneRow) {
  const Bitmap image = Pattern(50, 100, 5);
  const Bitmap base = Pattern(50, 100, 6);
  struct Case {
    int style;
    int32_t squeezedRow, imageRowOffset;
  } cases[] = {{135, 99, 1}, {136, 0, -1}};
  for (const Case& c : cases) {
    const Bitmap d = RunStyle(c.style, base, image, 99);
    int32_t row = -1;
    for (int32_t r = 0; r < 100 && row < 0; ++r)
      if (d.Pixel(0, c.squeezedRow) == base.Pixel(0, r)) row = r;
    ASSERT_GE(row, 0) << c.style;
    for (int32_t x = 0; x < 50; ++x) EXPECT_EQ(d.Pixel(x, c.squeezedRow), base.Pixel(x, row));
    for (int32_t y = 0; y < 100; ++y) {
      if (y == c.squeezedRow) continue;
      ASSERT_EQ(d.Pixel(7, y), image.Pixel(7, y + c.imageRowOffset)) << y;
    }
  }
}

// A share of 0 (10 x 8 at Progress 1) leaves the base frame: the move is onto itself and the
// copy is empty. A portrait picture takes its share from the height.
TEST(Pushes, ZeroShareAndPortrait) {
  const Bitmap image = Pattern(10, 8, 5);
  const Bitmap base = Pattern(10, 8, 6);
  for (int style : {129, 130, 131, 132, 133, 134, 135, 136})
    EXPECT_TRUE(testsupport::Equal(RunStyle(style, base, image, 1), base)) << style;
  // 300 x 400 at 50: Y = 200, X = 150.
  const Bitmap pimage = Pattern(300, 400, 5);
  const Bitmap pbase = Pattern(300, 400, 6);
  Bitmap d = RunStyle(129, pbase, pimage, 50);
  EXPECT_EQ(d.Pixel(149, 3), pimage.Pixel(299, 3));
  EXPECT_EQ(d.Pixel(150, 3), pbase.Pixel(0, 3));
  d = RunStyle(134, pbase, pimage, 50);
  EXPECT_EQ(d.Pixel(3, 199), pbase.Pixel(3, 399));
  EXPECT_EQ(d.Pixel(3, 200), pimage.Pixel(3, 0));
}

}  // namespace effects
