#include "effects/rectlists.h"
#include "effects/rectlists_p.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects/registry.h"
#include "tests/support/testsupport.h"

namespace effects {

namespace {

using gdi::Rect;
using Rects = std::vector<Rect>;

Rects Listed(const TComplexRegion& r) {
  Rects out;
  for (int32_t i = 0; i < r.Count(); ++i) out.push_back(r.RectAt(i));
  return out;
}

// The process generator stepped n times from seed.
uint32_t Stepped(uint32_t seed, int64_t n) {
  for (int64_t i = 0; i < n; ++i) seed = gdi::RandStep(seed);
  return seed;
}

// Runs style at Progress on a W x H frame; returns the frame, checking that no clip is left.
gdi::Bitmap Frame(int style, const gdi::Bitmap& base, const gdi::Bitmap& image, uint8_t Progress) {
  const int32_t W = base.Width(), H = base.Height();
  gdi::Bitmap display = base.Clone();
  const ProgressShare xy = ComputeShare(W, H, Progress);
  Effects[style - 1].Proc(display, image, W, H, xy.X, xy.Y, Progress);
  EXPECT_FALSE(gdi::HasClip(display)) << "style " << style;
  return display;
}

// Every pixel of style's frame is Image's inside the union of rects and the base frame's
// elsewhere.
void ExpectReveal(int style, int32_t W, int32_t H, uint8_t Progress, const Rects& rects) {
  const gdi::Bitmap base = testsupport::Pattern(W, H, 5);
  const gdi::Bitmap image = testsupport::Pattern(W, H, 6);
  const gdi::Bitmap display = Frame(style, base, image, Progress);
  const gdi::Region R = gdi::RegionFromRects(rects);
  int64_t wrong = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t want = R.Contains(x, y) ? image.Pixel(x, y) : base.Pixel(x, y);
      if (display.Pixel(x, y) != want && wrong++ < 3)
        ADD_FAILURE() << "style " << style << " at " << W << " x " << H << ", progress "
                      << int(Progress) << ": pixel (" << x << ", " << y << ")";
    }
  EXPECT_EQ(wrong, 0) << "style " << style;
}

TEST(SpeckleParams, DepthSizeStepAndCells) {
  struct Case {
    int32_t extent, share, g, h, step, count, near;
  } cases[] = {
      {400, 200, 40, 2, 1, 20, 15},  // W 400 at progress 50
      {1000, 500, 100, 5, 2, 20, 15},  // W 1000
      {1920, 960, 192, 9, 4, 21, 16}, {9, 4, 0, 2, 1, 0, 0},  // under 10 pixels: no speckled zone
      {400, 400, 0, 2, 1, 0, 0},  // the share has reached the edge
      {79, 20, 7, 2, 1, 3, 2},
  };
  for (const Case& c : cases) {
    const TSpeckleParams p = SpeckleParams(c.extent, c.share);
    EXPECT_EQ(p.g, c.g) << c.extent;
    EXPECT_EQ(p.h, c.h) << c.extent;
    EXPECT_EQ(p.step, c.step) << c.extent;
    EXPECT_EQ(p.count, c.count) << c.extent;
    EXPECT_EQ(p.near, c.near) << c.extent;
  }
}

// Each row (column) is its solid rectangle followed by the speckles drawn for it, farthest
// cell first: the cell i ahead of the front is kept when Random(i) is at most 1 (i <= near) or 0
// (beyond). Checked against the draws of a generator started from the same seed.
TEST(CollectSpeckles, RowsOfSolidPartAndDrawnSpeckles) {
  using RectOf = std::function<Rect(int32_t s, int32_t i)>;  // i = 0: the solid part
  struct Case {
    const char* name;
    int32_t W, H, X, Y, hm, vm;
    RectOf rect;
  } cases[] = {
      {"right", 400, 300, 200, 150, 1, 0,
       [](int32_t s, int32_t i) {
         return i == 0 ? Rect{200, s, 400, s + 2} : Rect{200 - 2 * i, s, 202 - 2 * i, s + 2};
       }},
      {"left", 400, 300, 200, 150, 2, 0,
       [](int32_t s, int32_t i) {
         return i == 0 ? Rect{0, s, 200, s + 2} : Rect{198 + 2 * i, s, 200 + 2 * i, s + 2};
       }},
      {"bottom, portrait", 300, 1000, 150, 500, 0, 1,
       [](int32_t s, int32_t i) {
         return i == 0 ? Rect{s, 500, s + 5, 1000} : Rect{s, 500 - 5 * i, s + 5, 505 - 5 * i};
       }},
      {"top", 400, 300, 200, 150, 0, 2,
       [](int32_t s, int32_t i) {
         return i == 0 ? Rect{s, 0, s + 2, 150} : Rect{s, 148 + 2 * i, s + 2, 150 + 2 * i};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool horz = c.hm != 0;
    const TSpeckleParams p = horz ? SpeckleParams(c.W, c.X) : SpeckleParams(c.H, c.Y);
    const int32_t lines = horz ? c.H : c.W;
    gdi::RandSeedGuard keep;
    gdi::SetRandSeed(12345u);
    gdi::TRandom peer(12345u);
    Rects want;
    int64_t near = 0, far = 0;
    for (int32_t s = 0; s < lines; s += p.step) {
      want.push_back(c.rect(s, 0));
      for (int32_t i = p.count; i >= 1; --i) {
        const int32_t r = peer.Random(i);
        if (i <= p.near ? r <= 1 : r == 0) {
          want.push_back(c.rect(s, i));
          (i <= p.near ? near : far)++;
        }
      }
    }
    TComplexRegion rects;
    CollectSpeckles(rects, c.X, c.Y, c.W, c.H, SpeckleComb(c.hm), SpeckleComb(c.vm));
    EXPECT_EQ(Listed(rects), want);
    EXPECT_EQ(gdi::RandSeed(), Stepped(12345u, int64_t(p.count) * ((lines + p.step - 1) / p.step)));
    EXPECT_GT(near, 2 * int64_t(lines / p.step));  // cells 1 and 2 are always kept
    EXPECT_GT(far, 0);
  }
}

// Under 10 pixels deep there are no speckles and no draws: only the solid part, in rows 2
// pixels deep started every pixel.
TEST(CollectSpeckles, NarrowPicturesHaveOnlyTheSolidPart) {
  gdi::RandSeedGuard keep;
  gdi::SetRandSeed(777u);
  TComplexRegion right;
  CollectSpeckles(right, 4, 0, 8, 3, SpeckleComb::FromFar, SpeckleComb::None);
  EXPECT_EQ(Listed(right), (Rects{{4, 0, 8, 2}, {4, 1, 8, 3}, {4, 2, 8, 4}}));
  TComplexRegion top;
  CollectSpeckles(top, 0, 5, 2, 9, SpeckleComb::None, SpeckleComb::FromNear);
  EXPECT_EQ(Listed(top), (Rects{{0, 0, 2, 5}, {1, 0, 3, 5}}));
  EXPECT_EQ(gdi::RandSeed(), 777u);
}

TEST(RandomSquares, CellsAndDraws) {
  struct Case {
    int32_t w, h, side;
  } sizes[] = {{400, 300, 14}, {300, 400, 14}, {1920, 1080, 44}, {1, 1, 2}, {49, 100, 2}};
  for (const Case& c : sizes) EXPECT_EQ(RandomSquareSize(c.w, c.h), c.side) << c.w << " x " << c.h;

  // At 400 x 300: 29 columns of 22 cells, one draw each; at 100 every cell is shown.
  gdi::TRandom rng(99u);
  TComplexRegion all;
  CollectRandomSquares(all, 400, 300, 100, rng);
  const Rects cells = Listed(all);
  ASSERT_EQ(cells.size(), 638u);
  EXPECT_EQ(rng.Seed(), Stepped(99u, 638));
  EXPECT_EQ(cells[0], (Rect{0, 0, 14, 14}));
  EXPECT_EQ(cells[1], (Rect{0, 14, 14, 28}));  // down the column first
  EXPECT_EQ(cells[22], (Rect{14, 0, 28, 14}));
  EXPECT_EQ(cells.back(), (Rect{392, 294, 406, 308}));

  // At 40 a cell is shown exactly when its draw is below 40.
  gdi::TRandom again(99u), peer(99u);
  TComplexRegion some;
  CollectRandomSquares(some, 400, 300, 40, again);
  Rects want;
  for (const Rect& cell : cells)
    if (peer.Random(100) < 40) want.push_back(cell);
  EXPECT_EQ(Listed(some), want);
}

// The squares come from Image's handle: the same frame every time for one Image, squares
// shown early stay shown, and the process generator is left alone.
TEST(RandomSquares, PatternFollowsImage) {
  const gdi::Bitmap base = testsupport::Pattern(120, 90, 5);
  gdi::Bitmap image = testsupport::Pattern(120, 90, 6);
  image.SetHandleValue(0x5EED1234u);
  gdi::RandSeedGuard keep;
  gdi::SetRandSeed(42u);

  const gdi::Bitmap at30 = Frame(128, base, image, 30);
  EXPECT_TRUE(testsupport::Equal(Frame(128, base, image, 30), at30));
  EXPECT_EQ(gdi::RandSeed(), 42u);

  gdi::TRandom rng(0x5EED1234u);
  TComplexRegion rects;
  CollectRandomSquares(rects, 120, 90, 30, rng);
  const gdi::Region R = rects.CreateRegion();
  const gdi::Bitmap at60 = Frame(128, base, image, 60);
  int64_t shown = 0;
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 120; ++x) {
      const bool in = R.Contains(x, y);
      shown += in;
      ASSERT_EQ(at30.Pixel(x, y), in ? image.Pixel(x, y) : base.Pixel(x, y)) << x << ", " << y;
      if (in) {
        ASSERT_EQ(at60.Pixel(x, y), image.Pixel(x, y)) << x << ", " << y;
      }
    }
  EXPECT_GT(shown, 0);
  EXPECT_GT(testsupport::DiffCount(at60, base), testsupport::DiffCount(at30, base));

  image.SetHandleValue(0x0BADF00Du);
  EXPECT_FALSE(testsupport::Equal(Frame(128, base, image, 30), at30));
}

TEST(Blinds, SlatsAndStrips) {
  auto list = [](auto collect) {
    TComplexRegion r;
    collect(r);
    return Listed(r);
  };
  // 139 on 400 x 300 at 25 (X = 100) and at 50 (X = 200).
  EXPECT_EQ(list([](TComplexRegion& r) {
              CollectUnevenBlind(r, 400, 300, 100, 75, 25, TBlindSide::Left);
            }),
            (Rects{{0, 0, 25, 300}, {100, 0, 125, 300}, {200, 0, 225, 300}, {300, 0, 325, 300}}));
  EXPECT_EQ(list([](TComplexRegion& r) {
              CollectUnevenBlind(r, 400, 300, 200, 150, 50, TBlindSide::Left);
            }),
            (Rects{{0, 0, 100, 300}, {200, 0, 300, 300}}));
  EXPECT_EQ(list([](TComplexRegion& r) {
              CollectUnevenBlind(r, 400, 300, 100, 75, 25, TBlindSide::Right);
            }),
            (Rects{{375, 0, 400, 300}, {275, 0, 300, 300}, {175, 0, 200, 300}, {75, 0, 100, 300}}));
  EXPECT_EQ(list([](TComplexRegion& r) {
              CollectUnevenBlind(r, 400, 300, 200, 150, 50, TBlindSide::Top);
            }),
            (Rects{{0, 0, 400, 75}, {0, 150, 400, 225}}));
  EXPECT_EQ(list([](TComplexRegion& r) {
              CollectUnevenBlind(r, 400, 300, 200, 150, 50, TBlindSide::Bottom);
            }),
            (Rects{{0, 225, 400, 300}, {0, 75, 400, 150}}));
  // A period of 0 adds nothing (and ends).
  EXPECT_TRUE(list([](TComplexRegion& r) {
                CollectUnevenBlind(r, 40, 30, 0, 0, 1, TBlindSide::Left);
              }).empty());
  EXPECT_TRUE(list([](TComplexRegion& r) {
                CollectUnevenBlind(r, 30, 40, 0, 0, 1, TBlindSide::Bottom);
              }).empty());

  // 137 on 400 wide: n = 11, slats centred at 11, 33, ..., 407.
  const Rects slats = list([](TComplexRegion& r) { CollectBlinds(r, 400, 300, 50, true); });
  ASSERT_EQ(slats.size(), 19u);
  EXPECT_EQ(slats.front(), (Rect{5, 0, 17, 300}));  // a = 6 (5.5 rounded up)
  EXPECT_EQ(slats.back(), (Rect{401, 0, 413, 300}));
  // 138 on 300 high: n = 8.
  const Rects rows = list([](TComplexRegion& r) { CollectBlinds(r, 400, 300, 50, false); });
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[1], (Rect{0, 20, 400, 28}));

  // 143 on 400 x 300: n = 31, squares at (31, 31), (31, 93), ..., (403, 279).
  const Rects shred = list([](TComplexRegion& r) { CollectRectangularShred(r, 400, 300, 50); });
  ASSERT_EQ(shred.size(), 35u);
  EXPECT_EQ(shred[0], (Rect{15, 15, 47, 47}));  // a = 16 (15.5 rounded up)
  EXPECT_EQ(shred[1], (Rect{15, 77, 47, 109}));
  EXPECT_EQ(shred.back(), (Rect{387, 263, 419, 295}));
}

TEST(BandsAndBlind, BandsThenStrips) {
  auto list = [](int32_t W, int32_t H, uint8_t P, TBlindSide side) {
    const ProgressShare xy = ComputeShare(W, H, P);
    TComplexRegion r;
    CollectBandsAndBlind(r, W, H, xy.X, xy.Y, P, side);
    return Listed(r);
  };
  // 146 on 400 x 300 at 50: n = 15, a = 8, bands centred at -15, 30, ..., 255, then 139's strips.
  Rects want;
  for (int32_t b = -15; b < 300; b += 45) want.push_back({0, b - 8, 400, b + 8});
  EXPECT_EQ(want[0], (Rect{0, -23, 400, -7}));
  EXPECT_EQ(want[2], (Rect{0, 67, 400, 83}));
  EXPECT_EQ(want.size(), 7u);
  want.push_back({0, 0, 100, 300});
  want.push_back({200, 0, 300, 300});
  EXPECT_EQ(list(400, 300, 50, TBlindSide::Left), want);
  // 149 at 50: n = 20, a = 10, vertical bands at -20, 40, ..., 340, then 142's strips.
  const Rects up = list(400, 300, 50, TBlindSide::Bottom);
  ASSERT_EQ(up.size(), 9u);
  EXPECT_EQ(up[1], (Rect{30, 0, 50, 300}));
  EXPECT_EQ(up[7], (Rect{0, 225, 400, 300}));
  // Under 20 pixels across the bands nothing is drawn at all.
  EXPECT_TRUE(list(400, 19, 50, TBlindSide::Left).empty());
  EXPECT_TRUE(list(19, 300, 50, TBlindSide::Top).empty());
}

// Frames: each effect copies Image through its list; empty lists leave the base frame.
TEST(RectangleListEffects, Frames) {
  ExpectReveal(139, 400, 300, 50, {{0, 0, 100, 300}, {200, 0, 300, 300}});
  ExpectReveal(142, 400, 300, 50, {{0, 225, 400, 300}, {0, 75, 400, 150}});
  ExpectReveal(139, 40, 30, 1, {});  // X = 0
  ExpectReveal(137, 400, 300, 1, {});  // a = 0: every slat is empty
  ExpectReveal(137, 400, 300, 99, {{0, 0, 400, 300}});
  ExpectReveal(138, 400, 300, 99, {{0, 0, 400, 300}});
  ExpectReveal(146, 400, 19, 60, {});
  ExpectReveal(148, 19, 300, 60, {});
  ExpectReveal(143, 400, 300, 50, [] {
    TComplexRegion r;
    CollectRectangularShred(r, 400, 300, 50);
    return Listed(r);
  }());
  // The speckles draw on: compare with the list drawn from the same generator state.
  for (int style : {124, 125, 126, 127}) {
    gdi::RandSeedGuard keep;
    const int hm = style == 124 ? 1 : style == 125 ? 2 : 0;
    const int vm = style == 126 ? 1 : style == 127 ? 2 : 0;
    gdi::SetRandSeed(2024u);
    TComplexRegion r;
    CollectSpeckles(r, 150, 100, 300, 200, SpeckleComb(hm), SpeckleComb(vm));
    const uint32_t after = gdi::RandSeed();
    gdi::SetRandSeed(2024u);
    ExpectReveal(style, 300, 200, 50, Listed(r));
    EXPECT_EQ(gdi::RandSeed(), after) << style;
  }
}

}  // namespace

}  // namespace effects
