/*
 * Builds and combines pixel regions on top of pixman. Curved shapes and polygons are scanned one
 * pixel row at a time at the row's centre; the spans found go to a SpanBuilder, which turns runs
 * of equal rows into boxes for pixman. Rectangle lists skip the scan and go to pixman directly. A
 * Region owns its pixman region; a null pointer means no region, which CombineRgn reports as an
 * error, unlike an empty one.
 */
#include "platform/gdi/region.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace gdi {
namespace {

pixman_region32_t* NewRaw() {
  auto* r = new pixman_region32_t;
  pixman_region32_init(r);
  return r;
}

// Collects the spans of a shape row by row and merges rows whose spans are equal, so a
// shape costs one rectangle per change of its outline rather than one per row.
class SpanBuilder {
 public:
  // Rows must come in increasing y, with spans sorted and disjoint. A row that directly follows
  // the current band with equal spans extends it: rows 3, 4 and 5 with the span 2 to 8 become the
  // one box (2, 3, 8, 6). A different row, even an empty one, closes the band.
  void Row(int32_t y, const std::vector<std::pair<int32_t, int32_t>>& spans) {
    if (!cur_.empty() && y == curBottom_ && spans == cur_) {
      ++curBottom_;
      return;
    }
    Flush();
    cur_ = spans;
    curTop_ = y;
    curBottom_ = y + 1;
  }
  Region Build() {
    Flush();
    Region out = Region::Empty();
    // An empty region holds no heap data in pixman, so initialising it a second time leaks
    // nothing.
    if (!boxes_.empty() &&
        !pixman_region32_init_rects(out.raw(), boxes_.data(), int(boxes_.size())))
      throw std::bad_alloc();
    return out;
  }

 private:
  void Flush() {
    for (auto [a, b] : cur_)
      if (b > a) boxes_.push_back({a, curTop_, b, curBottom_});
    cur_.clear();
  }
  std::vector<std::pair<int32_t, int32_t>> cur_;
  int32_t curTop_ = 0, curBottom_ = 0;
  std::vector<pixman_box32_t> boxes_;
};

// Rows are rasterised only within this range; shapes never need more.
constexpr int64_t kLimit = 1 << 24;

int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
  int64_t q = n / d;
  // C++ division truncates toward zero, so an inexact negative quotient is one too high: -7 / 2
  // gives -3 and becomes -4.
  if ((n % d) != 0 && n < 0) --q;
  return q;
}
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

void Normalise(int32_t& a, int32_t& b) {
  if (a > b) std::swap(a, b);
}

// Pixel range [first, last) whose centres satisfy a <= x + 0.5 < b.
std::pair<int32_t, int32_t> PixelSpan(long double a, long double b) {
  // A centre exactly on a is in and one exactly on b is out: for 2.3 to 5.5 this gives ceil(1.8) =
  // 2 and ceil(5.0) = 5, so pixels 2 to 4.
  long double fa = std::ceil(a - 0.5L), fb = std::ceil(b - 0.5L);
  // Clamping comes before the cast, since converting an out-of-range floating value to int32_t is
  // undefined.
  fa = std::clamp<long double>(fa, -kLimit, kLimit);
  fb = std::clamp<long double>(fb, -kLimit, kLimit);
  return {int32_t(fa), int32_t(fb)};
}

}  // namespace

Region::Region() = default;
Region::~Region() {
  if (r_) {
    pixman_region32_fini(r_);
    delete r_;
  }
}
Region::Region(Region&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
Region& Region::operator=(Region&& o) noexcept {
  if (this != &o) {
    this->~Region();
    r_ = o.r_;
    o.r_ = nullptr;
  }
  return *this;
}

Region Region::Empty() {
  Region r;
  r.r_ = NewRaw();
  return r;
}

Region Region::FromRect(const Rect& rc) {
  Region r = Empty();
  // Tested first because the negative width of an inverted rectangle would turn into a huge
  // unsigned one.
  if (!rc.IsEmpty())
    pixman_region32_init_rect(r.r_, rc.Left, rc.Top, uint32_t(rc.Width()), uint32_t(rc.Height()));
  return r;
}

Region Region::Clone() const {
  Region r;
  if (r_) {
    r.r_ = NewRaw();
    pixman_region32_copy(r.r_, r_);
  }
  return r;
}

bool Region::IsEmpty() const { return !r_ || !pixman_region32_not_empty(r_); }
bool Region::Contains(int32_t x, int32_t y) const {
  return r_ && pixman_region32_contains_point(r_, x, y, nullptr);
}
Rect Region::Box() const {
  if (IsEmpty()) return {};
  const pixman_box32_t* e = pixman_region32_extents(r_);
  return {e->x1, e->y1, e->x2, e->y2};
}
std::vector<Rect> Region::Rects() const {
  std::vector<Rect> out;
  if (!r_) return out;
  int n = 0;
  const pixman_box32_t* b = pixman_region32_rectangles(r_, &n);
  out.reserve(size_t(n));
  for (int i = 0; i < n; ++i) out.push_back({b[i].x1, b[i].y1, b[i].x2, b[i].y2});
  return out;
}
size_t Region::RectCount() const { return r_ ? size_t(pixman_region32_n_rects(r_)) : 0; }
void Region::Offset(int32_t dx, int32_t dy) {
  if (r_) pixman_region32_translate(r_, dx, dy);
}
bool Region::operator==(const Region& o) const {
  if (!r_ || !o.r_) return r_ == o.r_;
  return pixman_region32_equal(r_, o.r_);
}

Region CreateRectRgn(int32_t l, int32_t t, int32_t r, int32_t b) {
  Normalise(l, r);
  Normalise(t, b);
  return Region::FromRect({l, t, r, b});
}
Region CreateRectRgnIndirect(const Rect& r) {
  return CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
}

Region CreateRoundRectRgn(int32_t l, int32_t t, int32_t r, int32_t b, int32_t ew, int32_t eh) {
  Normalise(l, r);
  Normalise(t, b);
  const int64_t w = int64_t(r) - l, h = int64_t(b) - t;
  ew = int32_t(std::min<int64_t>(std::abs(int64_t(ew)), w));
  eh = int32_t(std::min<int64_t>(std::abs(int64_t(eh)), h));
  if (w <= 0 || h <= 0) return Region::Empty();
  if (ew <= 0 || eh <= 0) return Region::FromRect({l, t, r, b});
  const long double rx = ew / 2.0L, ry = eh / 2.0L;
  const long double top = t + ry, bottom = b - ry;  // centres of the corner ellipses
  const long double left = l + rx, right = r - rx;
  SpanBuilder sb;
  std::vector<std::pair<int32_t, int32_t>> spans(1);
  const int64_t y0 = std::max<int64_t>(t, -kLimit), y1 = std::min<int64_t>(b, kLimit);
  for (int64_t y = y0; y < y1; ++y) {
    const long double ys = y + 0.5L;
    long double a = l, z = r;
    // Rows between the corner centres keep cy equal to ys and so the full width. For the rectangle
    // (0, 0, 10, 10) with ew = eh = 4, row 0 has ys 0.5 and cy 2, so u is -0.75, dx about 1.32 and
    // the span 0.68 to 9.32, which holds pixels 1 to 8.
    long double cy = ys < top ? top : (ys > bottom ? bottom : ys);
    if (cy != ys) {
      long double u = (ys - cy) / ry;
      long double q = 1.0L - u * u;
      if (q <= 0) {
        sb.Row(int32_t(y), {});
        continue;
      }
      long double dx = rx * std::sqrt(q);
      a = left - dx;
      z = right + dx;
    }
    spans[0] = PixelSpan(a, z);
    if (spans[0].second <= spans[0].first) sb.Row(int32_t(y), {});
    else sb.Row(int32_t(y), spans);
  }
  return sb.Build();
}

Region CreateEllipticRgn(int32_t l, int32_t t, int32_t r, int32_t b) {
  Normalise(l, r);
  Normalise(t, b);
  // With the corner ellipse as large as the rectangle, the four quarters share one centre and form
  // the whole ellipse.
  return CreateRoundRectRgn(l, t, r, b, r - l, b - t);
}

// Sweeps the rows from top to bottom, keeping the edges that cross the current row centre in
// active. Their crossings, sorted from left to right, bound the gaps that the fill rule accepts or
// drops.
Region CreatePolygonRgn(std::span<const Point> pts, int fillMode) {
  struct Edge {
    int64_t x0, y0, dx, dy;  // y0 < y0 + dy
    int dir;
  };
  std::vector<Edge> edges;
  if (pts.size() < 3) return Region::Empty();
  int64_t ymin = INT64_MAX, ymax = INT64_MIN;
  for (size_t i = 0; i < pts.size(); ++i) {
    Point a = pts[i], b = pts[(i + 1) % pts.size()];
    // A horizontal edge cannot cross a row centre, as vertices lie on whole y values; skipping it
    // also keeps dy above zero for the division.
    if (a.y == b.y) continue;
    int dir = 1;
    if (a.y > b.y) {
      std::swap(a, b);
      dir = -1;
    }
    edges.push_back({a.x, a.y, int64_t(b.x) - a.x, int64_t(b.y) - a.y, dir});
    ymin = std::min<int64_t>(ymin, a.y);
    ymax = std::max<int64_t>(ymax, b.y);
  }
  if (edges.empty()) return Region::Empty();
  ymin = std::max(ymin, -kLimit);
  ymax = std::min(ymax, kLimit);
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  SpanBuilder sb;
  std::vector<std::pair<int64_t, int>> xs;  // first pixel at or right of the crossing, dir
  std::vector<std::pair<int32_t, int32_t>> spans;
  std::vector<const Edge*> active;
  size_t next = 0;
  for (int64_t y = ymin; y < ymax; ++y) {
    while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
    std::erase_if(active, [y](const Edge* e) { return e->y0 + e->dy <= y; });
    xs.clear();
    for (const Edge* e : active) {
      // Crossing at row centre y + 0.5: x = x0 + (y + 0.5 - y0) * dx / dy. The first pixel
      // whose centre is at or right of it is ceil(x - 0.5).
      const int64_t n = (2 * e->x0 - 1) * e->dy + (2 * (y - e->y0) + 1) * e->dx;
      // For the edge (0, 0) to (3, 2), row 0 gives n = 1 and CeilDiv(1, 4) = 1: the crossing is at
      // 0.75, just past the centre of pixel 0.
      xs.push_back({CeilDiv(n, 2 * e->dy), e->dir});
    }
    std::sort(xs.begin(), xs.end());
    spans.clear();
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // Two nested outlines in the same direction give the counts 1, 2, 1 under WINDING, all
      // filled; under ALTERNATE the middle count is even and leaves a hole.
      wind += fillMode == ALTERNATE ? 1 : xs[i].second;
      const bool in = fillMode == ALTERNATE ? (wind & 1) != 0 : wind != 0;
      if (in && xs[i + 1].first > xs[i].first) {
        int32_t a = int32_t(std::clamp<int64_t>(xs[i].first, -kLimit, kLimit));
        int32_t b = int32_t(std::clamp<int64_t>(xs[i + 1].first, -kLimit, kLimit));
        // Touching spans are joined so that rows with equal pixels compare equal in
        // SpanBuilder::Row.
        if (!spans.empty() && spans.back().second == a) spans.back().second = b;
        else spans.push_back({a, b});
      }
    }
    sb.Row(int32_t(y), spans);
  }
  return sb.Build();
}

Region RegionFromRects(std::span<const Rect> rects) {
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(rects.size());
  for (const Rect& r : rects)
    if (!r.IsEmpty()) boxes.push_back({r.Left, r.Top, r.Right, r.Bottom});
  Region out = Region::Empty();
  if (!boxes.empty() && !pixman_region32_init_rects(out.raw(), boxes.data(), int(boxes.size())))
    throw std::bad_alloc();
  return out;
}

Region ExtCreateRegion(const void* /*xform*/, uint32_t size, const void* data) {
  if (!data || size < 32) return {};
  uint32_t hdr[4];
  std::memcpy(hdr, data, sizeof hdr);
  const uint32_t count = hdr[2];
  // The 64-bit sum cannot wrap for a large count, and it is checked before count sizes the vector;
  // three rectangles need 80 bytes.
  if (hdr[0] != 32 || hdr[1] != 1 || uint64_t(count) * 16 + 32 > size) return {};
  std::vector<Rect> rects(count);
  if (count) std::memcpy(rects.data(), static_cast<const uint8_t*>(data) + 32, size_t(count) * 16);
  return RegionFromRects(rects);
}

int CombineRgn(Region& dst, const Region& a, const Region* b, int mode) {
  if (!a || (mode != RGN_COPY && (!b || !*b))) return ERROR_REGION;
  // The result is built apart from dst, so dst may be an operand, and an unknown mode leaves it
  // unchanged.
  Region out = Region::Empty();
  pixman_region32_t* o = out.raw();
  switch (mode) {
    case RGN_AND: pixman_region32_intersect(o, a.raw(), b->raw()); break;
    case RGN_OR: pixman_region32_union(o, a.raw(), b->raw()); break;
    case RGN_DIFF: pixman_region32_subtract(o, a.raw(), b->raw()); break;
    case RGN_COPY: pixman_region32_copy(o, a.raw()); break;
    case RGN_XOR: {
      pixman_region32_t t;
      pixman_region32_init(&t);
      pixman_region32_subtract(o, a.raw(), b->raw());
      pixman_region32_subtract(&t, b->raw(), a.raw());
      pixman_region32_union(o, o, &t);
      pixman_region32_fini(&t);
      break;
    }
    default: return ERROR_REGION;
  }
  dst = std::move(out);
  const size_t n = dst.RectCount();
  return n == 0 ? NULLREGION : (n == 1 ? SIMPLEREGION : COMPLEXREGION);
}

int GetRgnBox(const Region& r, Rect* box) {
  if (!r) return ERROR_REGION;
  if (box) *box = r.Box();
  const size_t n = r.RectCount();
  return n == 0 ? NULLREGION : (n == 1 ? SIMPLEREGION : COMPLEXREGION);
}

bool PtInRegion(const Region& r, int32_t x, int32_t y) { return r.Contains(x, y); }

}  // namespace gdi
