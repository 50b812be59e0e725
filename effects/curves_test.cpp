#include "effects/curves.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "effects/registry.h"
#include "tests/support/testsupport.h"

namespace effects {

using gdi::Point;
using gdi::Rect;
using testsupport::Pattern;

namespace {

using Source = std::function<std::optional<Point>(int32_t, int32_t)>;

// One frame of a style: Display starts as the base frame (pattern 2), Image is pattern 1.
struct Frame {
  TBitmap base, image, display;
  int32_t W, H, X, Y;
  Frame(int32_t w, int32_t h, int progress, int style)
      : base(Pattern(w, h, 2)), image(Pattern(w, h, 1)), display(Pattern(w, h, 2)), W(w), H(h) {
    const ProgressShare s = ComputeShare(w, h, progress);
    X = s.X;
    Y = s.Y;
    gdi::SetStretchBltMode(display, gdi::COLORONCOLOR);
    Effects[style - 1].Proc(display, image, W, H, X, Y, uint8_t(progress));
    EXPECT_FALSE(gdi::HasClip(display)) << "style " << style << " left a clip";
  }
  bool IsImage(int32_t x, int32_t y) const { return display.Pixel(x, y) == image.Pixel(x, y); }
  bool IsBase(int32_t x, int32_t y) const { return display.Pixel(x, y) == base.Pixel(x, y); }
  // Pixels that differ from what src says: the Image pixel it names, or else the base frame.
  int64_t Mismatches(const Source& src) const {
    int64_t n = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const std::optional<Point> s = src(x, y);
        n += display.Pixel(x, y) != (s ? image.Pixel(s->x, s->y) : base.Pixel(x, y));
      }
    return n;
  }
  // The smallest box around the pixels where pred holds (empty when none).
  template <class Pred>
  Rect BoxWhere(Pred pred) const {
    Rect r{W, H, 0, 0};
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        if (pred(x, y))
          r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
               std::max(r.Bottom, y + 1)};
    return r.IsEmpty() ? Rect{} : r;
  }
  // Around the pixels that are not the base frame, and around those that are not the new picture.
  Rect Changed() const {
    return BoxWhere([this](int32_t x, int32_t y) { return !IsBase(x, y); });
  }
  Rect NotImage() const {
    return BoxWhere([this](int32_t x, int32_t y) { return !IsImage(x, y); });
  }
};

bool Inside(int32_t x, int32_t y, const Rect& r) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

const int kFamily[] = {54, 55, 56, 57, 58, 59, 69, 70, 80, 81, 82, 83, 84, 85};

}  // namespace

TEST(Curves, ProgressOneOnASmallPictureChangesNothing) {
  // 40 x 30 at 1: X = Y = 0. Every shape is empty or, for 85, its hole still holds the frame.
  for (int style : kFamily) {
    const Frame f(40, 30, 1, style);
    ASSERT_EQ(f.X, 0);
    EXPECT_EQ(f.Changed(), Rect{}) << style;
  }
}

TEST(Curves, NearTheEndOnlyTheDocumentedHoleIsLeft) {
  // 400 x 300 at 99: X = 396, Y = 297.
  struct Case {
    int style;
    Rect hole;  // the box that holds every pixel not yet the new picture
    bool exact;  // the whole box is still the base frame
  } cases[] = {
      {58, {}, false},
      {59, {}, false},
      {69, {}, false},
      {70, {}, false},
      {80, {}, false},
      {81, {}, false},
      {82, {}, false},
      {83, {}, false},
      {84, {}, false},
      {54, {198, 148, 202, 152}, true},
      {85, {196, 147, 204, 153}, false},
  };
  for (const Case& c : cases) {
    const Frame f(400, 300, 99, c.style);
    ASSERT_EQ(f.X, 396);
    ASSERT_EQ(f.Y, 297);
    const Rect left = f.NotImage();
    EXPECT_TRUE(c.hole.Contains(left) || left.IsEmpty()) << c.style;
    if (c.exact) {
      EXPECT_EQ(left, c.hole) << c.style;
    }
    if (!c.hole.IsEmpty()) {
      EXPECT_TRUE(f.IsBase(200, 150)) << c.style;
    }
    if (c.exact) {
      EXPECT_EQ(f.Mismatches([&](int32_t x, int32_t y) -> std::optional<Point> {
        if (Inside(x, y, c.hole)) return std::nullopt;
        return Point{x, y};
      }),
                0);
    }
  }
}

TEST(Curves, CurvedEdgesHaveTheirTipOnTheMiddleLine) {
  // 400 x 300 at 25: X = 100, Y = 75. The tip of 58 is at x = 2X = 200, of 59 at W - 2X = 200,
  // of 69 at y = 2Y = 150, of 70 at H - 2Y = 150; the far corners of the leading edge lag.
  const Frame l(400, 300, 25, 58);
  EXPECT_TRUE(l.IsImage(199, 150));
  EXPECT_TRUE(l.IsBase(200, 150));
  EXPECT_TRUE(l.IsImage(0, 0) || l.IsBase(0, 0));
  EXPECT_TRUE(l.IsBase(150, 0));
  EXPECT_TRUE(l.IsBase(150, 299));
  EXPECT_EQ(l.Changed().Right, 200);
  const Frame r(400, 300, 25, 59);
  EXPECT_TRUE(r.IsImage(200, 150));
  EXPECT_TRUE(r.IsBase(199, 150));
  EXPECT_TRUE(r.IsBase(250, 0));
  EXPECT_EQ(r.Changed().Left, 200);
  const Frame t(400, 300, 25, 69);
  EXPECT_TRUE(t.IsImage(200, 149));
  EXPECT_TRUE(t.IsBase(200, 150));
  EXPECT_TRUE(t.IsBase(0, 100));
  EXPECT_EQ(t.Changed().Bottom, 150);
  const Frame b(400, 300, 25, 70);
  EXPECT_TRUE(b.IsImage(200, 150));
  EXPECT_TRUE(b.IsBase(200, 149));
  EXPECT_TRUE(b.IsBase(399, 200));
  EXPECT_EQ(b.Changed().Top, 150);
  // Whatever is revealed is the picture in place.
  for (const Frame* f : {&l, &r, &t, &b})
    EXPECT_EQ(f->Mismatches([&](int32_t x, int32_t y) -> std::optional<Point> {
      if (f->IsBase(x, y)) return std::nullopt;
      return Point{x, y};
    }),
              0);
}

TEST(Curves, TallNarrowPictureGetsAStraightLeadingEdge) {
  // 20 x 100 at 25: Y = 25, X = 5. The corner ellipses are 40 high, so between them the edge
  // of 58 is the straight column x = 2X = 10.
  const Frame f(20, 100, 25, 58);
  ASSERT_EQ(f.X, 5);
  for (int32_t y = 21; y < 80; ++y) {
    EXPECT_TRUE(f.IsImage(9, y)) << y;
    EXPECT_TRUE(f.IsBase(10, y)) << y;
  }
  EXPECT_TRUE(f.IsBase(9, 0));
}

TEST(Curves, CornerAndCentreShapesGrowFromTheirOrigin) {
  // 400 x 300 at 50: X = 200, Y = 150, (3X) div 2 = 300, (3Y) div 2 = 225.
  struct Case {
    int style;
    Point origin, opposite;
    Rect box;  // the shape's rectangle within the frame
  } cases[] = {
      {80, {0, 0}, {399, 299}, {0, 0, 300, 225}},  {81, {399, 0}, {0, 299}, {100, 0, 400, 225}},
      {82, {0, 299}, {399, 0}, {0, 75, 300, 300}}, {83, {399, 299}, {0, 0}, {100, 75, 400, 300}},
      {84, {200, 150}, {0, 0}, {0, 0, 400, 300}},
  };
  for (const Case& c : cases) {
    const Frame f(400, 300, 50, c.style);
    EXPECT_TRUE(f.IsImage(c.origin.x, c.origin.y)) << c.style;
    EXPECT_TRUE(f.IsBase(c.opposite.x, c.opposite.y)) << c.style;
    EXPECT_TRUE(c.box.Contains(f.Changed())) << c.style;
    EXPECT_EQ(f.Mismatches([&](int32_t x, int32_t y) -> std::optional<Point> {
      if (f.IsBase(x, y)) return std::nullopt;
      return Point{x, y};
    }),
              0)
        << c.style;
  }
  // 84 at 25: a near ellipse in (100, 75, 300, 225); its box corners stay uncovered.
  const Frame e(400, 300, 25, 84);
  EXPECT_EQ(e.Changed(), (Rect{100, 75, 300, 225}));
  EXPECT_TRUE(e.IsImage(200, 150));
  EXPECT_TRUE(e.IsBase(100, 75));
  EXPECT_TRUE(e.IsBase(299, 224));
}

TEST(Curves, EllipticInToCentre) {
  // At 10 the shrinking shape still holds the whole frame.
  EXPECT_EQ(Frame(400, 300, 10, 85).Changed(), Rect{});
  // Halfway the shape is (0, 0, 400, 300) with 360 x 270 corners: the corners are the
  // picture, the middle of every side is still the base frame.
  const Frame f(400, 300, 50, 85);
  for (Point p : {Point{0, 0}, Point{399, 0}, Point{0, 299}, Point{399, 299}})
    EXPECT_TRUE(f.IsImage(p.x, p.y)) << p.x << "," << p.y;
  for (Point p : {Point{200, 150}, Point{0, 150}, Point{399, 150}, Point{200, 0}})
    EXPECT_TRUE(f.IsBase(p.x, p.y)) << p.x << "," << p.y;
}

TEST(Quarters, RevealAndExpandFillTheCornerBoxes) {
  // 400 x 300 at 50: boxes of 100 x 75 in each corner.
  const Frame r(400, 300, 50, 55);
  EXPECT_EQ(r.Mismatches([](int32_t x, int32_t y) -> std::optional<Point> {
    if ((x < 100 || x >= 300) && (y < 75 || y >= 225)) return Point{x, y};
    return std::nullopt;
  }),
            0);
  // 56 squeezes each 200 x 150 quarter into its box; each box pixel takes the quarter's
  // pixel under its centre.
  const Frame e(400, 300, 50, 56);
  EXPECT_EQ(e.Changed(), (Rect{0, 0, 400, 300}));
  EXPECT_TRUE(e.IsBase(150, 100));
  EXPECT_TRUE(e.IsBase(100, 10));
  EXPECT_TRUE(e.IsBase(10, 75));
  struct Probe {
    Point at, from;
  } probes[] = {
      {{0, 0}, {1, 1}},        {{99, 74}, {199, 149}},   {{0, 225}, {1, 151}},
      {{99, 299}, {199, 299}}, {{300, 225}, {201, 151}}, {{399, 299}, {399, 299}},
      {{300, 0}, {201, 1}},    {{399, 74}, {399, 149}},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(e.display.Pixel(p.at.x, p.at.y), e.image.Pixel(p.from.x, p.from.y))
        << p.at.x << "," << p.at.y;
}

TEST(Quarters, OddSizesKeepTheCrossOpen) {
  // 401 x 301 at 99: X = 397, Y = 298; the cross is 401 - 396 = 5 columns and 301 - 298 = 3
  // rows wide and still shows the base frame.
  for (int style : {55, 56}) {
    const Frame f(401, 301, 99, style);
    ASSERT_EQ(f.X / 2, 198);
    ASSERT_EQ(f.Y / 2, 149);
    for (int32_t x = 198; x < 203; ++x) EXPECT_TRUE(f.IsBase(x, 10)) << style << " " << x;
    for (int32_t y = 149; y < 152; ++y) EXPECT_TRUE(f.IsBase(10, y)) << style << " " << y;
    EXPECT_FALSE(f.IsBase(197, 10));
    EXPECT_FALSE(f.IsBase(203, 10));
    EXPECT_FALSE(f.IsBase(10, 148));
    EXPECT_FALSE(f.IsBase(10, 152));
  }
}

TEST(Quarters, SlideInLikeAPinwheel) {
  // Each quarter of QW x QH moves in at its natural size; the rest is the base frame.
  for (const auto& size :
       {std::tuple{400, 300, 50}, std::tuple{401, 301, 99}, std::tuple{400, 300, 10}}) {
    // Plain variables: a lambda may not capture structured bindings before C++20's fix (clang 14).
    const int32_t w = std::get<0>(size), h = std::get<1>(size), p = std::get<2>(size);
    const Frame f(w, h, p, 57);
    const int32_t QW = w / 2, QH = h / 2, dx = f.X / 2, dy = f.Y / 2;
    const int64_t bad = f.Mismatches([&](int32_t x, int32_t y) -> std::optional<Point> {
      // Later copies win where they overlap (odd sizes): bottom left, bottom right, top right.
      if (x < QW && y >= h - dy && y - (h - dy) < QH) return Point{x, y - (h - dy) + QH};
      if (x >= w - dx && x - (w - dx) < QW && y >= QH && y < 2 * QH)
        return Point{x - (w - dx) + QW, y};
      if (x >= QW && x < 2 * QW && y < dy) return Point{x, y - dy + QH};
      if (x < dx && y < QH) return Point{x - dx + QW, y};
      return std::nullopt;
    });
    EXPECT_EQ(bad, 0) << w << "x" << h << " @" << p;
  }
}

TEST(Curves, TinyAndEmptyPicturesAtEveryProgress) {
  const std::pair<int32_t, int32_t> sizes[] = {{0, 0},  {0, 5}, {5, 0},  {1, 1}, {1, 13},
                                               {13, 1}, {2, 2}, {3, 10}, {11, 4}};
  for (int style : kFamily)
    for (auto [w, h] : sizes)
      for (int p = 1; p <= 99; ++p) {
        TBitmap image = Pattern(w, h, 1), display = Pattern(w, h, 2);
        const ProgressShare s = ComputeShare(w, h, p);
        Effects[style - 1].Proc(display, image, w, h, s.X, s.Y, uint8_t(p));
        ASSERT_FALSE(gdi::HasClip(display)) << style;
        ASSERT_TRUE(testsupport::Equal(image, Pattern(w, h, 1))) << style;
      }
}

}  // namespace effects
