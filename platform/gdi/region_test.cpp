/*
 * Compares regions pixel by pixel with slow reference predicates that decide each pixel centre on
 * its own. The random shape tests pass a region and its reference to Mismatches, which counts
 * disagreements over a window; other tests check set algebra, complements, the null region and
 * region-data buffers directly. The random engines have fixed seeds, so a failure can be repeated.
 */
#include "platform/gdi/region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace gdi;

namespace {

// Pixel-centre references. Each returns 1 inside, 0 outside, -1 where the centre lies on the
// outline (the edge rule decides those; they are not compared).
using Ref = std::function<int(int, int)>;

// Scales the centre's offset by the radii so the ellipse becomes the unit circle: d is below 1
// inside and above 1 outside. The corners must come in order, since a negative radius counts as no
// shape.
int RefEllipse(long double l, long double t, long double r, long double b, int px, int py) {
  const long double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx <= 0 || ry <= 0) return 0;
  const long double u = (px + 0.5L - cx) / rx, v = (py + 0.5L - cy) / ry;
  const long double d = u * u + v * v;
  // Rounding could put a centre on the outline to either side, so a narrow band around 1 is left
  // undecided.
  if (std::fabs(d - 1) < 1e-9L) return -1;
  return d < 1;
}

int RefRoundRect(int l, int t, int r, int b, int ew, int eh, int px, int py) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  ew = std::min(std::abs(ew), r - l);
  eh = std::min(std::abs(eh), b - t);
  if (px < l || px >= r || py < t || py >= b) return 0;
  if (ew == 0 || eh == 0) return 1;
  const long double x = px + 0.5L, y = py + 0.5L, rx = ew / 2.0L, ry = eh / 2.0L;
  // Picks the centre of the nearest corner ellipse. Where x or y lies between the corner centres
  // it stays as it is, and the equality test below takes the pixel as inside.
  const long double cx = x < l + rx ? l + rx : (x > r - rx ? r - rx : x);
  const long double cy = y < t + ry ? t + ry : (y > b - ry ? b - ry : y);
  if (cx == x || cy == y) return 1;
  const long double u = (x - cx) / rx, v = (y - cy) / ry, d = u * u + v * v;
  if (std::fabs(d - 1) < 1e-9L) return -1;
  return d < 1;
}

// Winding number at the pixel centre, in doubled integer coordinates.
int RefPolygon(const std::vector<Point>& p, int fill, int px, int py) {
  // Doubling makes pixel centres odd and vertices even, so a centre is never level with a vertex
  // and the arithmetic is exact.
  const int64_t X = 2 * px + 1, Y = 2 * py + 1;
  int wn = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const int64_t ax = 2 * p[i].x, ay = 2 * p[i].y;
    const int64_t bx = 2 * p[(i + 1) % p.size()].x, by = 2 * p[(i + 1) % p.size()].y;
    // The sign tells on which side of the edge the centre lies, and zero means on its line. For
    // the edge (4, 0) to (4, 4) and pixel (1, 1), X and Y are 3 and side is 0 - (3 - 8) * 8 = 40,
    // so the edge is to the right and counts +1.
    const int64_t side = (bx - ax) * (Y - ay) - (X - ax) * (by - ay);
    const bool spans = (ay < Y) != (by < Y);
    if (spans && side == 0) return -1;
    // Crossings right of the point: edges going down count +1, edges going up -1.
    if (ay < Y && by > Y && side > 0) ++wn;
    if (ay > Y && by < Y && side < 0) --wn;
  }
  if (fill == WINDING) return wn != 0;
  // Even-odd: count edges crossed by a ray to the right.
  int n = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const int64_t ax = 2 * p[i].x, ay = 2 * p[i].y;
    const int64_t bx = 2 * p[(i + 1) % p.size()].x, by = 2 * p[(i + 1) % p.size()].y;
    if ((ay < Y) == (by < Y)) continue;
    // x of the crossing > X  <=>  (ax + (Y - ay) * (bx - ax) / (by - ay)) > X
    const int64_t lhs = (Y - ay) * (bx - ax) + (ax - X) * (by - ay);
    // Multiplying the inequality by by - ay reverses it for an upward edge, hence the two tests.
    if ((by > ay) ? lhs > 0 : lhs < 0) ++n;
  }
  return n & 1;
}

// Compares a region with a reference over a window around it; returns mismatches.
int Mismatches(const Region& rg, const Ref& ref, Rect win) {
  int bad = 0;
  for (int y = win.Top; y < win.Bottom; ++y)
    for (int x = win.Left; x < win.Right; ++x) {
      const int want = ref(x, y);
      if (want < 0) continue;
      if (rg.Contains(x, y) != (want == 1)) ++bad;
    }
  return bad;
}

}  // namespace

TEST(Region, RectanglesAreHalfOpenAndNormalised) {
  Region r = CreateRectRgn(10, 20, 5, 30);  // inverted horizontally
  EXPECT_EQ(r.Box(), (Rect{5, 20, 10, 30}));
  EXPECT_TRUE(r.Contains(5, 20));
  EXPECT_FALSE(r.Contains(10, 20));
  EXPECT_FALSE(r.Contains(5, 30));
  EXPECT_TRUE(CreateRectRgn(3, 3, 3, 9).IsEmpty());
  Region null;
  EXPECT_TRUE(null.IsNull());
  // Empty and null are different states: a rectangle without area still creates a region.
  EXPECT_FALSE(CreateRectRgn(0, 0, 0, 0).IsNull());
}

TEST(Region, ShapesAgreeWithPixelCentreReference) {
  std::mt19937 rng(7);
  auto coord = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int bad = 0;
  for (int i = 0; i < 1500; ++i) {
    // The ranges overlap so that some rectangles come out inverted, and ew and eh can be negative
    // or larger than the rectangle.
    const int l = coord(-20, 40), t = coord(-20, 40), r = coord(-20, 60), b = coord(-20, 60);
    const int ew = coord(-10, 70), eh = coord(-10, 70);
    const Rect win{-25, -25, 65, 65};
    bad += Mismatches(
        CreateEllipticRgn(l, t, r, b),
        [&](int x, int y) {
          return RefEllipse(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b), x, y);
        },
        win);
    bad += Mismatches(
        CreateRoundRectRgn(l, t, r, b, ew, eh),
        [&](int x, int y) { return RefRoundRect(l, t, r, b, ew, eh, x, y); }, win);
  }
  EXPECT_EQ(bad, 0);
}

TEST(Region, PolygonsAgreeWithWindingReference) {
  std::mt19937 rng(11);
  int bad = 0;
  for (int i = 0; i < 2000; ++i) {
    const int n = std::uniform_int_distribution<int>(3, 9)(rng);
    std::vector<Point> pts;
    // Random points often give outlines that cross themselves, where the two fill modes can
    // differ.
    for (int k = 0; k < n; ++k)
      pts.push_back({std::uniform_int_distribution<int>(-10, 50)(rng),
                     std::uniform_int_distribution<int>(-10, 50)(rng)});
    for (int fill : {WINDING, ALTERNATE}) {
      Region rg = CreatePolygonRgn(pts, fill);
      bad += Mismatches(rg, [&](int x, int y) { return RefPolygon(pts, fill, x, y); },
                        {-12, -12, 52, 52});
    }
  }
  EXPECT_EQ(bad, 0);
}

TEST(Region, PolygonAndComplementPartitionTheRectangle) {
  std::mt19937 rng(3);
  const Region frame = CreateRectRgn(0, 0, 40, 30);
  for (int i = 0; i < 300; ++i) {
    std::vector<Point> pts;
    for (int k = 0; k < 6; ++k)
      pts.push_back({std::uniform_int_distribution<int>(-5, 45)(rng),
                     std::uniform_int_distribution<int>(-5, 35)(rng)});
    Region poly = CreatePolygonRgn(pts);
    Region inside, outside, both, all;
    CombineRgn(inside, frame, poly, RGN_AND);
    CombineRgn(outside, frame, poly, RGN_DIFF);
    CombineRgn(both, inside, outside, RGN_AND);
    CombineRgn(all, inside, outside, RGN_OR);
    EXPECT_TRUE(both.IsEmpty());
    EXPECT_TRUE(all == frame);
    // Listing the points the other way round gives the same pixels.
    std::vector<Point> rev(pts.rbegin(), pts.rend());
    // Reversal negates each winding number, and non-zero stays non-zero.
    EXPECT_TRUE(CreatePolygonRgn(rev) == poly);
  }
}

TEST(Region, CombineFollowsSetAlgebra) {
  std::mt19937 rng(5);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto someRects = [&] {
    std::vector<Rect> v;
    // Zero rectangles give an empty region, not a null one, so CombineRgn must still accept it.
    for (int k = rnd(0, 6); k > 0; --k)
      v.push_back({rnd(0, 30), rnd(0, 30), rnd(0, 35), rnd(0, 35)});
    return v;
  };
  auto member = [](const std::vector<Rect>& v, int x, int y) {
    for (const Rect& r : v)
      if (!r.IsEmpty() && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
    return false;
  };
  for (int i = 0; i < 300; ++i) {
    const auto ra = someRects(), rb = someRects();
    const Region a = RegionFromRects(ra), b = RegionFromRects(rb);
    for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY}) {
      Region out;
      ASSERT_NE(CombineRgn(out, a, b, mode), ERROR_REGION);
      // Right and Bottom reach at most 35 and are exclusive, so row and column 35 must stay empty
      // in each result.
      for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x) {
          const bool ia = member(ra, x, y), ib = member(rb, x, y);
          bool want = false;
          switch (mode) {
            case RGN_AND: want = ia && ib; break;
            case RGN_OR: want = ia || ib; break;
            case RGN_XOR: want = ia != ib; break;
            case RGN_DIFF: want = ia && !ib; break;
            case RGN_COPY: want = ia; break;
          }
          ASSERT_EQ(out.Contains(x, y), want) << "mode " << mode << " at " << x << "," << y;
        }
    }
  }
  Region into = CreateRectRgn(0, 0, 10, 10), other = CreateRectRgn(5, 5, 20, 20);
  EXPECT_EQ(CombineRgn(into, into, other, RGN_XOR), COMPLEXREGION);  // target as operand
  // Pixel (7, 7) lies in both squares and cancels out, while (2, 2) lies in the first alone.
  EXPECT_FALSE(into.Contains(7, 7));
  EXPECT_TRUE(into.Contains(2, 2));
  Region null;
  EXPECT_EQ(CombineRgn(into, into, null, RGN_OR), ERROR_REGION);
}

TEST(Region, ExtCreateRegionUnitesAndSkipsInvertedRectangles) {
  // Header: dwSize, iType, nCount, nRgnSize, rcBound; then the rectangles.
  const int32_t buf[8 + 12] = {32, 1,  3, 48, 0,  0,  0,  0,  0,  0,
                               10, 10, 5, 5,  15, 15, 30, 30, 20, 40};
  // The buffer is 80 bytes, a 32-byte header and three rectangles of 16: (0, 0, 10, 10), (5, 5,
  // 15, 15) and the inverted (30, 30, 20, 40).
  Region r = ExtCreateRegion(nullptr, sizeof buf, buf);
  ASSERT_FALSE(r.IsNull());
  EXPECT_TRUE(r.Contains(12, 12));
  EXPECT_FALSE(r.Contains(25, 35));  // the inverted rectangle adds nothing
  EXPECT_EQ(r.Box(), (Rect{0, 0, 15, 15}));
  EXPECT_TRUE(ExtCreateRegion(nullptr, 40, buf).IsNull());  // shorter than nCount rectangles

  // A thousand overlapping rectangles unite into the right pixels.
  std::vector<Rect> many;
  for (int i = 0; i < 1000; ++i) many.push_back({i % 50, i % 50, i % 50 + 30, i % 50 + 30});
  Region u = RegionFromRects(many);
  EXPECT_EQ(u.Box(), (Rect{0, 0, 79, 79}));
  EXPECT_TRUE(u.Contains(78, 78));
  EXPECT_TRUE(u.Contains(40, 40));
  // The squares run along the diagonal from offset 0 to 49: x = 0 is covered by offset 0 alone,
  // which ends at y = 30, so (0, 40) stays out.
  EXPECT_FALSE(u.Contains(0, 40));
  EXPECT_FALSE(u.Contains(40, 0));
}
