// Composition of a picture onto a frame: placement, the three backgrounds, cover and
// contain, transparency, and the quality of the resampling.
#include "compose/compose.h"

#include <gtest/gtest.h>

#include <chrono>

#include "compose/blur.h"
#include "compose/resample.h"
#include "platform/picture/bgtile.h"
#include "tests/support/testsupport.h"

using compose::Background;
using compose::Options;
using compose::Resize;

namespace {

std::shared_ptr<const TGraphic> SolidPicture(int32_t w, int32_t h, uint32_t c) {
  return std::make_shared<TBitmapGraphic>(testsupport::Solid(w, h, c), false);
}

int Channel(uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

}  // namespace

TEST(PlacePicture, ContainFollowsThePlayersRulesAndCoverFillsCentred) {
  struct Case {
    int32_t pw, ph;
    bool stretch, proportional, center;
    Resize resize;
    gdi::Rect want;
  };
  // On the player's available area of 910 x 413.
  const Case cases[] = {
      {1024, 768, false, true, true, Resize::Contain, {179, 0, 730, 413}},
      {320, 240, false, true, true, Resize::Contain, {295, 86, 615, 326}},  // fits: natural size
      {320, 240, true, true, true, Resize::Contain, {179, 0, 730, 413}},  // enlarged
      {600, 1200, false, true, true, Resize::Contain, {351, 0, 558, 413}},  // 206.5 rounds up
      {1000, 300, false, false, true, Resize::Contain, {-45, 56, 955, 356}},  // natural, cut
      {1000, 300, false, false, false, Resize::Contain, {0, 0, 1000, 300}},
      {1000, 300, true, false, true, Resize::Contain, {0, 0, 910, 413}},  // stretched
      // Cover: the shorter side fills, the longer is cut evenly on both sides.
      {1024, 768, false, true, true, Resize::Cover, {0, -135, 910, 548}},
      {600, 1200, false, true, true, Resize::Cover, {0, -703, 910, 1117}},
      {2000, 400, false, true, false, Resize::Cover, {-577, 0, 1488, 413}},  // cover is always
                                                                             // centred
      {100, 50, false, true, true, Resize::Cover, {0, -21, 910, 434}},  // small pictures grow
  };
  for (const Case& c : cases) {
    Options o;
    o.stretch = c.stretch;
    o.proportional = c.proportional;
    o.center = c.center;
    o.resize = c.resize;
    const gdi::Rect r = compose::PlacePicture(c.pw, c.ph, 910, 413, o);
    EXPECT_EQ(r, c.want) << c.pw << "x" << c.ph << " stretch " << c.stretch << " prop "
                         << c.proportional << " cover " << (c.resize == Resize::Cover) << ": got "
                         << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  }
}

TEST(Scene, EachBackgroundFillsWhatThePictureLeaves) {
  const auto pic = SolidPicture(40, 80, 0xE03010);  // portrait on a landscape frame
  const int32_t W = 160, H = 120;
  const gdi::Bitmap tile = MakeBackgroundTile();
  for (Background bg : {Background::Texture, Background::Color, Background::Blur}) {
    Options o;
    o.background = bg;
    o.color = 0x204060;
    const gdi::Bitmap f = compose::Scene(*pic, o, W, H).Frame();
    ASSERT_EQ(f.Width(), W);
    ASSERT_EQ(f.Height(), H);
    // The picture at its size, centred: (60, 20)-(100, 100).
    for (int32_t y = 20; y < 100; y += 7)
      for (int32_t x = 60; x < 100; x += 3)
        ASSERT_EQ(f.Pixel(x, y) & 0xFFFFFF, 0xE03010u) << x << "," << y;
    for (int32_t y = 0; y < H; y += 5)
      for (int32_t x : {0, 10, 30, 59, 100, 130, 159}) {
        const uint32_t p = f.Pixel(x, y) & 0xFFFFFF;
        switch (bg) {
          case Background::Texture:
            ASSERT_EQ(p, tile.Pixel(x % tile.Width(), y % tile.Height()) & 0xFFFFFF)
                << x << "," << y;
            break;
          case Background::Color: ASSERT_EQ(p, 0x204060u); break;
          case Background::Blur:
            // The picture's own colour, darkened: never the colour, never the full light.
            ASSERT_NEAR(Channel(p, 16), 0xE0 * 150 / 256, 3) << x << "," << y;
            ASSERT_NEAR(Channel(p, 8), 0x30 * 150 / 256, 3);
            ASSERT_NEAR(Channel(p, 0), 0x10 * 150 / 256, 3);
            break;
        }
      }
  }
}

TEST(Scene, CoverCropsCentredContainLetterboxes) {
  // A 2:1 picture in four vertical bands, on a 4:3 frame.
  gdi::Bitmap px(200, 100);
  const uint32_t bands[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00};
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 200; ++x) px.SetPixel(x, y, bands[x / 50]);
  const TBitmapGraphic pic(std::move(px), false);
  Options o;
  o.background = Background::Color;
  o.color = 0x808080;
  o.resize = Resize::Cover;
  const gdi::Bitmap cover = compose::Scene(pic, o, 120, 90).Frame();
  // 240 x 90, cut by 60 on each side: the outer bands are a quarter of their width.
  int64_t grey = 0;
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 120; ++x) grey += (cover.Pixel(x, y) & 0xFFFFFF) == 0x808080;
  EXPECT_EQ(grey, 0) << "cover leaves no background";
  for (int32_t y : {0, 45, 89}) {
    EXPECT_EQ(cover.Pixel(0, y) & 0xFFFFFF, bands[0]);
    EXPECT_EQ(cover.Pixel(13, y) & 0xFFFFFF, bands[0]);
    EXPECT_EQ(cover.Pixel(17, y) & 0xFFFFFF, bands[1]);
    EXPECT_EQ(cover.Pixel(58, y) & 0xFFFFFF, bands[1]);
    EXPECT_EQ(cover.Pixel(62, y) & 0xFFFFFF, bands[2]);
    EXPECT_EQ(cover.Pixel(106, y) & 0xFFFFFF, bands[3]);
    EXPECT_EQ(cover.Pixel(119, y) & 0xFFFFFF, bands[3]);
  }

  o.resize = Resize::Contain;
  const gdi::Bitmap contain = compose::Scene(pic, o, 120, 90).Frame();
  // 120 x 60 from row 15: grey bars above and below, all four bands across.
  for (int32_t x = 0; x < 120; x += 5) {
    EXPECT_EQ(contain.Pixel(x, 0) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(contain.Pixel(x, 14) & 0xFFFFFF, 0x808080u);
    EXPECT_NE(contain.Pixel(x, 15) & 0xFFFFFF, 0x808080u);
    EXPECT_NE(contain.Pixel(x, 74) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(contain.Pixel(x, 75) & 0xFFFFFF, 0x808080u);
  }
  EXPECT_EQ(contain.Pixel(2, 45) & 0xFFFFFF, bands[0]);
  EXPECT_EQ(contain.Pixel(117, 45) & 0xFFFFFF, bands[3]);
}

TEST(Scene, TransparentPartsShowTheBackground) {
  gdi::Bitmap px(40, 40);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x)
      px.SetPixel(x, y, x < 20 ? 0xFF00FF00u : 0x00FF0000u);  // right half clear
  const TBitmapGraphic pic(std::move(px), true);
  Options o;
  o.background = Background::Color;
  o.color = 0x0000FF;
  const gdi::Bitmap f = compose::Scene(pic, o, 80, 60).Frame();
  EXPECT_EQ(f.Pixel(25, 30) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(f.Pixel(50, 30) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(f.Pixel(5, 5) & 0xFFFFFF, 0x0000FFu);
}

TEST(Resample, ShrinkingAveragesAndEnlargingInterpolates) {
  // A one-pixel checkerboard halved is an even grey, not one of its colours (as picking
  // one pixel under each would give).
  gdi::Bitmap check(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) check.SetPixel(x, y, (x + y) % 2 ? 0xFFFFFF : 0);
  gdi::Bitmap half(32, 32);
  compose::ScaleInto(check, half, half.BoundsRect());
  for (int32_t y = 1; y < 31; ++y)
    for (int32_t x = 1; x < 31; ++x)
      ASSERT_NEAR(Channel(half.Pixel(x, y), 8), 128, 2) << x << "," << y;
  // A black-white step enlarged four times ramps across the edge, and the edges of the
  // picture are not darkened by what lies beyond them.
  gdi::Bitmap step(4, 1);
  for (int32_t x = 0; x < 4; ++x) step.SetPixel(x, 0, x < 2 ? 0xFFFFFF : 0);
  gdi::Bitmap big(16, 4);
  compose::ScaleInto(step, big, big.BoundsRect());
  EXPECT_EQ(Channel(big.Pixel(0, 0), 8), 255);
  EXPECT_EQ(Channel(big.Pixel(15, 3), 8), 0);
  const int a = Channel(big.Pixel(6, 0), 8), b = Channel(big.Pixel(7, 0), 8),
            c = Channel(big.Pixel(8, 0), 8);
  EXPECT_GT(a, b);
  EXPECT_GT(b, c);
  EXPECT_GT(b, 0);
  EXPECT_LT(b, 255);
  // Rows are mapped the right way up: the top row of the source lands on top.
  gdi::Bitmap rows(2, 2);
  rows.SetPixel(0, 0, 0xFF0000);
  rows.SetPixel(1, 0, 0xFF0000);
  gdi::Bitmap tall(2, 8);
  compose::ScaleInto(rows, tall, gdi::Rect{0, 2, 2, 6});
  EXPECT_EQ(tall.Pixel(0, 2) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(tall.Pixel(0, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(tall.Pixel(0, 0), 0u);  // outside the rectangle: untouched
  EXPECT_EQ(tall.Pixel(0, 7), 0u);
}

TEST(Blur, SpreadsAnEdgeWideAndKeepsFlatAreas) {
  // Left half white, right half black, on a 320 x 180 frame.
  gdi::Bitmap src(320, 180);
  for (int32_t y = 0; y < 180; ++y)
    for (int32_t x = 0; x < 160; ++x) src.SetPixel(x, y, 0xFFFFFF);
  gdi::Bitmap out(320, 180);
  compose::BlurredBackdrop(src, out, 256);
  EXPECT_NEAR(Channel(out.Pixel(5, 90), 8), 255, 2);
  EXPECT_NEAR(Channel(out.Pixel(314, 90), 8), 0, 2);
  // The ramp is wide (several percent of the frame) and monotonic.
  EXPECT_GT(Channel(out.Pixel(150, 90), 8), 140);
  EXPECT_LT(Channel(out.Pixel(170, 90), 8), 115);
  EXPECT_GT(Channel(out.Pixel(170, 90), 8), 20);
  for (int32_t x = 1; x < 320; ++x)
    ASSERT_LE(Channel(out.Pixel(x, 90), 8), Channel(out.Pixel(x - 1, 90), 8));
  // Darkening.
  compose::BlurredBackdrop(src, out, 128);
  EXPECT_NEAR(Channel(out.Pixel(5, 90), 8), 127, 2);
}
