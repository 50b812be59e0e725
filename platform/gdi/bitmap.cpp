#include "platform/gdi/bitmap.h"

#include <algorithm>

#include <pixman.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace gdi {
namespace {

std::atomic<uint32_t> g_handleCounter{0};

// A bijective mix of a counter, so handle values are unique and their low bits vary.
uint32_t MixHandle(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

std::atomic<uint32_t> g_uncountedCounter{0};

// The stretch's scratch for self copies: a ScratchScope's bitmap, else one per thread made
// on the thread's first general stretch (which takes a handle then).
thread_local Bitmap* tScratchOverride = nullptr;
thread_local bool tScratchMade = false;

uint32_t UncountedHandle() {
  return MixHandle(0x80000000u | (g_uncountedCounter.fetch_add(1, std::memory_order_relaxed) + 1));
}

thread_local uint32_t* tDeferredCount = nullptr;

uint32_t NewHandle() {
  if (tDeferredCount) {
    ++*tDeferredCount;
    return UncountedHandle();
  }
  for (;;) {
    uint32_t h = MixHandle(g_handleCounter.fetch_add(1, std::memory_order_relaxed) + 1);
    if (h != 0) return h;
  }
}

}  // namespace

uint32_t HandlesIssued() { return g_handleCounter.load(std::memory_order_relaxed); }

bool StretchScratchReady() { return tScratchMade; }

DeferredHandles::DeferredHandles() : saved_(tDeferredCount) { tDeferredCount = &count_; }
DeferredHandles::~DeferredHandles() { tDeferredCount = saved_; }

void ChargeHandles(uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) NewHandle();
}

ScratchScope::ScratchScope(Bitmap& scratch) : saved_(tScratchOverride) {
  tScratchOverride = &scratch;
}
ScratchScope::~ScratchScope() { tScratchOverride = saved_; }

namespace {

std::unique_ptr<uint32_t[]> Allocate(int32_t w, int32_t h) {
  if (w < 0 || h < 0) throw std::invalid_argument("bitmap size is negative");
  const uint64_t n = uint64_t(w) * uint64_t(h);
  if (n > (uint64_t(1) << 31)) throw std::length_error("bitmap is too large");
  if (n == 0) return nullptr;
  return std::unique_ptr<uint32_t[]>(new uint32_t[size_t(n)]);
}

inline void CopyRow(uint32_t* d, const uint32_t* s, size_t n) { std::memcpy(d, s, n * 4); }

void FillPixels(uint32_t* p, size_t n, uint32_t v) {
  if (v == 0) {
    std::memset(p, 0, n * 4);
    return;
  }
  for (size_t i = 0; i < n; ++i) p[i] = v;
}

Rect ToDevice(const Bitmap& dc, const Rect& r) {
  const Point v = dc.State().viewport;
  return r.Offset(v.x, v.y);
}

// Clip region of the context, or the whole bitmap when it has none.
Region ClipOrBounds(const Bitmap& dc) {
  if (dc.State().clip) return dc.State().clip->Clone();
  return Region::FromRect(dc.BoundsRect());
}

int Kind(const Region& r) {
  const size_t n = r.RectCount();
  return n == 0 ? NULLREGION : (n == 1 ? SIMPLEREGION : COMPLEXREGION);
}

// The source offset of each destination offset along one axis of a stretch: dst covers
// |d| pixels starting at d0 (mirrored when d < 0), the source |s| pixels starting at s0.
struct Axis {
  int32_t first = 0;  // first destination coordinate covered
  int32_t count = 0;  // destination pixels covered
  bool Init(int32_t d0, int32_t d, int32_t s0, int32_t s, int32_t srcLimit) {
    if (d == 0 || s == 0) return false;
    dn = d < 0 ? -int64_t(d) : d;
    sn = s < 0 ? -int64_t(s) : s;
    dneg = d < 0;
    sneg = s < 0;
    dorig = d0;
    sorig = s0;
    limit = srcLimit;
    first = dneg ? int32_t(int64_t(d0) - dn + 1) : d0;
    count = int32_t(dn);
    return true;
  }
  // Source coordinate for destination coordinate c (within [first, first + count)).
  int64_t Source(int64_t c) const {
    const int64_t i = dneg ? int64_t(dorig) - c : c - dorig;
    const int64_t j = ((2 * i + 1) * sn) / (2 * dn);
    return sneg ? int64_t(sorig) - j : int64_t(sorig) + j;
  }
  // Fills map[c - lo] for c in [lo, hi) and narrows [lo, hi) to where the source is valid.
  void Map(int32_t& lo, int32_t& hi, std::vector<int32_t>& map) const {
    map.assign(size_t(hi - lo), -1);
    int32_t nlo = hi, nhi = lo;
    for (int32_t c = lo; c < hi; ++c) {
      const int64_t s = Source(c);
      if (s >= 0 && s < limit) {
        map[size_t(c - lo)] = int32_t(s);
        nlo = std::min(nlo, c);
        nhi = std::max(nhi, c + 1);
      }
    }
    if (nhi <= nlo) {
      hi = lo;
      return;
    }
    map.erase(map.begin() + (nhi - lo), map.end());
    map.erase(map.begin(), map.begin() + (nlo - lo));
    lo = nlo;
    hi = nhi;
  }
  int64_t dn = 0, sn = 0;
  bool dneg = false, sneg = false;
  int32_t dorig = 0, sorig = 0, limit = 0;
};

// o[i] = s[m[i]]; the pointers do not alias, so the loop keeps its indices in registers.
void GatherRow(uint32_t* __restrict o, const uint32_t* __restrict s, const int32_t* __restrict m,
               size_t n) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint32_t a = s[m[i]], b = s[m[i + 1]], c = s[m[i + 2]], d = s[m[i + 3]];
    o[i] = a;
    o[i + 1] = b;
    o[i + 2] = c;
    o[i + 3] = d;
  }
  for (; i < n; ++i) o[i] = s[m[i]];
}

template <bool kPlain, class PixelOp>
void StretchImpl(Bitmap& dst, int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap& srcIn,
                 int32_t sx, int32_t sy, int32_t sw, int32_t sh, PixelOp op) {
  const Point v = dst.State().viewport;
  Axis ax, ay;
  if (!ax.Init(x + v.x, w, sx, sw, srcIn.Width()) || !ay.Init(y + v.y, h, sy, sh, srcIn.Height()))
    return;
  Rect d{ax.first, ay.first, ax.first + ax.count, ay.first + ay.count};
  d = Intersect(d, dst.BoundsRect());
  if (d.IsEmpty()) return;
  std::vector<int32_t> cols, rows;
  ax.Map(d.Left, d.Right, cols);
  ay.Map(d.Top, d.Bottom, rows);
  if (d.IsEmpty()) return;

  const int32_t left = d.Left, top = d.Top;
  // A source that is the destination itself is read as it stands before any write. Without a
  // clip, when every row reads a row at or above itself (at or below), writing the rows from
  // the bottom up (top down) overwrites no row still to be read.
  if (kPlain && &srcIn == &dst && !dst.State().clip) {
    bool readsBelow = true, readsAbove = true;
    for (size_t i = 0; i < rows.size(); ++i) {
      readsBelow &= rows[i] >= top + int32_t(i);
      readsAbove &= rows[i] <= top + int32_t(i);
    }
    if (readsBelow || readsAbove) {
      bool straight = true;  // columns copied unscaled
      bool readsLeft = true, readsRight = true;  // every column reads at or left (right) of itself
      for (size_t i = 0; i < cols.size(); ++i) {
        straight &= cols[i] == cols[0] + int32_t(i);
        readsLeft &= cols[i] <= left + int32_t(i);
        readsRight &= cols[i] >= left + int32_t(i);
      }
      const size_t n = cols.size();
      const int32_t* m = cols.data() - left;
      std::vector<uint32_t> rowBuf;
      auto row = [&](int32_t yy) {
        const int32_t sr = rows[size_t(yy - top)];
        uint32_t* o = dst.Scanline(yy);
        const uint32_t* s = dst.Scanline(sr);
        if (straight) {
          std::memmove(o + left, s + cols[0], n * 4);
          return;
        }
        if (sr == yy) {
          // Within its own row, right to left (left to right) writes no column still to be
          // read; otherwise the row is read from a copy.
          if (readsLeft) {
            for (int32_t xx = d.Right - 1; xx >= left; --xx) o[xx] = s[m[xx]];
            return;
          }
          if (readsRight) {
            for (int32_t xx = left; xx < d.Right; ++xx) o[xx] = s[m[xx]];
            return;
          }
          rowBuf.assign(s, s + dst.Width());
          s = rowBuf.data();
        }
        for (int32_t xx = left; xx < d.Right; ++xx) o[xx] = s[m[xx]];
      };
      if (readsAbove)
        for (int32_t yy = d.Bottom - 1; yy >= top; --yy) row(yy);
      else
        for (int32_t yy = top; yy < d.Bottom; ++yy) row(yy);
      return;
    }
  }
  // Otherwise from a copy, kept per thread so that its memory is not faulted in anew for
  // every frame.
  Bitmap* scratch = kPlain ? tScratchOverride : nullptr;
  if (!scratch) {
    thread_local Bitmap copy;
    if (kPlain) tScratchMade = true;
    scratch = &copy;
  }
  const Bitmap* src = &srcIn;
  if (&srcIn == &dst) {
    // Only the block the maps read is copied, at its own place in the scratch.
    if (scratch->Width() != srcIn.Width() || scratch->Height() != srcIn.Height())
      scratch->SetSize(srcIn.Width(), srcIn.Height());
    const auto [r0, r1] = std::minmax_element(rows.begin(), rows.end());
    const auto [c0, c1] = std::minmax_element(cols.begin(), cols.end());
    const size_t n = size_t(*c1 - *c0 + 1) * 4;
    for (int32_t sy = *r0; sy <= *r1; ++sy)
      std::memcpy(scratch->Scanline(sy) + *c0, srcIn.Scanline(sy) + *c0, n);
    src = scratch;
  }
  ForEachVisible(dst, d, [&](const Rect& r) {
    for (int32_t yy = r.Bottom - 1; yy >= r.Top; --yy) {
      uint32_t* o = dst.Scanline(yy);
      // A row that repeats the source row of the row below it (enlarging) is a copy of it.
      if (kPlain && yy + 1 < r.Bottom && rows[size_t(yy - top)] == rows[size_t(yy + 1 - top)]) {
        std::memcpy(o + r.Left, dst.Scanline(yy + 1) + r.Left, size_t(r.Width()) * 4);
        continue;
      }
      const uint32_t* s = src->Scanline(rows[size_t(yy - top)]);
      const int32_t* m = cols.data() - left;
      if constexpr (kPlain) GatherRow(o + r.Left, s, m + r.Left, size_t(r.Width()));
      else
        for (int32_t xx = r.Left; xx < r.Right; ++xx) o[xx] = op(o[xx], s[m[xx]]);
    }
  });
}

}  // namespace

Bitmap::Bitmap() : handle_(NewHandle()), lock_(std::make_unique<std::mutex>()) {}
// From the upper half of the counter's range, which the counted handles do not reach.
Bitmap::Bitmap(Uncounted) : handle_(UncountedHandle()), lock_(std::make_unique<std::mutex>()) {}
Bitmap::Bitmap(int32_t w, int32_t h) : Bitmap() { SetSize(w, h); }
Bitmap::~Bitmap() = default;
Bitmap::Bitmap(Bitmap&&) noexcept = default;
Bitmap& Bitmap::operator=(Bitmap&&) noexcept = default;

Bitmap::DCState Bitmap::DCState::Copy() const {
  DCState s;
  if (clip) s.clip = clip->Clone();
  s.viewport = viewport;
  s.stretchMode = stretchMode;
  return s;
}

void Bitmap::SetSize(int32_t w, int32_t h, Color fill) {
  if (w != w_ || h != h_) {
    px_ = Allocate(w, h);
    w_ = w;
    h_ = h;
  }
  Fill(fill);
}

void Bitmap::Assign(const Bitmap& src) {
  if (&src == this) return;
  if (src.w_ != w_ || src.h_ != h_) {
    px_ = Allocate(src.w_, src.h_);
    w_ = src.w_;
    h_ = src.h_;
  }
  if (ByteSize()) std::memcpy(px_.get(), src.px_.get(), ByteSize());
}

Bitmap Bitmap::Clone() const {
  Bitmap b;
  b.Assign(*this);
  return b;
}

void Bitmap::Fill(Color c) {
  if (px_) FillPixels(px_.get(), size_t(w_) * size_t(h_), c & 0xFFFFFFu);
}

namespace detail {
void VisibleRects(const Bitmap& dc, const Rect& r, std::vector<Rect>& out) {
  out.clear();
  pixman_region32_t t;
  pixman_region32_init(&t);
  pixman_region32_intersect_rect(&t, dc.State().clip->raw(), r.Left, r.Top, uint32_t(r.Width()),
                                 uint32_t(r.Height()));
  int n = 0;
  const pixman_box32_t* b = pixman_region32_rectangles(&t, &n);
  out.reserve(size_t(n));
  for (int i = 0; i < n; ++i) out.push_back({b[i].x1, b[i].y1, b[i].x2, b[i].y2});
  pixman_region32_fini(&t);
}
}  // namespace detail

void BitBlt(Bitmap& dst, int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap& src, int32_t sx,
            int32_t sy) {
  if (w <= 0 || h <= 0) return;
  const Point v = dst.State().viewport;
  x += v.x;
  y += v.y;
  // Destination pixels whose source lies inside the source bitmap.
  Rect d = Intersect(Bounds(x, y, w, h), src.BoundsRect().Offset(x - sx, y - sy));
  d = Intersect(d, dst.BoundsRect());
  if (d.IsEmpty()) return;
  const int32_t dx = sx - x, dy = sy - y;  // source = destination + (dx, dy)
  if (&src == &dst) {
    if (dx == 0 && dy == 0) return;
    if (!dst.State().clip) {
      // Rows in an order that reads every source row before it is overwritten; memmove
      // within a row, or over whole contiguous rows.
      const size_t n = size_t(d.Width());
      if (dx == 0 && n == size_t(dst.Width())) {
        std::memmove(dst.Scanline(d.Bottom - 1), dst.Scanline(d.Bottom - 1 + dy),
                     n * 4 * size_t(d.Height()));
      } else if (dy == 0) {
        // Through a row buffer: an overlapping memmove within a row is slower than two copies.
        std::vector<uint32_t> row(n);
        for (int32_t yy = d.Top; yy < d.Bottom; ++yy) {
          uint32_t* p = dst.Scanline(yy);
          std::memcpy(row.data(), p + d.Left + dx, n * 4);
          std::memcpy(p + d.Left, row.data(), n * 4);
        }
      } else if (dy > 0) {
        for (int32_t yy = d.Top; yy < d.Bottom; ++yy)
          std::memmove(dst.Scanline(yy) + d.Left, dst.Scanline(yy + dy) + d.Left + dx, n * 4);
      } else {
        for (int32_t yy = d.Bottom - 1; yy >= d.Top; --yy)
          std::memmove(dst.Scanline(yy) + d.Left, dst.Scanline(yy + dy) + d.Left + dx, n * 4);
      }
      return;
    }
    // Read the whole source block first.
    const Rect s = d.Offset(dx, dy);
    Bitmap tmp(s.Width(), s.Height());
    for (int32_t yy = 0; yy < s.Height(); ++yy)
      std::memcpy(tmp.Scanline(yy), src.Scanline(s.Top + yy) + s.Left, size_t(s.Width()) * 4);
    ForEachVisible(dst, d, [&](const Rect& r) {
      for (int32_t yy = r.Top; yy < r.Bottom; ++yy)
        std::memcpy(dst.Scanline(yy) + r.Left, tmp.Scanline(yy - d.Top) + (r.Left - d.Left),
                    size_t(r.Width()) * 4);
    });
    return;
  }
  if (dst.State().clip) {
    // Band by band, each row across all of the band's rectangles: a clip made of many narrow
    // columns (bars, shreds) then walks memory row after row instead of once per column.
    std::vector<Rect> rects;
    detail::VisibleRects(dst, d, rects);
    for (size_t end = rects.size(); end > 0;) {
      size_t begin = end - 1;
      while (begin > 0 && rects[begin - 1].Top == rects[end - 1].Top) --begin;
      const Rect& band = rects[begin];
      if (end - begin == 1 && band.Left == 0 && band.Width() == dst.Width() && dx == 0 &&
          src.Width() == dst.Width()) {
        // Whole rows on both sides are contiguous in memory (rows bottom-up).
        std::memcpy(dst.Scanline(band.Bottom - 1), src.Scanline(band.Bottom - 1 + dy),
                    size_t(band.Width()) * 4 * size_t(band.Height()));
      } else {
        for (int32_t yy = band.Bottom - 1; yy >= band.Top; --yy) {
          uint32_t* drow = dst.Scanline(yy);
          const uint32_t* srow = src.Scanline(yy + dy) + dx;
          for (size_t k = begin; k < end; ++k)
            CopyRow(drow + rects[k].Left, srow + rects[k].Left, size_t(rects[k].Width()));
        }
      }
      end = begin;
    }
    return;
  }
  ForEachVisible(dst, d, [&](const Rect& r) {
    const size_t bytes = size_t(r.Width()) * 4;
    if (r.Left == 0 && r.Width() == dst.Width() && dx == 0 && src.Width() == dst.Width()) {
      // Whole rows on both sides are contiguous in memory (rows bottom-up).
      std::memcpy(dst.Scanline(r.Bottom - 1), src.Scanline(r.Bottom - 1 + dy),
                  bytes * size_t(r.Height()));
      return;
    }
    for (int32_t yy = r.Bottom - 1; yy >= r.Top; --yy)
      CopyRow(dst.Scanline(yy) + r.Left, src.Scanline(yy + dy) + r.Left + dx, size_t(r.Width()));
  });
}

void StretchBlt(Bitmap& dst, int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap& src,
                int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  if (w == sw && h == sh && w > 0 && h > 0) {
    BitBlt(dst, x, y, w, h, src, sx, sy);
    return;
  }
  StretchImpl<true>(dst, x, y, w, h, src, sx, sy, sw, sh, [](uint32_t, uint32_t s) { return s; });
}

void AlphaBlend(Bitmap& dst, int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap& src,
                int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  StretchImpl<false>(dst, x, y, w, h, src, sx, sy, sw, sh, [](uint32_t d, uint32_t s) -> uint32_t {
    const uint32_t a = s >> 24;
    if (a == 255) return (s & 0xFFFFFFu) | (d & 0xFF000000u);
    if (a == 0) return d;
    uint32_t out = d & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
      const uint32_t sc = (s >> sh) & 0xFF, dc = (d >> sh) & 0xFF;
      const uint32_t c = (sc * a + dc * (255 - a) + 127) / 255;
      out |= c << sh;
    }
    return out;
  });
}

int SetStretchBltMode(Bitmap& dc, int mode) {
  const int old = dc.State().stretchMode;
  if (mode >= BLACKONWHITE && mode <= HALFTONE) dc.State().stretchMode = mode;
  else return 0;
  return old;
}
int GetStretchBltMode(const Bitmap& dc) { return dc.State().stretchMode; }

void FillRect(Bitmap& dc, const Rect& r, Color c) {
  if (r.IsEmpty()) return;
  const uint32_t v = c & 0xFFFFFFu;
  ForEachVisible(dc, ToDevice(dc, r), [&](const Rect& q) {
    for (int32_t yy = q.Top; yy < q.Bottom; ++yy) {
      uint32_t* p = dc.Scanline(yy);
      for (int32_t xx = q.Left; xx < q.Right; ++xx) p[xx] = v;
    }
  });
}

void FrameRect(Bitmap& dc, const Rect& r, int32_t pw, Color c) {
  if (r.IsEmpty() || pw <= 0) return;
  if (2 * int64_t(pw) >= r.Width() || 2 * int64_t(pw) >= r.Height()) {
    FillRect(dc, r, c);
    return;
  }
  FillRect(dc, {r.Left, r.Top, r.Right, r.Top + pw}, c);
  FillRect(dc, {r.Left, r.Bottom - pw, r.Right, r.Bottom}, c);
  FillRect(dc, {r.Left, r.Top + pw, r.Left + pw, r.Bottom - pw}, c);
  FillRect(dc, {r.Right - pw, r.Top + pw, r.Right, r.Bottom - pw}, c);
}

int SelectClipRgn(Bitmap& dc, const Region* rgn) {
  if (!rgn || !*rgn) {
    dc.State().clip.reset();
    return SIMPLEREGION;
  }
  dc.State().clip = rgn->Clone();
  return Kind(*dc.State().clip);
}

int ExcludeClipRect(Bitmap& dc, int32_t l, int32_t t, int32_t r, int32_t b) {
  Region cur = ClipOrBounds(dc);
  Region ex = CreateRectRgnIndirect(ToDevice(dc, {l, t, r, b}));
  CombineRgn(cur, cur, ex, RGN_DIFF);
  dc.State().clip = std::move(cur);
  return Kind(*dc.State().clip);
}

int IntersectClipRect(Bitmap& dc, int32_t l, int32_t t, int32_t r, int32_t b) {
  Region cur = ClipOrBounds(dc);
  Region in = CreateRectRgnIndirect(ToDevice(dc, {l, t, r, b}));
  CombineRgn(cur, cur, in, RGN_AND);
  dc.State().clip = std::move(cur);
  return Kind(*dc.State().clip);
}

bool HasClip(const Bitmap& dc) { return dc.State().clip.has_value(); }

int GetClipBox(const Bitmap& dc, Rect* out) {
  Rect box = dc.BoundsRect();
  int kind = box.IsEmpty() ? NULLREGION : SIMPLEREGION;
  if (dc.State().clip) {
    Region t = dc.State().clip->Clone();
    Region b = Region::FromRect(dc.BoundsRect());
    kind = CombineRgn(t, t, b, RGN_AND);
    box = t.Box();
  }
  const Point v = dc.State().viewport;
  if (out) *out = box.IsEmpty() ? Rect{} : box.Offset(-v.x, -v.y);
  return kind;
}

bool RectVisible(const Bitmap& dc, const Rect& r) {
  bool any = false;
  ForEachVisible(dc, ToDevice(dc, r), [&](const Rect&) { any = true; });
  return any;
}

int SaveDC(Bitmap& dc) {
  dc.SavedStates().push_back(dc.State().Copy());
  return int(dc.SavedStates().size());
}

bool RestoreDC(Bitmap& dc, int saved) {
  auto& st = dc.SavedStates();
  const int depth = int(st.size());
  const int target = saved < 0 ? depth + saved + 1 : saved;
  if (target < 1 || target > depth) return false;
  dc.State() = std::move(st[size_t(target - 1)]);
  st.resize(size_t(target - 1));
  return true;
}

void SetViewportOrgEx(Bitmap& dc, int32_t x, int32_t y, Point* old) {
  if (old) *old = dc.State().viewport;
  dc.State().viewport = {x, y};
}
Point GetViewportOrg(const Bitmap& dc) { return dc.State().viewport; }

}  // namespace gdi
