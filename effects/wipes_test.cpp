// The straight, corner and centre wipes against their rectangles, worked out by hand for
// concrete sizes, and their odd-size and small-size cases.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "effects/registry.h"
#include "effects/wipes.h"
#include "tests/support/testsupport.h"

namespace effects {

namespace {

using gdi::Bitmap;

constexpr int kWipes[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 18, 19,
                          20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 35, 36, 37, 38,
                          39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};

// One copy or stretch of Image onto Display: destination (x, y, w, h) from source
// (sx, sy, sw, sh); a plain copy has sw = w and sh = h.
struct Op {
  int x, y, w, h, sx, sy, sw, sh;
};

// Display pixel (x, y) inside the destination takes the source pixel under its centre.
void Apply(Bitmap& out, const Bitmap& image, const Op& op) {
  for (int y = 0; y < out.Height(); ++y) {
    const int i = y - op.y;
    if (i < 0 || i >= op.h) continue;
    const int sy = op.sy + int((2 * int64_t(i) + 1) * op.sh / (2 * int64_t(op.h)));
    for (int x = 0; x < out.Width(); ++x) {
      const int j = x - op.x;
      if (j < 0 || j >= op.w) continue;
      const int sx = op.sx + int((2 * int64_t(j) + 1) * op.sw / (2 * int64_t(op.w)));
      if (sx >= 0 && sx < image.Width() && sy >= 0 && sy < image.Height())
        out.SetPixel(x, y, image.Pixel(sx, sy));
    }
  }
}

struct Frame {
  Bitmap base, image, display;
  Frame(int w, int h) : base(testsupport::Pattern(w, h, 3)), image(testsupport::Pattern(w, h, 4)) {
    display = base.Clone();
  }
  // Runs the style as the player does: Display starts as the base frame.
  void Run(int style, int progress) {
    display.Assign(base);
    gdi::SetStretchBltMode(display, gdi::COLORONCOLOR);
    const ProgressShare xy = ComputeShare(base.Width(), base.Height(), progress);
    Effects[style - 1].Proc(display, image, base.Width(), base.Height(), xy.X, xy.Y,
                            uint8_t(progress));
  }
  bool ShowsImageColumn(int sx) const {  // any pixel of Image's column sx on Display?
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < display.Width(); ++x)
        for (int yy = 0; yy < display.Height(); ++yy)
          if (display.Pixel(x, yy) == image.Pixel(sx, y)) return true;
    return false;
  }
};

struct Row {
  int style, w, h, progress;
  std::vector<Op> ops;
};

// 400 x 300 at progress 25 gives X = 100, Y = 75; 300 x 400 at 25 gives X = 75, Y = 100.
const Row kRows[] = {
    {1, 400, 300, 25, {{300, 0, 100, 300, 0, 0, 400, 300}}},
    {2, 400, 300, 25, {{0, 0, 100, 300, 0, 0, 400, 300}}},
    {3, 400, 300, 25, {{300, 0, 400, 300, 0, 0, 400, 300}}},
    {4, 400, 300, 25, {{-300, 0, 400, 300, 0, 0, 400, 300}}},
    {5, 400, 300, 25, {{0, 0, 100, 300, 0, 0, 100, 300}}},
    {6, 400, 300, 25, {{300, 0, 100, 300, 300, 0, 100, 300}}},
    {7, 400, 300, 25, {{0, 0, 700, 300, 0, 0, 100, 300}}},
    {8, 400, 300, 25, {{-300, 0, 700, 300, 300, 0, 100, 300}}},
    {9, 400, 300, 25, {{-300, 0, 1000, 300, 150, 0, 100, 300}}},
    {10, 400, 300, 25, {{150, 0, 100, 300, 0, 0, 400, 300}}},
    {11, 400, 300, 25, {{150, 0, 100, 300, 150, 0, 100, 300}}},
    {12, 400, 300, 25, {{0, 0, 50, 300, 0, 0, 50, 300}, {350, 0, 50, 300, 350, 0, 50, 300}}},
    {13, 400, 300, 25, {{0, 0, 50, 300, 0, 0, 200, 300}, {350, 0, 50, 300, 200, 0, 200, 300}}},
    {18, 400, 300, 25, {{0, 225, 400, 75, 0, 0, 400, 300}}},
    {19, 400, 300, 25, {{0, 0, 400, 75, 0, 0, 400, 300}}},
    {20, 400, 300, 25, {{0, 225, 400, 300, 0, 0, 400, 300}}},
    {21, 400, 300, 25, {{0, -225, 400, 300, 0, 0, 400, 300}}},
    {22, 400, 300, 25, {{0, 0, 400, 75, 0, 0, 400, 75}}},
    {23, 400, 300, 25, {{0, 225, 400, 75, 0, 225, 400, 75}}},
    {24, 400, 300, 25, {{0, 0, 400, 525, 0, 0, 400, 75}}},
    {25, 400, 300, 25, {{0, -225, 400, 525, 0, 225, 400, 75}}},
    {26, 400, 300, 25, {{0, -225, 400, 750, 0, 112, 400, 75}}},
    {27, 400, 300, 25, {{0, 112, 400, 75, 0, 0, 400, 300}}},
    {28, 400, 300, 25, {{0, 112, 400, 75, 0, 112, 400, 75}}},
    {29, 400, 300, 25, {{0, 0, 400, 37, 0, 0, 400, 37}, {0, 263, 400, 37, 0, 263, 400, 37}}},
    {30, 400, 300, 25, {{0, 0, 400, 37, 0, 0, 400, 150}, {0, 263, 400, 37, 0, 150, 400, 150}}},
    {35, 400, 300, 25, {{300, 225, 100, 75, 0, 0, 400, 300}}},
    {36, 400, 300, 25, {{300, 0, 100, 75, 0, 0, 400, 300}}},
    {37, 400, 300, 25, {{0, 0, 100, 75, 0, 0, 400, 300}}},
    {38, 400, 300, 25, {{0, 225, 100, 75, 0, 0, 400, 300}}},
    {39, 400, 300, 25, {{300, 225, 400, 300, 0, 0, 400, 300}}},
    {40, 400, 300, 25, {{300, -225, 400, 300, 0, 0, 400, 300}}},
    {41, 400, 300, 25, {{-300, -225, 400, 300, 0, 0, 400, 300}}},
    {42, 400, 300, 25, {{-300, 225, 400, 300, 0, 0, 400, 300}}},
    {43, 400, 300, 25, {{0, 0, 100, 75, 0, 0, 100, 75}}},
    {43, 300, 400, 25, {{0, 0, 75, 100, 0, 0, 75, 100}}},
    {44, 400, 300, 25, {{0, 225, 100, 75, 0, 225, 100, 75}}},
    {45, 400, 300, 25, {{300, 225, 100, 75, 300, 225, 100, 75}}},
    {46, 400, 300, 25, {{300, 0, 100, 75, 300, 0, 100, 75}}},
    {47, 400, 300, 25, {{0, 0, 700, 525, 0, 0, 100, 75}}},
    {48, 400, 300, 25, {{0, -225, 700, 525, 0, 225, 100, 75}}},
    {49, 400, 300, 25, {{-300, -225, 700, 525, 300, 225, 100, 75}}},
    {50, 400, 300, 25, {{-300, 0, 700, 525, 300, 0, 100, 75}}},
    {51, 400, 300, 25, {{-300, -225, 1000, 750, 150, 112, 100, 75}}},
    {52, 400, 300, 25, {{150, 112, 100, 75, 0, 0, 400, 300}}},
    {53, 400, 300, 25, {{150, 112, 100, 75, 150, 112, 100, 75}}},
    // Odd W - X: (100 - 25) div 2 = 37, so the strip sits half a pixel left of the centre.
    {11, 100, 60, 25, {{37, 0, 25, 60, 37, 0, 25, 60}}},
    {53, 100, 60, 25, {{37, 22, 25, 15, 37, 22, 25, 15}}},
};

TEST(Wipes, FramesMatchTheirRectangles) {
  for (const Row& row : kRows) {
    Frame f(row.w, row.h);
    f.Run(row.style, row.progress);
    Bitmap expected = f.base.Clone();
    for (const Op& op : row.ops) Apply(expected, f.image, op);
    EXPECT_EQ(testsupport::DiffCount(f.display, expected), 0)
        << "style " << row.style << " at " << row.w << " x " << row.h << ", progress "
        << row.progress;
  }
}

TEST(Wipes, ExpandInToMiddleShowsTheCentralColumnsMagnifiedTenTimes) {
  // 400 x 300 at progress 25: Image columns 150..249 onto Display columns -300..699, of
  // which 0..399 show Image columns 180..219, ten columns each, over the full height.
  Frame f(400, 300);
  f.Run(9, 25);
  for (int y : {0, 150, 299})
    for (int x = 0; x < 400; ++x)
      ASSERT_EQ(f.display.Pixel(x, y), f.image.Pixel(180 + x / 10, y)) << x << ", " << y;
}

TEST(Wipes, OddBandsLeaveTheWiderGap) {
  // 101 x 51 at progress 98: X = 99, bands of 49 columns, so columns 49..51 stay base.
  Frame f(101, 51);
  f.Run(12, 98);
  for (int x : {48, 52}) EXPECT_EQ(f.display.Pixel(x, 20), f.image.Pixel(x, 20)) << x;
  for (int x : {49, 50, 51}) EXPECT_EQ(f.display.Pixel(x, 20), f.base.Pixel(x, 20)) << x;
  // The vertical twin: 51 x 101 at progress 98 gives Y = 99.
  Frame g(51, 101);
  g.Run(29, 98);
  for (int y : {48, 52}) EXPECT_EQ(g.display.Pixel(20, y), g.image.Pixel(20, y)) << y;
  for (int y : {49, 50, 51}) EXPECT_EQ(g.display.Pixel(20, y), g.base.Pixel(20, y)) << y;
}

TEST(Wipes, OddSizeExpandsNeverShowTheLastColumnOrRow) {
  Frame f(101, 21);
  Frame g(21, 101);
  for (int p = 1; p <= 99; p += 7) {
    f.Run(13, p);
    EXPECT_FALSE(f.ShowsImageColumn(100)) << "effect 13, progress " << p;
    g.Run(30, p);
    bool bottomShown = false;
    for (int y = 0; y < 101; ++y)
      for (int x = 0; x < 21; ++x)
        for (int sx = 0; sx < 21; ++sx)
          bottomShown |= g.display.Pixel(x, y) == g.image.Pixel(sx, 100);
    EXPECT_FALSE(bottomShown) << "effect 30, progress " << p;
  }
  // Both halves do show up: column 99 belongs to the right half.
  f.Run(13, 60);
  EXPECT_TRUE(f.ShowsImageColumn(99));
  EXPECT_TRUE(f.ShowsImageColumn(0));
}

TEST(Wipes, NothingBeforeTheFirstWholePixel) {
  // 49 pixels wide at progress 1: X = Y = 0, the frame is the base frame for every wipe.
  Frame f(49, 30);
  for (int style : kWipes) {
    f.Run(style, 1);
    EXPECT_TRUE(testsupport::Equal(f.display, f.base)) << "style " << style;
  }
  // At 50 pixels X is 1: the reveal from the left uncovers one column.
  Frame g(50, 30);
  g.Run(5, 1);
  EXPECT_EQ(testsupport::DiffCount(g.display, g.base), 30);
}

TEST(Wipes, OnePixelPictureSwitchesHalfway) {
  // X and Y are 0 below progress 50 and 1 from 50 on. The two-band effects halve them, so
  // their bands stay empty throughout.
  Frame f(1, 1);
  for (int style : kWipes)
    for (int p : {1, 49, 50, 99}) {
      f.Run(style, p);
      const bool bands = style == 12 || style == 13 || style == 29 || style == 30;
      EXPECT_EQ(f.display.Pixel(0, 0), (p < 50 || bands ? f.base : f.image).Pixel(0, 0))
          << "style " << style << ", progress " << p;
    }
}

TEST(Wipes, MagnifyingExpandsCoverTheWholeFrame) {
  const uint32_t kBase = 0x01020304u;
  for (int style : {7, 8, 9, 24, 25, 26, 47, 48, 49, 50, 51})
    for (auto [w, h] : {std::pair{37, 23}, std::pair{23, 37}})
      for (int p = 1; p <= 99; ++p) {
        const ProgressShare xy = ComputeShare(w, h, p);
        if (xy.X == 0 || xy.Y == 0) continue;
        Bitmap display = testsupport::Solid(w, h, kBase);
        const Bitmap image = testsupport::Pattern(w, h, 9);
        Effects[style - 1].Proc(display, image, w, h, xy.X, xy.Y, uint8_t(p));
        int64_t left = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) left += display.Pixel(x, y) == kBase;
        ASSERT_EQ(left, 0) << "style " << style << " at " << w << " x " << h << ", progress " << p;
      }
}

}  // namespace

}  // namespace effects
