#include "effects/shreds.h"
#include "effects/shreds_p.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects/registry.h"
#include "platform/gdi/random.h"
#include "tests/support/testsupport.h"

namespace effects {

namespace {

using gdi::Rect;

struct Collection {
  std::vector<Rect> rects;
  int32_t capacity;
};

// The shreds collected from the process generator seeded with seed.
Collection Collected(uint32_t seed, int32_t A, int32_t B, int32_t C, int32_t D, int32_t hm,
                     int32_t vm) {
  gdi::SetRandSeed(seed);
  TComplexRegion rects;
  CollectShreds(rects, A, B, C, D, ShredComb(hm), ShredComb(vm));
  Collection out{{}, rects.Capacity()};
  for (int32_t i = 0; i < rects.Count(); ++i) out.rects.push_back(rects.RectAt(i));
  return out;
}

class Shreds : public ::testing::Test {
  gdi::RandSeedGuard keep_;  // the tests reseed the process generator
};

TEST(ShredSize, OneTwoHundredthOfTheShorterSidePlusOne) {
  struct Case {
    int32_t w, h, size;
  } cases[] = {{400, 300, 2}, {199, 1000, 1},  {1000, 199, 1}, {1000, 450, 3},
               {500, 301, 2}, {1920, 1080, 6}, {0, 0, 1},      {1, 1, 1}};
  for (const Case& c : cases) EXPECT_EQ(ShredSize(c.w, c.h), c.size) << c.w << " x " << c.h;
}

// Effect 65 on 400 x 300 at progress 50: one draw per shred, top to bottom, 200 +- 40.
TEST_F(Shreds, Effect65DrawsOneLengthPerShred) {
  const uint32_t seed = 0x1234abcdu;
  const Collection c = Collected(seed, 200, 0, 400, 300, 1, 0);
  gdi::TRandom rng(seed);
  ASSERT_EQ(c.rects.size(), 150u);
  for (int32_t k = 0; k < 150; ++k) {
    const int32_t r = 200 + rng.Random(80) - 40;
    ASSERT_GE(r, 160);
    ASSERT_LE(r, 239);
    EXPECT_EQ(c.rects[k], (Rect{400 - r, 2 * k, 400, 2 * k + 2})) << k;
  }
  EXPECT_EQ(gdi::RandSeed(), rng.Seed()) << "exactly one draw per shred";
}

// Horizontal shreds first, top to bottom, then vertical shreds, left to right; each direction
// with its own jitter bound (W div 10, H div 10).
TEST_F(Shreds, HorizontalShredsDrawBeforeVerticalOnes) {
  const uint32_t seed = 77;
  const Collection c = Collected(seed, 15, 10, 30, 20, 1, 1);
  gdi::TRandom rng(seed);
  ASSERT_EQ(c.rects.size(), 50u);
  for (int32_t y = 0; y < 20; ++y) {
    const int32_t r = 15 + rng.Random(6) - 3;
    EXPECT_EQ(c.rects[y], (Rect{30 - r, y, 30, y + 1})) << y;
  }
  for (int32_t x = 0; x < 30; ++x) {
    const int32_t r = 10 + rng.Random(4) - 2;
    EXPECT_EQ(c.rects[20 + x], (Rect{x, 20 - r, x + 1, 20})) << x;
  }
  EXPECT_EQ(gdi::RandSeed(), rng.Seed());
}

// Below 10 pixels the jitter bound is 0, so every shred is exactly the length given: the split
// of modes 3 and 4 can be checked for odd and negative lengths. 9 x 4: one-pixel shreds.
TEST_F(Shreds, MiddleAndBothEdgeModesSplitTheLength) {
  struct Case {
    const char* what;
    int32_t A, B, hm, vm;
    Rect first, second;  // the first shred's two rectangles, as stored
    std::vector<Rect> shown;  // the region they all make
  } cases[] = {
      {"mode 3, r = 5", 5, 0, 3, 0, {2, 0, 4, 1}, {4, 0, 6, 1}, {{2, 0, 6, 4}}},
      {"mode 4, r = 5", 5, 0, 4, 0, {7, 0, 9, 1}, {0, 0, 2, 1}, {{0, 0, 2, 4}, {7, 0, 9, 4}}},
      {"mode 9 works like mode 4",
       5,
       0,
       9,
       0,
       {7, 0, 9, 1},
       {0, 0, 2, 1},
       {{0, 0, 2, 4}, {7, 0, 9, 4}}},
      {"mode 3, r = -1", -1, 0, 3, 0, {4, 0, 4, 1}, {4, 0, 4, 1}, {}},
      {"mode 3, r = -3", -3, 0, 3, 0, {5, 0, 4, 1}, {4, 0, 3, 1}, {}},
      {"mode 4, r = -3", -3, 0, 4, 0, {10, 0, 9, 1}, {0, 0, -1, 1}, {}},
      {"vertical mode 3, r = 3", 0, 3, 0, 3, {0, 1, 1, 2}, {0, 2, 1, 3}, {{0, 1, 9, 3}}},
      {"vertical mode 4, r = 3",
       0,
       3,
       0,
       4,
       {0, 3, 1, 4},
       {0, 0, 1, 1},
       {{0, 0, 9, 1}, {0, 3, 9, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Collection got = Collected(5, c.A, c.B, 9, 4, c.hm, c.vm);
    ASSERT_GE(got.rects.size(), 2u);
    EXPECT_EQ(got.rects[0], c.first);
    EXPECT_EQ(got.rects[1], c.second);
    gdi::SetRandSeed(5);
    const gdi::Region r = CreateShredsRegion(c.A, c.B, 9, 4, ShredComb(c.hm), ShredComb(c.vm));
    EXPECT_EQ(r, gdi::RegionFromRects(c.shown));
  }
}

// Shred k starts at k * S and is S + (extent mod S) thick, so shreds overlap and the last may
// reach past the edge.
TEST_F(Shreds, ThicknessAndOverlap) {
  struct Case {
    int32_t W, H;
    size_t horz, vert;
    int32_t thickH, thickV;  // rows per horizontal shred, columns per vertical shred
  } cases[] = {{500, 301, 151, 250, 3, 2}, {1000, 450, 150, 334, 3, 4}, {150, 40, 40, 150, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
    const int32_t S = ShredSize(c.W, c.H);
    const Collection got = Collected(9, c.W / 2, c.H / 2, c.W, c.H, 2, 2);
    ASSERT_EQ(got.rects.size(), c.horz + c.vert);
    for (size_t k = 0; k < c.horz; ++k) {
      ASSERT_EQ(got.rects[k].Top, int32_t(k) * S);
      ASSERT_EQ(got.rects[k].Bottom, int32_t(k) * S + c.thickH);
    }
    for (size_t k = 0; k < c.vert; ++k) {
      ASSERT_EQ(got.rects[c.horz + k].Left, int32_t(k) * S);
      ASSERT_EQ(got.rects[c.horz + k].Right, int32_t(k) * S + c.thickV);
    }
  }
  // 500 x 301: the last horizontal shred starts at row 300 and ends at 303.
  const Collection last = Collected(9, 250, 0, 500, 301, 2, 0);
  EXPECT_EQ(last.rects.back().Top, 300);
  EXPECT_EQ(last.rects.back().Bottom, 303);
}

// Effect 108 on 1920 x 1080 collects 180 + 320 shreds, two rectangles each: the builder grows
// once past its first 500 slots.
TEST_F(Shreds, Effect108CollectsAThousandRectangles) {
  const Collection c = Collected(1, 960, 540, 1920, 1080, 3, 3);
  EXPECT_EQ(c.rects.size(), 1000u);
  EXPECT_EQ(c.capacity, 1000);
}

// At the full extent there is no jitter: every shred is the whole width and the picture shows,
// while the generator still steps once per shred.
TEST_F(Shreds, FullLengthShowsTheWholePicture) {
  const gdi::Bitmap image = testsupport::Pattern(40, 30, 4);
  gdi::Bitmap display = testsupport::Pattern(40, 30, 3);
  gdi::SetRandSeed(42);
  UnevenShredFromLeft(display, image, 40, 30, 40, 30, 99);
  EXPECT_TRUE(testsupport::Equal(display, image));
  gdi::TRandom rng(42);
  for (int i = 0; i < 30; ++i) rng.Random(0);
  EXPECT_EQ(gdi::RandSeed(), rng.Seed());
}

// Every member, with its lengths and modes: the frame is Image exactly inside the region the
// builder makes from the same draws, the base frame elsewhere. Two frames at the same progress
// differ because each draws afresh.
TEST_F(Shreds, EveryMemberCopiesThroughItsShreds) {
  struct Member {
    int style;
    bool horz, vert;
    int32_t hm, vm;
  } members[] = {{65, 1, 0, 1, 0},  {66, 1, 0, 2, 0},  {67, 1, 0, 3, 0},  {68, 1, 0, 4, 0},
                 {76, 0, 1, 0, 1},  {77, 0, 1, 0, 2},  {78, 0, 1, 0, 3},  {79, 0, 1, 0, 4},
                 {100, 1, 1, 1, 1}, {101, 1, 1, 1, 2}, {102, 1, 1, 2, 1}, {103, 1, 1, 2, 2},
                 {104, 1, 1, 1, 3}, {105, 1, 1, 2, 3}, {106, 1, 1, 3, 1}, {107, 1, 1, 3, 2},
                 {108, 1, 1, 3, 3}, {109, 1, 1, 4, 4}};
  constexpr int32_t W = 90, H = 60, X = 36, Y = 24;
  const gdi::Bitmap base = testsupport::Pattern(W, H, 3);
  const gdi::Bitmap image = testsupport::Pattern(W, H, 4);
  for (const Member& m : members) {
    SCOPED_TRACE(testing::Message() << "style " << m.style);
    const TEffectProc proc = Effects[m.style - 1].Proc;
    ASSERT_NE(proc, nullptr);
    gdi::Bitmap display = base.Clone();
    gdi::SetRandSeed(uint32_t(m.style));
    proc(display, image, W, H, X, Y, 40);
    EXPECT_FALSE(gdi::HasClip(display));

    gdi::SetRandSeed(uint32_t(m.style));
    const gdi::Region r =
        CreateShredsRegion(m.horz ? X : 0, m.vert ? Y : 0, W, H, ShredComb(m.hm), ShredComb(m.vm));
    int64_t wrong = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        wrong += display.Pixel(x, y) != (r.Contains(x, y) ? image : base).Pixel(x, y);
    EXPECT_EQ(wrong, 0);

    gdi::Bitmap again = base.Clone();
    proc(again, image, W, H, X, Y, 40);
    EXPECT_GT(testsupport::DiffCount(display, again), 0) << "same frame twice";
  }
}

// Pixels of effect 65 against the replayed lengths: row y shows Image from column 400 - r on.
TEST_F(Shreds, Effect65FrameFollowsTheDrawnLengths) {
  const gdi::Bitmap base = testsupport::Pattern(400, 300, 3);
  const gdi::Bitmap image = testsupport::Pattern(400, 300, 4);
  gdi::Bitmap display = base.Clone();
  gdi::SetRandSeed(2024);
  UnevenShredFromRight(display, image, 400, 300, 200, 150, 50);
  gdi::TRandom rng(2024);
  int64_t wrong = 0;
  for (int32_t y = 0; y < 300; y += 2) {
    const int32_t r = 200 + rng.Random(80) - 40;
    for (int32_t row = y; row < y + 2; ++row)
      for (int32_t x = 0; x < 400; ++x)
        wrong += display.Pixel(x, row) != (x >= 400 - r ? image : base).Pixel(x, row);
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

}  // namespace effects
