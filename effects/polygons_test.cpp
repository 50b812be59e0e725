#include "effects/polygons.h"
#include "effects/polygons_p.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/registry.h"
#include "tests/support/testsupport.h"

namespace effects {

namespace {

using gdi::Point;
using gdi::Region;
using Poly = std::vector<Point>;

// Runs style on a W x H frame at Progress and checks every pixel: Image inside R, the base frame
// elsewhere, and no clip left behind.
void ExpectReveal(int style, int32_t W, int32_t H, uint8_t Progress, const Region& R) {
  const gdi::Bitmap base = testsupport::Pattern(W, H, 3);
  const gdi::Bitmap image = testsupport::Pattern(W, H, 4);
  gdi::Bitmap display = base.Clone();
  const ProgressShare xy = ComputeShare(W, H, Progress);
  Effects[style - 1].Proc(display, image, W, H, xy.X, xy.Y, Progress);
  EXPECT_FALSE(gdi::HasClip(display)) << "style " << style;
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

Region Polygon(const Poly& p) { return gdi::CreatePolygonRgn(p, gdi::WINDING); }

// The first polygon joined with the others by Op; with FromRect, the W x H rectangle is the
// first region and every polygon is joined to it.
Region Joined(const std::vector<Poly>& polys, int op, bool fromRect, int32_t W, int32_t H) {
  Region r = fromRect ? gdi::CreateRectRgn(0, 0, W, H) : Polygon(polys.front());
  for (size_t i = fromRect ? 0 : 1; i < polys.size(); ++i)
    gdi::CombineRgn(r, r, Polygon(polys[i]), op);
  return r;
}

TEST(CreatePolygonRegion, PairsCoordinatesIntoPoints) {
  const std::vector<int32_t> coords = {0, 0, 30, 0, 0, 20, 99};  // the odd 99 is no point
  EXPECT_TRUE(CreatePolygonRegion(coords) == Polygon({{0, 0}, {30, 0}, {0, 20}}));
  EXPECT_FALSE(CreatePolygonRegion(coords).IsEmpty());
  EXPECT_TRUE(CreatePolygonRegion({0, 0, 30, 0}).IsEmpty());  // two points
  EXPECT_TRUE(CreatePolygonRegion({0, 0, 10, 10, 20, 20}).IsEmpty());  // on one line
}

// The regions of the single and joined polygons, written out from their corner points.
TEST(PolygonReveals, FramesShowImageInsideTheirPolygons) {
  const int XOR = gdi::RGN_XOR;
  const Point c{200, 150};
  struct Case {
    int style;
    int32_t W, H;
    uint8_t progress;
    std::vector<Poly> polys;
    int op = gdi::RGN_OR;
    bool fromRect = false;
  } cases[] = {
      // 400 x 300 at progress 1: X = 4, Y = 3. In 166 the diamond covers all of the picture but
      // four corner triangles, and only these change.
      {110, 400, 300, 1, {{{0, 0}, {8, 0}, {0, 6}}}},
      {165, 400, 300, 1, {{{196, 150}, {200, 147}, {204, 150}, {200, 153}}}},
      {166, 400, 300, 1, {{{-196, 150}, {200, -147}, {596, 150}, {200, 447}}}, XOR, true},
      // 400 x 300 at progress 25: X = 100, Y = 75.
      {110, 400, 300, 25, {{{0, 0}, {200, 0}, {0, 150}}}},
      {111, 400, 300, 25, {{{400, 0}, {200, 0}, {400, 150}}}},
      {112, 400, 300, 25, {{{0, 300}, {200, 300}, {0, 150}}}},
      {113, 400, 300, 25, {{{400, 300}, {200, 300}, {400, 150}}}},
      {114, 400, 300, 25, {{{0, 300}, {0, 0}, {100, 300}}, {{400, 300}, {400, 0}, {300, 0}}}},
      {115, 400, 300, 25, {{{400, 0}, {0, 0}, {400, 75}}, {{400, 300}, {0, 300}, {0, 225}}}},
      {116,
       400,
       300,
       25,
       {{c, {0, 0}, {100, 0}},
        {c, {0, 300}, {0, 225}},
        {c, {400, 300}, {300, 300}},
        {c, {400, 0}, {400, 75}}}},
      {117,
       400,
       300,
       25,
       {{c, {0, 0}, {0, 75}},
        {c, {0, 300}, {100, 300}},
        {c, {400, 300}, {400, 225}},
        {c, {400, 0}, {300, 0}}}},
      {154, 400, 300, 25, {{{0, 75}, {200, 150}, {0, 225}}}},
      {155, 400, 300, 25, {{{400, 75}, {200, 150}, {400, 225}}}},
      {156, 400, 300, 25, {{{100, 0}, {200, 150}, {300, 0}}}},
      {157, 400, 300, 25, {{{100, 300}, {200, 150}, {300, 300}}}},
      {158, 400, 300, 25, {{{0, 75}, {100, 150}, {0, 225}}, {{400, 75}, {300, 150}, {400, 225}}}},
      {159, 400, 300, 25, {{{100, 0}, {200, 150}, {300, 0}}, {{100, 300}, {200, 150}, {300, 300}}}},
      {160,
       400,
       300,
       25,
       {{{0, 113}, {50, 150}, {0, 187}},
        {{400, 113}, {350, 150}, {400, 187}},
        {{150, 0}, {200, 37}, {250, 0}},
        {{150, 300}, {200, 263}, {250, 300}}}},
      {161,
       400,
       300,
       25,
       {{{0, 38}, {150, 150}, {0, 262}},
        {{400, 38}, {250, 150}, {400, 262}},
        {{50, 0}, {200, 112}, {350, 0}},
        {{50, 300}, {200, 188}, {350, 300}}},
       XOR,
       true},
      {165, 400, 300, 25, {{{100, 150}, {200, 75}, {300, 150}, {200, 225}}}},
      {166, 400, 300, 25, {{{-100, 150}, {200, -75}, {500, 150}, {200, 375}}}, XOR, true},
      {167,
       400,
       300,
       25,
       {{{-50, 150}, {200, -37}, {450, 150}, {200, 337}},
        {{50, 150}, {200, 37}, {350, 150}, {200, 263}}},
       XOR},
      // 401 x 301 at progress 25 (X = 100, Y = 75): the centre is (200, 150), so 166 and 167
      // reach 3 * 200 and 2 * 200 + ..., not 3 * 401 / 2.
      {166, 401, 301, 25, {{{-100, 150}, {200, -75}, {500, 150}, {200, 375}}}, XOR, true},
      {167,
       401,
       301,
       25,
       {{{-50, 150}, {200, -37}, {450, 150}, {200, 337}},
        {{50, 150}, {200, 37}, {350, 150}, {200, 263}}},
       XOR},
      // Portrait 300 x 400 at progress 50: Y = 200, X = 150.
      {110, 300, 400, 50, {{{0, 0}, {300, 0}, {0, 400}}}},
      {158, 300, 400, 50, {{{0, 0}, {150, 200}, {0, 400}}, {{300, 0}, {150, 200}, {300, 400}}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("style " + std::to_string(k.style) + " progress " + std::to_string(k.progress));
    ExpectReveal(k.style, k.W, k.H, k.progress, Joined(k.polys, k.op, k.fromRect, k.W, k.H));
  }
}

std::vector<int32_t> ZigzagEdges(std::vector<int32_t> along, int32_t even, int32_t odd,
                                 int32_t evenLow, int32_t oddLow, bool vertical) {
  std::vector<int32_t> c;
  auto put = [&](int32_t a, int32_t b) {
    c.push_back(vertical ? b : a);
    c.push_back(vertical ? a : b);
  };
  for (size_t k = 0; k < along.size(); ++k) put(along[k], k % 2 == 0 ? even : odd);
  for (size_t k = along.size(); k-- > 0;) put(along[k], k % 2 == 0 ? evenLow : oddLow);
  return c;
}

TEST(Zigzags, CornerPoints) {
  const std::vector<int32_t> steps40 = {0, 40, 80, 120, 160, 200, 240, 280, 320, 360, 400, 440};
  auto asVector = [](const std::array<int32_t, 48>& a) {
    return std::vector<int32_t>(a.begin(), a.end());
  };
  // 400 x 300 at 50 (Y = 150): n = 30, t = 40, e = 90.
  EXPECT_EQ(asVector(ZigzagHorizontalCoords(400, 300, 150, 50)),
            ZigzagEdges(steps40, 90, 30, 270, 210, false));
  // At 99 (Y = 297) the edges reach within a few rows of the picture's top and bottom.
  EXPECT_EQ(asVector(ZigzagHorizontalCoords(400, 300, 297, 99)),
            ZigzagEdges(steps40, 2, -58, 358, 298, false));
  // Portrait 300 x 400 at 50 (X = 150), axes exchanged: n = 30, t = 40.
  EXPECT_EQ(asVector(ZigzagVerticalCoords(300, 400, 150, 50)),
            ZigzagEdges(steps40, 90, 30, 270, 210, true));
}

TEST(Zigzags, Frames) {
  std::vector<int32_t> c = ZigzagEdges({0, 40, 80, 120, 160, 200, 240, 280, 320, 360, 400, 440}, 90,
                                       30, 270, 210, false);
  ExpectReveal(162, 400, 300, 50, CreatePolygonRegion(c));
  // Below 10 pixels across the band, the step is 0: every corner lies on the left edge.
  ExpectReveal(162, 8, 50, 60, Region::Empty());
  ExpectReveal(163, 50, 8, 60, Region::Empty());
  // Below 10 pixels high the amplitude is 0: a straight band, 50 x 8 at 50 gives rows 2..5.
  ExpectReveal(162, 50, 8, 50, gdi::CreateRectRgn(0, 2, 50, 6));
}

TEST(ShredCentres, GridCells) {
  auto xs = [](const std::vector<Point>& v) {
    std::vector<int32_t> r;
    for (const Point p : v)
      if (p.y == v.front().y) r.push_back(p.x);
    return r;
  };
  auto ys = [](const std::vector<Point>& v) {
    std::vector<int32_t> r;
    for (const Point p : v)
      if (p.x == v.front().x) r.push_back(p.y);
    return r;
  };
  // 118 on 400 x 300: cells 82 x 62, one row more than fits.
  const std::vector<Point> tri = ShredCentres(400, 41, 31, 300 + 31);
  ASSERT_EQ(tri.size(), 30u);
  EXPECT_EQ(xs(tri), (std::vector<int32_t>{41, 123, 205, 287, 369}));
  EXPECT_EQ(ys(tri), (std::vector<int32_t>{31, 93, 155, 217, 279, 341}));
  EXPECT_EQ(tri[1], (Point{41, 93}));  // within a column, rows first
  // 153 and 164 on 400 x 300: 62 x 62 cells.
  const std::vector<Point> sq = ShredCentres(400, 31, 31, 300);
  ASSERT_EQ(sq.size(), 35u);
  EXPECT_EQ(xs(sq), (std::vector<int32_t>{31, 93, 155, 217, 279, 341, 403}));
  EXPECT_EQ(ys(sq), (std::vector<int32_t>{31, 93, 155, 217, 279}));
  // A 1 x 1 picture has one cell; an empty one has none.
  EXPECT_EQ(ShredCentres(1, 1, 1, 1 + 1).size(), 1u);
  EXPECT_EQ(ShredCentres(1, 1, 1, 1).size(), 1u);
  EXPECT_TRUE(ShredCentres(0, 1, 1, 5).empty());
}

// Each grid's frame against the shapes joined one by one in cell order, at progress 50 (the
// worked sizes) and 95 (neighbouring shapes overlap), on 400 x 300 and a wide strip.
TEST(ShredGrids, FramesEqualTheShapesJoinedOneByOne) {
  struct Case {
    int32_t W, H;
    uint8_t progress;
  } cases[] = {{400, 300, 50}, {400, 300, 95}, {301, 47, 70}, {1, 1, 60}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.W) + " x " + std::to_string(k.H) + " at " +
                 std::to_string(k.progress));
    auto joinAll = [](const std::vector<Point>& centres, auto shape) {
      Region r = shape(centres.front());
      for (size_t i = 1; i < centres.size(); ++i)
        gdi::CombineRgn(r, r, shape(centres[i]), gdi::RGN_OR);
      return r;
    };
    const int32_t cw = k.W / 10 + 1, ch = k.H / 10 + 1, n = std::min(k.W, k.H) / 10 + 1;
    const int32_t a = gdi::MulDiv(cw, k.progress, 50), b = gdi::MulDiv(ch, k.progress, 50);
    const int32_t rc = gdi::MulDiv(3 * n, k.progress, 200), rd = gdi::MulDiv(n, k.progress, 50);
    if (k.W == 400 && k.progress == 50) {  // the worked sizes
      EXPECT_EQ(a, 41);
      EXPECT_EQ(b, 31);
      EXPECT_EQ(rc, 23);
      EXPECT_EQ(rd, 31);
    }
    ExpectReveal(118, k.W, k.H, k.progress,
                 joinAll(ShredCentres(k.W, cw, ch, k.H + ch), [&](Point c) {
                   return Polygon({{c.x - a, c.y - b}, {c.x, c.y + b}, {c.x + a, c.y - b}});
                 }));
    ExpectReveal(153, k.W, k.H, k.progress, joinAll(ShredCentres(k.W, n, n, k.H), [&](Point c) {
                   return gdi::CreateEllipticRgn(c.x - rc, c.y - rc, c.x + rc, c.y + rc);
                 }));
    ExpectReveal(
        164, k.W, k.H, k.progress, joinAll(ShredCentres(k.W, n, n, k.H), [&](Point c) {
          return Polygon({{c.x - rd, c.y}, {c.x, c.y - rd}, {c.x + rd, c.y}, {c.x, c.y + rd}});
        }));
  }
}

}  // namespace

}  // namespace effects
