/*
 * Checks the comb of bars at three depths: the rectangles CollectBars lists and their order, the
 * region built from them, and finished frames. The frame cases go through the Effects table, so
 * they also check that each tested style number leads to the right effect. There the expected
 * picture is a predicate on x and y, and WrongPixels compares the whole display with it.
 */
#include "effects/bars.h"
#include "effects/bars_p.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects/registry.h"
#include "tests/support/testsupport.h"

namespace effects {

namespace {

using gdi::Rect;
using Shown = std::function<bool(int32_t x, int32_t y)>;

// The modes come as plain integers so that the case tables can hold them, and are cast to Comb
// here. The order of insertion is kept, because the list test compares by index.
std::vector<Rect> Collected(int32_t A, int32_t B, int32_t C, int32_t D, int32_t hm, int32_t vm) {
  TComplexRegion rects;
  CollectBars(rects, A, B, C, D, Comb(hm), Comb(vm));
  std::vector<Rect> out;
  for (int32_t i = 0; i < rects.Count(); ++i) out.push_back(rects.RectAt(i));
  return out;
}

// Runs style on a W x H frame and checks every pixel: Image where shown says so, the base frame
// elsewhere. Returns the number of wrong pixels.
int64_t WrongPixels(int style, int32_t W, int32_t H, int32_t X, int32_t Y, const Shown& shown) {
  const gdi::Bitmap base = testsupport::Pattern(W, H, 3);
  const gdi::Bitmap image = testsupport::Pattern(W, H, 4);
  gdi::Bitmap display = base.Clone();
  // The table is indexed from 0 while styles count from 1. The bars effects ignore the last
  // argument, so 50 has no influence on the result.
  Effects[style - 1].Proc(display, image, W, H, X, Y, 50);
  EXPECT_FALSE(gdi::HasClip(display)) << "style " << style;
  int64_t wrong = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      // A mismatch raises wrong even when it is not reported: the comparison comes first, and the
      // post-increment then limits the messages to three per frame.
      const uint32_t want = shown(x, y) ? image.Pixel(x, y) : base.Pixel(x, y);
      if (display.Pixel(x, y) != want && wrong++ < 3)
        ADD_FAILURE() << "style " << style << " pixel (" << x << ", " << y << ")";
    }
  return wrong;
}

TEST(BarSize, OneFiftiethOfTheShorterSidePlusOne) {
  struct Case {
    int32_t w, h, size;
  } cases[] = {{400, 300, 7}, {300, 400, 7},    {49, 1000, 1}, {1000, 49, 1},
               {50, 50, 2},   {1920, 1080, 22}, {0, 0, 1},     {1, 1, 1}};
  // The division is integral: 300 / 50 + 1 = 7 and 1080 / 50 + 1 = 22. The 1 added keeps the loops
  // in CollectBars moving for sides below 50, where the quotient is 0.
  for (const Case& c : cases) EXPECT_EQ(BarSize(c.w, c.h), c.size) << c.w << " x " << c.h;
}

// Effect 62 on 400 x 300: the even bars from the left in the first pass; in the second, each
// odd bar from the right, then the complete even bar above it.
TEST(CreateBarsRegion, Effect62RectangleLists) {
  // 200 does not exceed the width of 400, so this is the first pass. T is 7, and y runs 0, 14, ...
  // 294 below 300 + 7, which makes 22 bars.
  std::vector<Rect> first = Collected(200, 0, 400, 300, 4, 0);
  ASSERT_EQ(first.size(), 22u);
  for (int k = 0; k < 22; ++k) EXPECT_EQ(first[k], (Rect{0, 14 * k, 200, 14 * k + 7})) << k;

  // 600 exceeds 400 by 200, so the odd bars start at 2 * 400 - 600 = 200. The last step, y = 301,
  // puts its odd bar below the picture but is still needed: it adds the even bar at 294.
  std::vector<Rect> second = Collected(600, 0, 400, 300, 4, 0);
  ASSERT_EQ(second.size(), 44u);
  for (int k = 0; k < 22; ++k) {
    const int32_t y = 7 + 14 * k;
    EXPECT_EQ(second[2 * k], (Rect{200, y, 400, y + 7})) << k;
    EXPECT_EQ(second[2 * k + 1], (Rect{0, y - 7, 400, y})) << k;
  }
  EXPECT_EQ(second.back(), (Rect{0, 294, 400, 301}));
}

TEST(CreateBarsRegion, RectangleCountsPerFrame) {
  struct Case {
    int32_t A, B, W, H, hm, vm;
    size_t count;
  } cases[] = {
      {200, 150, 400, 300, 1, 1, 52},  // 86, first pass
      {600, 450, 400, 300, 1, 1, 102},  // 86, second pass
      {100, 75, 400, 300, 3, 3, 104},  // 98
      {1920, 1080, 1920, 1080, 1, 1, 71},  // 86 at 1920 x 1080, progress 50
      {2880, 1620, 1920, 1080, 1, 1, 138},  // 86 at 1920 x 1080, progress 75
  };
  // For 400 x 300 the first pass gives 22 rows and 30 columns, 52 in all. In the second, 22 rows
  // and 29 columns add two rectangles each: 44 + 58 = 102. A length equal to the extent, as in the
  // 1920 x 1080 case, still counts as first pass.
  for (const Case& c : cases)
    EXPECT_EQ(Collected(c.A, c.B, c.W, c.H, c.hm, c.vm).size(), c.count)
        << c.A << " " << c.B << " " << c.W << " x " << c.H;
}

TEST(CreateBarsRegion, IsTheUnionOfTheCollectedRectangles) {
  const gdi::Region r = CreateBarsRegion(600, 0, 400, 300, Comb::NearThenFar, Comb::None);
  EXPECT_EQ(r, gdi::RegionFromRects(Collected(600, 0, 400, 300, 4, 0)));
  // Mode 0 on both sides with no length collects nothing.
  EXPECT_TRUE(CreateBarsRegion(0, 0, 400, 300, Comb::None, Comb::None).IsNull());
}

// Whole frames at the worked numbers and at the pass boundaries; T is the bar size.
TEST(BarsEffects, FramesShowTheBars) {
  const auto even = [](int32_t v, int32_t T) { return (v / T) % 2 == 0; };
  struct Case {
    const char* what;
    int style;
    int32_t W, H, X, Y;
    Shown shown;
  } cases[] = {
      {"62 at 75: even bars whole, odd bars from the right", 62, 400, 300, 300, 225,
       [&](int32_t x, int32_t y) { return even(y, 7) || x >= 200; }},
      {"62 at 2X = W: even bars whole, no odd bar", 62, 400, 300, 200, 150,
       [&](int32_t, int32_t y) { return even(y, 7); }},
      {"62 at 2X = W + 1: odd bars show their right column", 62, 401, 300, 201, 150,
       [&](int32_t x, int32_t y) { return even(y, 7) || x == 400; }},
      {"63 at 2X = W + 1: odd bars show their left column", 63, 401, 300, 201, 150,
       [&](int32_t x, int32_t y) { return even(y, 7) || x == 0; }},
      {"60 first pass from the right", 60, 400, 300, 50, 37,
       [&](int32_t x, int32_t y) { return even(y, 7) && x >= 300; }},
      {"61 on a narrow picture: single rows", 61, 30, 20, 5, 3,
       [&](int32_t x, int32_t y) { return y % 2 == 0 && x < 10; }},
      {"64: even bars from the right, odd from the left", 64, 400, 300, 120, 90,
       [&](int32_t x, int32_t y) { return even(y, 7) ? x >= 280 : x < 120; }},
      {"75: even bars from the bottom, odd from the top", 75, 300, 400, 90, 120,
       [&](int32_t x, int32_t y) { return even(x, 7) ? y >= 280 : y < 120; }},
      {"73 second pass: odd columns from the bottom", 73, 300, 400, 225, 300,
       [&](int32_t x, int32_t y) { return even(x, 7) || y >= 200; }},
      {"71 covers the last, partial bar", 71, 100, 100, 50, 50,
       [&](int32_t x, int32_t) { return even(x, 3); }},
      {"86 first pass: even rows from the right and even columns from the bottom", 86, 400, 300,
       100, 75,
       [&](int32_t x, int32_t y) { return (even(y, 7) && x >= 200) || (even(x, 7) && y >= 150); }},
      {"X = 0 and Y = 0 show nothing", 98, 40, 30, 0, 0, [](int32_t, int32_t) { return false; }},
      {"99 early: squares at the bottom left and top right", 99, 100, 100, 10, 10,
       [&](int32_t x, int32_t y) {
         // Style 99 intersects the combs from the bottom right and the top left. With 2X = 20, no
         // pixel has both x >= 80 and x < 20, so an even row of one comb can only meet an even
         // column of the other.
         return even(x, 3) && even(y, 3) && ((x >= 80 && y < 20) || (x < 20 && y >= 80));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WrongPixels(c.style, c.W, c.H, c.X, c.Y, c.shown), 0);
  }
}

}  // namespace

}  // namespace effects
