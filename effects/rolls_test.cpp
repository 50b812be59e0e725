#include "effects/rolls.h"
#include "effects/rolls_p.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects/registry.h"
#include "tests/support/testsupport.h"

namespace effects {

using testsupport::Pattern;
using testsupport::Solid;

namespace {

constexpr uint32_t kGrey = 0x80808080u;  // every channel 128, fourth byte 0x80

// The offset a shading added to each column (row) of a grey bitmap, read from its blue byte.
std::vector<int> ColumnOffsets(const TBitmap& b, int32_t start, int32_t count, int32_t y) {
  std::vector<int> out;
  for (int32_t x = start; x < start + count; ++x) out.push_back(int(b.Pixel(x, y) & 0xFF) - 128);
  return out;
}
// Offsets of rows from the band's bottom row up.
std::vector<int> RowOffsetsBottomUp(const TBitmap& b, int32_t start, int32_t count, int32_t x) {
  std::vector<int> out;
  for (int32_t y = start + count - 1; y >= start; --y)
    out.push_back(int(b.Pixel(x, y) & 0xFF) - 128);
  return out;
}

struct Frame {
  TBitmap base, image, display;
  int32_t W, H, X, Y;
  Frame(int32_t w, int32_t h, int progress, TEffectProc proc)
      : base(Pattern(w, h, 2)), image(Pattern(w, h, 1)), display(Pattern(w, h, 2)), W(w), H(h) {
    const ProgressShare s = ComputeShare(w, h, progress);
    X = s.X;
    Y = s.Y;
    gdi::SetStretchBltMode(display, gdi::COLORONCOLOR);
    proc(display, image, W, H, X, Y, uint8_t(progress));
  }
  // Whether Display column x is Image column sx over the whole height.
  bool ColumnIs(int32_t x, int32_t sx) const {
    for (int32_t y = 0; y < H; ++y)
      if (display.Pixel(x, y) != image.Pixel(sx, y)) return false;
    return true;
  }
  bool RowIs(int32_t y, int32_t sy) const {
    for (int32_t x = 0; x < W; ++x)
      if (display.Pixel(x, y) != image.Pixel(x, sy)) return false;
    return true;
  }
};

}  // namespace

TEST(RollSize, GrowsKeepsATenthAndShrinksAtTheEnd) {
  struct Case {
    int32_t E, P, R;
  } cases[] = {
      {400, 200, 40}, {400, 1, 1},    {400, 0, 0},    {400, 39, 39}, {400, 40, 40},
      {400, 320, 40}, {400, 321, 39}, {400, 380, 10}, {400, 399, 0}, {9, 5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RollSize(c.E, c.P), c.R) << c.E << " " << c.P;
}

TEST(ShadeBand, OffsetTablesForAmount64Count20) {
  TBitmap b = Solid(30, 30, kGrey);
  ShadeColumnBand(b, 64, 5, 20);
  const std::vector<int> cols = {-64, -58, -52, -46, -40, -34, -28, -22, -16, -10,
                                 -4,  -10, -16, -22, -28, -34, -40, -46, -52, -58};
  for (int32_t y : {0, 17, 29}) EXPECT_EQ(ColumnOffsets(b, 5, 20, y), cols) << "row " << y;
  EXPECT_EQ(b.Pixel(4, 3), kGrey);
  EXPECT_EQ(b.Pixel(25, 3), kGrey);
  EXPECT_EQ(b.Pixel(10, 3) >> 24, 0x80u) << "fourth byte kept";
  EXPECT_EQ((b.Pixel(10, 3) >> 8) & 0xFF, (b.Pixel(10, 3) >> 16) & 0xFF) << "green and red alike";

  TBitmap r = Solid(30, 30, kGrey);
  ShadeRowBand(r, 64, 5, 20);
  const std::vector<int> rows = {-64, -58, -52, -46, -40, -34, -28, -22, -16, -10,
                                 -16, -22, -28, -34, -40, -46, -52, -58, -64, -70};
  for (int32_t x : {0, 29}) EXPECT_EQ(RowOffsetsBottomUp(r, 5, 20, x), rows) << "column " << x;
  EXPECT_EQ(r.Pixel(3, 4), kGrey);
  EXPECT_EQ(r.Pixel(3, 25), kGrey);
}

TEST(ShadeBand, RollOfFortyColumnsRunsByThrees) {
  TBitmap b = Solid(40, 2, kGrey);
  ShadeColumnBand(b, 64, 0, 40);
  const std::vector<int> t = ColumnOffsets(b, 0, 40, 1);
  EXPECT_EQ(t[0], -64);
  EXPECT_EQ(t[1], -61);
  EXPECT_EQ(t[2], -58);
  EXPECT_EQ(t[20], -4);
  EXPECT_EQ(t[21], -7);
  EXPECT_EQ(t[39], -61);
}

TEST(ShadeBand, SmallAmountStepsByOneAndBothProceduresAgree) {
  // Amount 2, Count 20: Every = 5.
  const std::vector<int> expect = {-2, -2, -2, -2, -2, -1, -1, -1, -1, -1,
                                   -2, -2, -2, -2, -2, -3, -3, -3, -3, -3};
  TBitmap c = Solid(20, 20, kGrey), r = Solid(20, 20, kGrey);
  ShadeColumnBand(c, 2, 0, 20);
  ShadeRowBand(r, 2, 0, 20);
  EXPECT_EQ(ColumnOffsets(c, 0, 20, 0), expect);
  EXPECT_EQ(RowOffsetsBottomUp(r, 0, 20, 0), expect);
}

TEST(ShadeBand, ClampsWithoutWrapping) {
  // A channel at 10 darkened by 64 stops at 0.
  TBitmap dark = Solid(4, 4, 0x110A0A0Au);
  ShadeColumnBand(dark, 64, 0, 4);
  EXPECT_EQ(dark.Pixel(0, 0), 0x11000000u);
  // A band of 300 at Amount 64 reaches +10 in its middle; 250 stops at 255.
  TBitmap light = Solid(300, 1, 0x00FAFAFAu);
  ShadeColumnBand(light, 64, 0, 300);
  EXPECT_EQ(light.Pixel(150, 0), 0x00FFFFFFu);
  TBitmap grey = Solid(300, 1, kGrey);
  ShadeColumnBand(grey, 64, 0, 300);
  EXPECT_EQ(int(grey.Pixel(148, 0) & 0xFF) - 128, 10);
}

TEST(ShadeBand, NothingForShortBandsOrNoAmountAndNothingOutsideTheBitmap) {
  TBitmap b = Solid(10, 10, kGrey);
  ShadeColumnBand(b, 64, 3, 1);
  ShadeColumnBand(b, 0, 0, 10);
  ShadeRowBand(b, 64, 3, 1);
  ShadeRowBand(b, 0, 0, 10);
  ShadeColumnBand(b, 64, 20, 5);
  ShadeRowBand(b, 64, -8, 5);
  EXPECT_TRUE(testsupport::Equal(b, Solid(10, 10, kGrey)));
  // A band reaching past the edge shades only its columns inside, with its own offsets.
  ShadeColumnBand(b, 64, 5, 20);
  EXPECT_EQ(ColumnOffsets(b, 5, 5, 0), (std::vector<int>{-64, -58, -52, -46, -40}));
}

// The unroll effects: Display is the base frame, then the mirrored roll, then the unrolled part
// in place, then the shading of the roll only.
TEST(Unroll, RollIsMirroredSourceBeyondItAndShaded) {
  struct Case {
    int style;
    int32_t W, H;
    int P;
  } cases[] = {
      {14, 400, 300, 50}, {14, 100, 80, 1},   {14, 400, 300, 95}, {14, 300, 400, 50},
      {14, 9, 5, 50},     {15, 400, 300, 50}, {15, 400, 300, 90}, {15, 100, 80, 1},
      {31, 400, 300, 50}, {31, 300, 400, 50}, {31, 400, 300, 95}, {32, 300, 400, 50},
      {32, 400, 300, 90}, {32, 400, 300, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "style " << c.style << " " << c.W << "x" << c.H << " @" << c.P);
    const Frame f(c.W, c.H, c.P, Effects[c.style - 1].Proc);
    const bool horiz = c.style == 14 || c.style == 15;
    const int32_t E = horiz ? c.W : c.H, P = horiz ? f.X : f.Y;
    const int32_t R = RollSize(E, P);
    // Roll start, the source of roll offset k, and the range copied in place.
    int32_t start, src0, lo, hi;
    if (c.style == 14 || c.style == 31) {
      start = P, src0 = P + 2 * R - 1, lo = 0, hi = P;
    } else {
      start = E - P - R, src0 = E - P - R - 2, lo = E - P, hi = E;
    }
    TBitmap want = Pattern(c.W, c.H, 2);
    for (int32_t k = 0; k < R; ++k) {
      const int32_t s = src0 - k;
      if (s < 0 || s >= E) continue;  // a source past the picture leaves the base frame
      if (horiz) gdi::BitBlt(want, start + k, 0, 1, c.H, f.image, s, 0);
      else gdi::BitBlt(want, 0, start + k, c.W, 1, f.image, 0, s);
    }
    if (horiz) gdi::BitBlt(want, lo, 0, hi - lo, c.H, f.image, lo, 0);
    else gdi::BitBlt(want, 0, lo, c.W, hi - lo, f.image, 0, lo);
    if (horiz) ShadeColumnBand(want, 64, start, R);
    else ShadeRowBand(want, 64, start, R);
    EXPECT_EQ(testsupport::DiffCount(f.display, want), 0);
    EXPECT_FALSE(gdi::HasClip(f.display));
  }
}

TEST(Unroll, WorkedFrameOfEffect14) {
  // 400 x 300 at 50: the roll at columns 200..239 shows Image columns 279..240, shaded.
  const Frame f(400, 300, 50, UnrollFromLeft);
  ASSERT_EQ(f.X, 200);
  for (int32_t x : {0, 199}) EXPECT_TRUE(f.ColumnIs(x, x));
  for (int32_t x : {240, 399}) EXPECT_EQ(f.display.Pixel(x, 10), f.base.Pixel(x, 10));
  // Column 220 is darkened by 4, column 200 by 64 (clamped at 0).
  for (auto [x, sx, d] : {std::tuple{220, 259, 4}, std::tuple{200, 279, 64}}) {
    const uint32_t s = f.image.Pixel(sx, 7), got = f.display.Pixel(x, 7);
    for (int sh : {0, 8, 16})
      EXPECT_EQ(int((got >> sh) & 0xFF), std::max(int((s >> sh) & 0xFF) - d, 0)) << x;
    EXPECT_EQ(got >> 24, s >> 24);
  }
}

TEST(Unroll, Effect15SourceOnePastTheLeftEdgeKeepsTheBase) {
  // 400 x 300 at 90: X = 360, R = 20 = (W - X) / 2, so the roll's last column (39) would read
  // Image column -1; it keeps the base frame, shaded like the rest of the roll.
  const Frame f(400, 300, 90, UnrollFromRight);
  ASSERT_EQ(RollSize(400, f.X), 20);
  TBitmap want = Pattern(400, 300, 2);
  ShadeColumnBand(want, 64, 20, 20);
  EXPECT_EQ(f.display.Pixel(39, 100), want.Pixel(39, 100));
}

TEST(BuildUp, StretchesTheStripBeyondTheBoundaryOverTheRest) {
  struct Case {
    int style;
    int32_t W, H;
    int P;
    int32_t copyLo, copyHi;  // rows or columns copied in place
    int32_t firstSrc, lastSrc;  // sources of the first and last stretched row or column
  } cases[] = {
      {16, 400, 300, 50, 0, 200, 200, 239}, {17, 400, 300, 50, 200, 400, 160, 199},
      {33, 400, 300, 50, 0, 150, 150, 179}, {34, 400, 300, 50, 150, 300, 120, 149},
      {16, 300, 400, 50, 0, 150, 150, 179}, {33, 300, 400, 50, 0, 200, 200, 239},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " " << c.W << "x" << c.H);
    const Frame f(c.W, c.H, c.P, Effects[c.style - 1].Proc);
    const bool horiz = c.style == 16 || c.style == 17;
    const int32_t E = horiz ? c.W : c.H;
    auto is = [&](int32_t i, int32_t s) { return horiz ? f.ColumnIs(i, s) : f.RowIs(i, s); };
    for (int32_t i = c.copyLo; i < c.copyHi; ++i) ASSERT_TRUE(is(i, i)) << i;
    const int32_t sLo = c.copyLo == 0 ? c.copyHi : 0, sHi = c.copyLo == 0 ? E : c.copyLo;
    EXPECT_TRUE(is(sLo, c.firstSrc));
    EXPECT_TRUE(is(sHi - 1, c.lastSrc));
    // Every stretched row or column is one of the strip's, in order.
    int32_t prev = c.firstSrc;
    for (int32_t i = sLo; i < sHi; ++i) {
      int32_t s = prev;
      while (s <= c.lastSrc && !is(i, s)) ++s;
      ASSERT_LE(s, c.lastSrc) << "row/column " << i << " is not from the strip";
      prev = s;
    }
  }
}

TEST(BuildUp, EdgeCases) {
  // Near the end the strip is the whole uncovered part: the frame is the picture.
  EXPECT_TRUE(
      testsupport::Equal(Frame(400, 300, 95, BuildUpFromRight).display, Pattern(400, 300, 1)));
  EXPECT_TRUE(
      testsupport::Equal(Frame(300, 400, 97, BuildUpFromTop).display, Pattern(300, 400, 1)));
  // Under 10 pixels the strip is empty and the uncovered part keeps the base frame.
  const Frame f(9, 6, 50, BuildUpFromRight);
  ASSERT_EQ(f.X, 5);
  for (int32_t x = 0; x < 9; ++x)
    EXPECT_EQ(f.display.Pixel(x, 3), (x < 5 ? f.image : f.base).Pixel(x, 3)) << x;
  const Frame g(9, 6, 50, BuildUpFromLeft);
  for (int32_t x = 0; x < 9; ++x)
    EXPECT_EQ(g.display.Pixel(x, 3), (x >= 4 ? g.image : g.base).Pixel(x, 3)) << x;
}

TEST(RollsFamily, TinyAndEmptyPicturesAtEveryProgress) {
  const int styles[] = {14, 15, 16, 17, 31, 32, 33, 34};
  const std::pair<int32_t, int32_t> sizes[] = {{0, 0},  {0, 5}, {5, 0},  {1, 1},  {1, 13},
                                               {13, 1}, {2, 2}, {10, 3}, {3, 10}, {21, 20}};
  for (int style : styles)
    for (auto [w, h] : sizes)
      for (int p = 1; p <= 99; ++p) {
        TBitmap image = Pattern(w, h, 1), display = Pattern(w, h, 2);
        const ProgressShare s = ComputeShare(w, h, p);
        Effects[style - 1].Proc(display, image, w, h, s.X, s.Y, uint8_t(p));
        ASSERT_FALSE(gdi::HasClip(display));
        ASSERT_TRUE(testsupport::Equal(image, Pattern(w, h, 1))) << style;
      }
}

}  // namespace effects
