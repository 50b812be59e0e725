/*
 * Checks where the picture is placed and what is painted, pixel by pixel, on a headless window
 * with a virtual clock. Rig keeps the player in manual mode, so a transition moves only when a
 * test sets its progress. PaintAll and Paint draw to the surface at once instead of waiting for
 * the window's queue, and a counter in the player subclass shows which painting path was taken.
 */
#include <gtest/gtest.h>

#include "platform/clock/virtualclock.h"
#include "player/headless.h"
#include "player/slideplayer.h"
#include "tests/support/testsupport.h"

using namespace player;
using gdi::Rect;

namespace {

std::shared_ptr<const TGraphic> G(const gdi::Bitmap& b) { return GraphicFromBitmap(b); }

// Counts the full repaints, to tell them from the fast path.
class CountingPlayer : public TCustomSlidePlayer {
 public:
  using TCustomSlidePlayer::TCustomSlidePlayer;
  int contents = 0;

 protected:
  void DrawContents(gdi::Bitmap& c) override {
    ++contents;
    TCustomSlidePlayer::DrawContents(c);
  }
};

struct Rig {
  // The player holds references to win and clock and detaches from win as it is destroyed, so it
  // must come last.
  qclock::VirtualClock clock;
  HeadlessWindow win;
  CountingPlayer p{win, clock};
  Rig(int w, int h) : win(clock, w, h) { p.SetManual(true); }
  // Shows pic completely and ends the transition.
  void Show(const gdi::Bitmap& pic) {
    p.Picture().SetGraphic(G(pic));
    p.Execute();
    p.SetProgress(100);
    p.Stop();
  }
  void PaintAll() { p.Paint({0, 0, win.ClientWidth(), win.ClientHeight()}); }
};

}  // namespace

TEST(Placement, ViewRectCases) {
  struct Case {
    int w, h;
    bool prop, stretch, center;
    Rect want;
  };
  // The frame of 1 leaves 910x413. 320x240 stays unscaled without Stretch and sits at 1 + (910 -
  // 320) / 2 = 296; with it, the height 413 gives a width of 551. For 600x1200 the width is 206.5,
  // rounded up to 207.
  const Case cases[] = {
      {1024, 768, true, false, true, {180, 1, 731, 414}},
      {320, 240, true, false, true, {296, 87, 616, 327}},
      {320, 240, true, true, true, {180, 1, 731, 414}},
      {600, 1200, true, false, true, {352, 1, 559, 414}},
      {1000, 300, false, false, true, {-44, 57, 956, 357}},
      {1000, 300, false, false, false, {1, 1, 1001, 301}},
      {1000, 300, false, true, false, {1, 1, 911, 414}},
  };
  for (const Case& c : cases) {
    Rig r(912, 415);
    r.p.SetFrameWidth(1);
    r.p.SetProportional(c.prop);
    r.p.SetStretch(c.stretch);
    r.p.SetCenter(c.center);
    r.p.Picture().SetGraphic(G(gdi::Bitmap(c.w, c.h)));
    // The view rectangle follows the picture's size only once Execute has taken it over.
    r.p.Execute();
    EXPECT_EQ(r.p.ViewRect(), c.want)
        << c.w << "x" << c.h << " p" << c.prop << " s" << c.stretch << " c" << c.center;
    r.p.Stop();
  }
}

TEST(Background, ModesPaintAsLaidOut) {
  const gdi::Bitmap tile = testsupport::Pattern(16, 12, 5);
  {  // tiled: aligned on the client's corner
    Rig r(40, 30);
    r.p.BgPicture().SetGraphic(G(tile));
    r.PaintAll();
    for (int y = 0; y < 30; y += 7)
      for (int x = 0; x < 40; x += 5)
        ASSERT_EQ(r.win.Surface().Pixel(x, y), tile.Pixel(x % 16, y % 12));
  }
  {  // stretched to the whole client area
    Rig r(40, 30);
    r.p.BgPicture().SetGraphic(G(tile));
    r.p.SetBgMode(bmStretched);
    r.PaintAll();
    EXPECT_EQ(r.win.Surface().Pixel(0, 0), tile.Pixel(0, 0));
    // Column 39 of 40 falls on 39 * 16 / 40 = 15.6, so tile column 15; row 29 of 30 on 11.6, so
    // row 11.
    EXPECT_EQ(r.win.Surface().Pixel(39, 29), tile.Pixel(15, 11));
    EXPECT_EQ(r.win.Surface().Pixel(20, 15), tile.Pixel(8, 6));
  }
  {  // centred, larger than the client: its middle, no Color
    Rig r(10, 8);
    r.p.SetColor(0x00ABCDEF);
    r.p.BgPicture().SetGraphic(G(tile));
    r.p.SetBgMode(bmCentered);
    r.PaintAll();
    // The offsets are (10 - 16) / 2 = -3 and (8 - 12) / 2 = -2, so the client's corner shows tile
    // pixel 3,2.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) ASSERT_EQ(r.win.Surface().Pixel(x, y), tile.Pixel(x + 3, y + 2));
  }
  {  // centred, smaller: Color around it
    Rig r(40, 30);
    r.p.SetColor(0x00ABCDEF);
    r.p.BgPicture().SetGraphic(G(tile));
    r.p.SetBgMode(bmCentered);
    r.PaintAll();
    // (40 - 16) / 2 = 12 and (30 - 12) / 2 = 9, so the picture covers 12..27 by 9..20.
    EXPECT_EQ(r.win.Surface().Pixel(12, 9), tile.Pixel(0, 0));
    EXPECT_EQ(r.win.Surface().Pixel(27, 20), tile.Pixel(15, 11));
    EXPECT_EQ(r.win.Surface().Pixel(11, 9), 0x00ABCDEFu);
    EXPECT_EQ(r.win.Surface().Pixel(12, 21), 0x00ABCDEFu);
  }
  for (int mode : {0, 1}) {  // bmNone, or a picture that reports itself empty: Color
    Rig r(20, 20);
    r.p.SetColor(0x00112233);
    // The empty bitmap keeps the default mode, so here the fallback in DrawBackground is what
    // brings Color.
    r.p.BgPicture().SetGraphic(mode ? G(gdi::Bitmap()) : G(tile));
    if (!mode) r.p.SetBgMode(bmNone);
    r.PaintAll();
    EXPECT_TRUE(testsupport::Equal(r.win.Surface(), testsupport::Solid(20, 20, 0x00112233)));
  }
}

TEST(Background, ModeChangeWithoutPictureRepaintsNothing) {
  Rig r(20, 20);
  // Runs any repaint queued so far, so that an invalid area found below could come only from
  // SetBgMode.
  r.clock.RunUntilIdle();
  r.p.SetBgMode(bmStretched);
  EXPECT_EQ(r.p.BgMode(), bmStretched);
  EXPECT_TRUE(r.win.InvalidRect().IsEmpty());
}

TEST(Painting, FrameLineBackgroundAndFastPath) {
  Rig r(60, 40);
  r.p.SetColor(0x00010203);
  r.p.SetCenter(true);
  r.p.SetFrameWidth(2);
  r.p.SetFrameColor(gdi::clRed);
  const gdi::Bitmap pic = testsupport::Pattern(20, 10);
  r.Show(pic);
  // The frame of 2 leaves 56x36: left is 2 + (56 - 20) / 2 = 20, top 2 + (36 - 10) / 2 = 15.
  ASSERT_EQ(r.p.ViewRect(), (Rect{20, 15, 40, 25}));
  r.PaintAll();
  const gdi::Bitmap& s = r.win.Surface();
  EXPECT_EQ(s.Pixel(20, 15), pic.Pixel(0, 0));
  EXPECT_EQ(s.Pixel(39, 24), pic.Pixel(19, 9));
  // The frame's outer edge runs 18..41 by 13..26; 17 and 42 below are already background.
  for (auto [x, y] : {std::pair{18, 13}, {19, 20}, {41, 26}, {30, 25}, {40, 14}})
    EXPECT_EQ(s.Pixel(x, y), gdi::clRed) << x << "," << y;
  for (auto [x, y] : {std::pair{17, 13}, {0, 0}, {42, 27}, {59, 39}})
    EXPECT_EQ(s.Pixel(x, y), 0x00010203u) << x << "," << y;

  // A repaint inside the picture copies only the frame; one touching the line repaints all
  // it covers.
  const int full = r.p.contents;
  r.win.Surface().Fill(0x00777777);
  r.p.Paint({22, 16, 30, 20});
  EXPECT_EQ(r.p.contents, full);
  EXPECT_EQ(s.Pixel(22, 16), pic.Pixel(2, 1));
  EXPECT_EQ(s.Pixel(21, 16), 0x00777777u);  // outside the area: untouched
  // 19 is a frame column, so the view does not contain this area.
  r.p.Paint({19, 16, 30, 20});
  EXPECT_EQ(r.p.contents, full + 1);
  EXPECT_EQ(s.Pixel(19, 16), gdi::clRed);

  // Clear: only the background is left.
  r.p.Clear();
  EXPECT_EQ(r.p.ViewRect(), Rect{});
  r.PaintAll();
  EXPECT_TRUE(testsupport::Equal(s, testsupport::Solid(60, 40, 0x00010203)));
}

// A transition that started from the background, resized halfway: the base frame becomes
// the background behind the new place.
TEST(Placement, ResizeMidTransitionRerendersTheBase) {
  Rig r(100, 60);
  const gdi::Bitmap tile = testsupport::Pattern(16, 16, 9);
  r.p.BgPicture().SetGraphic(G(tile));
  r.p.SetCenter(true);
  r.p.Picture().SetGraphic(G(testsupport::Pattern(30, 20, 1)));
  r.p.Execute();
  // At progress 0 Display is the base alone, and at 1:1 each of its pixels must be the tile pixel
  // at its client position.
  auto baseOk = [&](Rect v) {
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x)
        if (r.p.Display().Pixel(x, y) != tile.Pixel((v.Left + x) % 16, (v.Top + y) % 16))
          return false;
    return true;
  };
  EXPECT_EQ(r.p.ViewRect(), (Rect{35, 20, 65, 40}));
  EXPECT_TRUE(baseOk(r.p.ViewRect()));
  r.p.SetProgress(50);
  // Now (131 - 30) / 2 = 50 and (77 - 20) / 2 = 28. Both differ from the old place modulo 16, so a
  // base left as it was would fail.
  r.win.Resize(131, 77);
  EXPECT_EQ(r.p.ViewRect(), (Rect{50, 28, 80, 48}));
  r.p.SetProgress(0);
  EXPECT_TRUE(baseOk(r.p.ViewRect()));
  r.p.Stop();
}

TEST(Placement, CanAutoSize) {
  struct Case {
    TAlign align;
    int w, h;
  };
  for (Case c : {Case{TAlign::alNone, 644, 484},
                 {TAlign::alTop, 10, 484},
                 {TAlign::alLeft, 644, 20},
                 {TAlign::alClient, 10, 20}}) {
    Rig r(10, 20);
    r.p.SetFrameWidth(2);
    r.p.Picture().SetGraphic(G(gdi::Bitmap(640, 480)));
    r.p.SetAlign(c.align);
    // Sides that CanAutoSize leaves alone keep these values; the others become 640 + 4 and 480 +
    // 4.
    int32_t w = 10, h = 20;
    EXPECT_TRUE(r.p.CanAutoSize(w, h));
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
  Rig r(10, 20);
  r.p.SetAutoSize(true);
  r.p.SetFrameWidth(3);
  // The picture's change notification resizes the window: 50 + 6 by 40 + 6.
  r.p.Picture().SetGraphic(G(gdi::Bitmap(50, 40)));
  EXPECT_EQ(r.win.ClientWidth(), 56);
  EXPECT_EQ(r.win.ClientHeight(), 46);
}

TEST(Mouse, EnterAndLeaveEvents) {
  Rig r(10, 10);
  std::string log;
  r.p.OnMouseEnter = [&](TCustomSlidePlayer&) { log += "e"; };
  r.p.OnMouseLeave = [&](TCustomSlidePlayer&) { log += "l"; };
  r.p.MouseEnter();
  r.p.MouseLeave();
  EXPECT_EQ(log, "el");
}
