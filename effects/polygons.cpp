// Polygon and shape reveals: the new picture is uncovered inside polygons whose corners move
// with the progress, or inside a grid of growing shapes.
#include "effects/polygons.h"
#include "effects/polygons_p.h"
#include "effects/reveal.h"

#include <algorithm>
#include <utility>

namespace effects {

using gdi::CombineRgn;
using gdi::Point;
using gdi::Region;
using gdi::RGN_OR;
using gdi::RGN_XOR;

namespace {

// R := R op S.
void Join(Region& R, const Region& S, int op) { CombineRgn(R, R, S, op); }

// The union of Shape, drawn about the first of Centres, and of its copies moved to the others;
// null when there are no centres. A shape drawn about a point shifted by whole pixels is the
// same shape shifted, so one shape is drawn and its copies are joined row by row: on each row
// the spans of every copy that reaches the row are sorted and merged, and rows with equal spans
// form one band. The result is the union that joining the shapes one by one gives.
Region GridOf(const Region& Shape, const std::vector<Point>& Centres) {
  // No centres gives a null region, while a shape without area gives an empty one; the two results
  // are kept apart.
  if (Centres.empty()) return Region();
  const std::vector<gdi::Rect> rects = Shape.Rects();
  if (rects.empty()) return Region::Empty();

  // The shape's bands: rows [top, bottom) with the rectangles [first, last) of rects.
  struct Band {
    int32_t top, bottom;
    size_t first, last;
  };
  std::vector<Band> bands;
  // This relies on Rects() listing the rectangles from top to bottom, with those of one band next
  // to each other and sharing top and bottom. A new top therefore opens a band, and a repeated top
  // extends the last one.
  for (size_t i = 0; i < rects.size(); ++i) {
    if (bands.empty() || rects[i].Top != bands.back().top)
      bands.push_back({rects[i].Top, rects[i].Bottom, i, i});
    bands.back().last = i + 1;
  }

  // The copies by row offset, each with its column offsets.
  struct GridRow {
    // Offsets are held in 64 bits so that the difference of two 32-bit coordinates cannot
    // overflow.
    int64_t dy;
    std::vector<int64_t> dx;
    // The cursor only moves forward, which works because y rises through the main loop. Each grid
    // row thus passes over the shape's bands once.
    size_t band = 0;  // the band under the row being built
  };
  std::vector<GridRow> grid;
  // The shape was drawn about the first centre, so offsets are measured from there and that copy
  // has the offset (0, 0).
  const Point first = Centres.front();
  for (const Point c : Centres) {
    const int64_t dy = int64_t(c.y) - first.y, dx = int64_t(c.x) - first.x;
    auto it = std::find_if(grid.begin(), grid.end(), [dy](const GridRow& g) { return g.dy == dy; });
    if (it == grid.end()) it = grid.insert(grid.end(), GridRow{dy, {}});
    it->dx.push_back(dx);
  }
  // The bands run from top to bottom, so the first top and the last bottom bound each copy. Rows
  // between copies fall into the range as well and simply yield no spans.
  int64_t y0 = INT64_MAX, y1 = INT64_MIN;
  for (GridRow& g : grid) {
    std::sort(g.dx.begin(), g.dx.end());
    y0 = std::min(y0, g.dy + bands.front().top);
    y1 = std::max(y1, g.dy + bands.back().bottom);
  }

  // spans belongs to the row being built, band to the rows since bandTop that have not been
  // written out yet.
  std::vector<std::pair<int64_t, int64_t>> spans, band;
  std::vector<gdi::Rect> boxes;
  boxes.reserve(rects.size() * Centres.size());
  int64_t bandTop = 0;
  // Writes the open band down to bottom, exclusive. An empty band writes nothing, so the first
  // call and the gaps between copies need no special case.
  auto flush = [&](int64_t bottom) {
    for (auto [l, r] : band)
      boxes.push_back({int32_t(l), int32_t(bandTop), int32_t(r), int32_t(bottom)});
    band.clear();
  };
  for (int64_t y = y0; y < y1; ++y) {
    spans.clear();
    for (GridRow& g : grid) {
      const int64_t sy = y - g.dy;
      while (g.band < bands.size() && bands[g.band].bottom <= sy) ++g.band;
      // The row lies below this copy's last band or in a gap between two of its bands.
      if (g.band == bands.size() || bands[g.band].top > sy) continue;
      const Band& b = bands[g.band];
      for (const int64_t dx : g.dx)
        for (size_t i = b.first; i < b.last; ++i)
          spans.push_back({rects[i].Left + dx, rects[i].Right + dx});
    }
    // With one rectangle per band and one grid row reaching y, the sorted column offsets already
    // give sorted spans. Sorting is needed when copies from several grid rows meet on a row, or
    // when wide copies interleave.
    if (!std::is_sorted(spans.begin(), spans.end())) std::sort(spans.begin(), spans.end());
    // Merges in place: n counts the finished spans and never passes i, so no unread span is
    // overwritten. Touching spans are joined too, so [0, 5) and [5, 9) become [0, 9); this needs
    // the order by left edge.
    size_t n = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
      if (n > 0 && spans[i].first <= spans[n - 1].second)
        spans[n - 1].second = std::max(spans[n - 1].second, spans[i].second);
      else spans[n++] = spans[i];
    }
    spans.resize(n);
    // Equal spans just let the open band grow by a row. Otherwise the band ends above y, and the
    // new one starts at y.
    if (spans != band) {
      flush(y);
      band = spans;
      bandTop = y;
    }
  }
  // The loop writes a band only when the next one differs, so the last band is still open here.
  flush(y1);
  return gdi::RegionFromRects(boxes);
}

// The four triangles of the diagonal cross: left, right, top, bottom, with tips hx and hy in.
std::array<Region, 4> CrossTriangles(int32_t W, int32_t H, int32_t hx, int32_t hy) {
  // With hx = W / 2 and hy = H / 2 each base fills its side of the picture and, for even sizes,
  // the four tips meet in the middle and leave no gap.
  const int32_t hW = W / 2, hH = H / 2;
  return {CreatePolygonRegion({0, hH - hy, hx, hH, 0, hH + hy}),
          CreatePolygonRegion({W, hH - hy, W - hx, hH, W, hH + hy}),
          CreatePolygonRegion({hW - hx, 0, hW, hy, hW + hx, 0}),
          CreatePolygonRegion({hW - hx, H, hW, H - hy, hW + hx, H})};
}

}  // namespace

Region CreatePolygonRegion(std::span<const int32_t> Coords) {
  // Coordinates are taken in pairs x, y; an odd value at the end is dropped.
  std::vector<Point> pts(Coords.size() / 2);
  for (size_t i = 0; i < pts.size(); ++i) pts[i] = {Coords[2 * i], Coords[2 * i + 1]};
  // The winding rule fills the outline whether its corners are listed clockwise or anticlockwise,
  // and the callers use both.
  return gdi::CreatePolygonRgn(pts, gdi::WINDING);
}

Region CreatePolygonRegion(std::initializer_list<int32_t> Coords) {
  return CreatePolygonRegion(std::span<const int32_t>(Coords.begin(), Coords.size()));
}

// Twelve corners run along the upper edge and twelve back along the lower one. n is the height of
// the teeth and e half the thickness of the band between the edges. For H = 300, Y = 150 and
// Progress 50, n is 30 and e is 15 + 75 = 90, so the upper edge alternates between 90 and 30 and
// the lower one between 270 and 210.
std::array<int32_t, 48> ZigzagHorizontalCoords(int32_t W, int32_t H, int32_t Y, uint8_t Progress) {
  const int32_t hH = H / 2, n = H / 10, t = W / 10;
  const int32_t e = gdi::MulDiv(n, Progress, 100) + Y / 2;
  const int32_t A0 = hH + n - e, A1 = hH - n - e, A2 = hH + n + e, A3 = hH - n + e;
  std::array<int32_t, 48> c{};
  // The eleventh step makes up for the truncation in t: a width of 405 gives t = 40, where ten
  // steps would end at 400 and eleven reach 440.
  for (int32_t k = 0; k <= 11; ++k) {
    c[2 * k] = k * t;
    c[2 * k + 1] = k % 2 == 0 ? A0 : A1;
  }
  // The lower edge has to run from right to left, so that the outline closes without crossing
  // itself.
  for (int32_t k = 11, i = 12; k >= 0; --k, ++i) {
    c[2 * i] = k * t;
    c[2 * i + 1] = k % 2 == 0 ? A2 : A3;
  }
  return c;
}

// The same band standing upright: here the teeth take their depth from W and their spacing from H.
// For W = 400, X = 200 and Progress 50, e is 20 + 100 = 120, so the left edge alternates between
// 120 and 40 and the right one between 360 and 280.
std::array<int32_t, 48> ZigzagVerticalCoords(int32_t W, int32_t H, int32_t X, uint8_t Progress) {
  const int32_t hW = W / 2, n = W / 10, t = H / 10;
  const int32_t e = gdi::MulDiv(n, Progress, 100) + X / 2;
  const int32_t A0 = hW + n - e, A1 = hW - n - e, A2 = hW + n + e, A3 = hW - n + e;
  std::array<int32_t, 48> c{};
  for (int32_t k = 0; k <= 11; ++k) {
    c[2 * k] = k % 2 == 0 ? A0 : A1;
    c[2 * k + 1] = k * t;
  }
  for (int32_t k = 11, i = 12; k >= 0; --k, ++i) {
    c[2 * i] = k % 2 == 0 ? A2 : A3;
    c[2 * i + 1] = k * t;
  }
  return c;
}

// Centres stand at odd multiples of the cell size, column by column, for as long as the cell
// starts before W or RowLimit. Both cell sizes must be above zero or the loops would not advance.
// A width of 100 with cells of 11 gives the columns 11, 33, 55, 77 and 99.
std::vector<Point> ShredCentres(int32_t W, int32_t CellW, int32_t CellH, int32_t RowLimit) {
  std::vector<Point> centres;
  for (int64_t cx = CellW; cx - CellW < W; cx += 2 * int64_t(CellW))
    for (int64_t cy = CellH; cy - CellH < RowLimit; cy += 2 * int64_t(CellH))
      centres.push_back({int32_t(cx), int32_t(cy)});
  return centres;
}

// 110 "Reveal diagonal from top left"
void RevealDiagonalFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t) {
  // The legs are twice the share because the slanted edge must pass the far corner: at X = W and Y
  // = H it runs from (2W, 0) to (0, 2H), through (W, H).
  RevealIn(Display, Image, W, H, CreatePolygonRegion({0, 0, 2 * X, 0, 0, 2 * Y}));
}

// 111 "Reveal diagonal from top right"
void RevealDiagonalFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t Y, uint8_t) {
  RevealIn(Display, Image, W, H, CreatePolygonRegion({W, 0, W - 2 * X, 0, W, 2 * Y}));
}

// 112 "Reveal diagonal from bottom left"
void RevealDiagonalFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t) {
  RevealIn(Display, Image, W, H, CreatePolygonRegion({0, H, 2 * X, H, 0, H - 2 * Y}));
}

// 113 "Reveal diagonal from bottom right"
void RevealDiagonalFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                   int32_t X, int32_t Y, uint8_t) {
  Region R = CreatePolygonRegion({W, H, W - 2 * X, H, W, H - 2 * Y});
  // Here the clip is set directly instead of through RevealIn. It must be selected before Draw,
  // which is given the whole picture and is limited only by the clip.
  ClipReset guard{Display};
  gdi::SelectClipRgn(Display, R);
  gdi::DeleteObject(R);  // the clip is a copy of its own
  gdi::Draw(Display, 0, 0, Image);
}

// 114 "Diagonal sweep from top left bottom right anticlockwise"
void DiagonalSweepAnticlockwise(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t, uint8_t) {
  // One triangle hinges on the top left corner and its foot moves right along the bottom; the
  // other hinges on the bottom right and moves left along the top. At X = W they share the
  // diagonal and fill the picture.
  Region R = CreatePolygonRegion({0, H, 0, 0, X, H});
  Join(R, CreatePolygonRegion({W, H, W, 0, W - X, 0}), RGN_OR);
  RevealIn(Display, Image, W, H, std::move(R));
}

// 115 "Diagonal sweep from top left bottom right clockwise"
void DiagonalSweepClockwise(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                            int32_t Y, uint8_t) {
  Region R = CreatePolygonRegion({W, 0, 0, 0, W, Y});
  Join(R, CreatePolygonRegion({W, H, 0, H, 0, H - Y}), RGN_OR);
  RevealIn(Display, Image, W, H, std::move(R));
}

// 116 "Starburst clockwise from center"
void StarburstClockwiseFromCenter(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t) {
  // Each triangle has its tip in the centre and opens from one corner along a whole side, so at X
  // = W and Y = H the four sides are covered.
  const int32_t hW = W / 2, hH = H / 2;
  Region R = CreatePolygonRegion({hW, hH, 0, 0, X, 0});
  Join(R, CreatePolygonRegion({hW, hH, 0, H, 0, H - Y}), RGN_OR);
  Join(R, CreatePolygonRegion({hW, hH, W, H, W - X, H}), RGN_OR);
  Join(R, CreatePolygonRegion({hW, hH, W, 0, W, Y}), RGN_OR);
  RevealIn(Display, Image, W, H, std::move(R));
}

// 117 "Starburst anticlockwise from center"
void StarburstAnticlockwiseFromCenter(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                      int32_t X, int32_t Y, uint8_t) {
  const int32_t hW = W / 2, hH = H / 2;
  Region R = CreatePolygonRegion({hW, hH, 0, 0, 0, Y});
  Join(R, CreatePolygonRegion({hW, hH, 0, H, X, H}), RGN_OR);
  Join(R, CreatePolygonRegion({hW, hH, W, H, W, H - Y}), RGN_OR);
  Join(R, CreatePolygonRegion({hW, hH, W, 0, W - X, 0}), RGN_OR);
  RevealIn(Display, Image, W, H, std::move(R));
}

// 118 "Triangular shred"
void TriangularShred(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t, int32_t,
                     uint8_t Progress) {
  // The added 1 keeps the cells above zero for pictures under ten pixels, as ShredCentres needs.
  // At Progress 50 a equals cw, so neighbours 2 * cw apart just touch at their upper corners;
  // later they overlap and close the gaps.
  const int32_t cw = W / 10 + 1, ch = H / 10 + 1;
  const int32_t a = gdi::MulDiv(cw, Progress, 50), b = gdi::MulDiv(ch, Progress, 50);
  // The limit lies ch below the picture because triangles also grow upwards. For H = 300, ch is 31
  // and a row at 341 is added; near the end its b is about 61, so it reaches back up into the
  // picture.
  const std::vector<Point> centres = ShredCentres(W, cw, ch, H + ch);
  if (centres.empty()) return;
  const Point c = centres.front();
  const Region shape = CreatePolygonRegion({c.x - a, c.y - b, c.x, c.y + b, c.x + a, c.y - b});
  RevealIn(Display, Image, W, H, GridOf(shape, centres));
}

// 153 "Circular shred"
void CircularShred(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t, int32_t,
                   uint8_t Progress) {
  // One cell size for both directions keeps the circles round. The radius goes up to 1.5 * n,
  // since the corner of a cell is about 1.42 * n from its centre and would stay uncovered with
  // less.
  const int32_t n = std::min(W, H) / 10 + 1;
  const int32_t r = gdi::MulDiv(3 * n, Progress, 200);
  const std::vector<Point> centres = ShredCentres(W, n, n, H);
  if (centres.empty()) return;
  const Point c = centres.front();
  const Region shape = gdi::CreateEllipticRgn(c.x - r, c.y - r, c.x + r, c.y + r);
  RevealIn(Display, Image, W, H, GridOf(shape, centres));
}

// 154 "Reveal V from left"
void RevealVFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t) {
  // The tip moves to 2 * X so that the far corners are reached: at X = W and Y = H the wedge is
  // still H high at the right edge.
  const int32_t hH = H / 2;
  RevealIn(Display, Image, W, H, CreatePolygonRegion({0, hH - Y, 2 * X, hH, 0, hH + Y}));
}

// 155 "Reveal V from right"
void RevealVFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t) {
  const int32_t hH = H / 2;
  RevealIn(Display, Image, W, H, CreatePolygonRegion({W, hH - Y, W - 2 * X, hH, W, hH + Y}));
}

// 156 "Reveal V from top"
void RevealVFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t) {
  const int32_t hW = W / 2;
  RevealIn(Display, Image, W, H, CreatePolygonRegion({hW - X, 0, hW, 2 * Y, hW + X, 0}));
}

// 157 "Reveal V from bottom"
void RevealVFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t) {
  const int32_t hW = W / 2;
  RevealIn(Display, Image, W, H, CreatePolygonRegion({hW - X, H, hW, H - 2 * Y, hW + X, H}));
}

// 158 "Bow Tie Horizontal"
void BowTieHorizontal(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t) {
  const int32_t hH = H / 2;
  // Once X passes W / 2 the two wedges overlap, so they are joined with OR; XOR would cut the
  // shared part out again.
  Region R = CreatePolygonRegion({0, hH - Y, X, hH, 0, hH + Y});
  Join(R, CreatePolygonRegion({W, hH - Y, W - X, hH, W, hH + Y}), RGN_OR);
  RevealIn(Display, Image, W, H, std::move(R));
}

// 159 "Bow Tie Vertical"
void BowTieVertical(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t) {
  const int32_t hW = W / 2;
  // These tips move by 2 * Y, so they meet at Y = H / 4, while the horizontal form brings its tips
  // together at X = W / 2.
  Region R = CreatePolygonRegion({hW - X, 0, hW, 2 * Y, hW + X, 0});
  Join(R, CreatePolygonRegion({hW - X, H, hW, H - 2 * Y, hW + X, H}), RGN_OR);
  RevealIn(Display, Image, W, H, std::move(R));
}

// 160 "Diagonal Cross In"
void DiagonalCrossIn(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t) {
  // left also collects the union, which is why the triangles are not const here.
  auto [left, right, top, bottom] = CrossTriangles(W, H, X / 2, Y / 2);
  Join(left, right, RGN_OR);
  Join(left, top, RGN_OR);
  Join(left, bottom, RGN_OR);
  RevealIn(Display, Image, W, H, std::move(left));
}

// 161 "Diagonal Cross Out"
void DiagonalCrossOut(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t) {
  const auto [left, right, top, bottom] = CrossTriangles(W, H, (W - X) / 2, (H - Y) / 2);
  // Starts from the whole picture and cuts the shrinking triangles out. XOR removes them only
  // while they lie inside the rectangle and apart from each other.
  Region R = gdi::CreateRectRgn(0, 0, W, H);
  Join(R, left, RGN_XOR);
  Join(R, right, RGN_XOR);
  Join(R, top, RGN_XOR);
  Join(R, bottom, RGN_XOR);
  RevealIn(Display, Image, W, H, std::move(R));
}

// 162 "Zigzag Horizontal"
void ZigzagHorizontal(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                      int32_t Y, uint8_t Progress) {
  RevealIn(Display, Image, W, H, CreatePolygonRegion(ZigzagHorizontalCoords(W, H, Y, Progress)));
}

// 163 "Zigzag Vertical"
void ZigzagVertical(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t, uint8_t Progress) {
  RevealIn(Display, Image, W, H, CreatePolygonRegion(ZigzagVerticalCoords(W, H, X, Progress)));
}

// 164 "Diamond shred"
void DiamondShred(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t, int32_t,
                  uint8_t Progress) {
  const int32_t n = std::min(W, H) / 10 + 1;
  // A diamond reaches r across and down added together, and the corner of a cell is n + n from the
  // centre, so r has to grow to 2 * n to close the grid.
  const int32_t r = gdi::MulDiv(n, Progress, 50);
  const std::vector<Point> centres = ShredCentres(W, n, n, H);
  if (centres.empty()) return;
  const Point c = centres.front();
  const Region shape =
      CreatePolygonRegion({c.x - r, c.y, c.x, c.y - r, c.x + r, c.y, c.x, c.y + r});
  RevealIn(Display, Image, W, H, GridOf(shape, centres));
}

// 165 "Reveal diamond out from centre"
void RevealDiamondOutFromCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t Y, uint8_t) {
  const int32_t hW = W / 2, hH = H / 2;
  RevealIn(Display, Image, W, H,
           CreatePolygonRegion({hW - X, hH, hW, hH - Y, hW + X, hH, hW, hH + Y}));
}

// 166 "Reveal diamond in to centre"
void RevealDiamondInToCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                             int32_t X, int32_t Y, uint8_t) {
  const int32_t hW = W / 2, hH = H / 2;
  Region R = gdi::CreateRectRgn(0, 0, W, H);
  // The diamond's half width is 2 * hW - X, so it starts out through the corners of the picture
  // and shrinks to its centre. For W = 400 and X = 100 it spans -100 to 500. XOR also keeps the
  // tips outside the rectangle, but they lie off the picture.
  Join(R, CreatePolygonRegion({X - hW, hH, hW, Y - hH, 3 * hW - X, hH, hW, 3 * hH - Y}), RGN_XOR);
  RevealIn(Display, Image, W, H, std::move(R));
}

// 167 "Diagonal Box Out"
void DiagonalBoxOut(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t) {
  const int32_t hW = W / 2, hH = H / 2, hx = X / 2, hy = Y / 2;
  // The outer diamond grows by hx and hy while the inner one shrinks by the same amount, and XOR
  // leaves the ring between them. For W = 400 and X = 100 the outer spans -50 to 450 and the inner
  // 50 to 350.
  Region R = CreatePolygonRegion({-hx, hH, hW, -hy, 2 * hW + hx, hH, hW, 2 * hH + hy});
  Join(R, CreatePolygonRegion({hx, hH, hW, hy, 2 * hW - hx, hH, hW, 2 * hH - hy}), RGN_XOR);
  RevealIn(Display, Image, W, H, std::move(R));
}

}  // namespace effects
