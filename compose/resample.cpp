#include "compose/resample.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace compose {
namespace {

// A bitmap seen by pixman. Rows are bottom-up in memory, so pixman sees the picture upside
// down: y is mirrored in every rectangle and transform handed to it.
struct PixImage {
  pixman_image_t* img = nullptr;
  explicit PixImage(const gdi::Bitmap& b) {
    img = pixman_image_create_bits(PIXMAN_a8r8g8b8, b.Width(), b.Height(),
                                   const_cast<uint32_t*>(b.Bits()), b.Width() * 4);
  }
  ~PixImage() {
    if (img) pixman_image_unref(img);
  }
  PixImage(const PixImage&) = delete;
  PixImage& operator=(const PixImage&) = delete;
};

struct Tap {
  int32_t i0, i1;
  uint32_t f;  // weight of i1 in 1/256
};

// The two source samples and weight for destination offsets 0..n-1, the source start at s0
// and k source pixels per destination pixel (centres aligned), edges held.
void Taps(double s0, double k, int32_t n, int32_t size, std::vector<Tap>& t) {
  t.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    const double s = std::clamp(s0 + (i + 0.5) * k - 0.5, 0.0, double(size - 1));
    int32_t i0 = int32_t(s);
    uint32_t f = uint32_t(std::lround((s - i0) * 256));
    if (f >= 256) ++i0, f = 0;
    i0 = std::min(i0, size - 1);
    t[size_t(i)] = {i0, std::min(i0 + 1, size - 1), f};
  }
}

// row := a * (256 - f) + b * f, per byte, over n pixels.
void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t f, uint32_t* row, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i wa = _mm_set1_epi16(int16_t(256 - f)), wb = _mm_set1_epi16(int16_t(f)),
                z = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  for (; i + 4 <= n; i += 4) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i lo =
        _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, z), wa),
                                                   _mm_mullo_epi16(_mm_unpacklo_epi8(pb, z), wb)),
                                     half),
                       8);
    const __m128i hi =
        _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, z), wa),
                                                   _mm_mullo_epi16(_mm_unpackhi_epi8(pb, z), wb)),
                                     half),
                       8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t p = a[i], q = b[i];
    const uint32_t rb = ((p & 0xFF00FF) * (256 - f) + (q & 0xFF00FF) * f + 0x800080) >> 8;
    const uint32_t ag =
        (((p >> 8) & 0xFF00FF) * (256 - f) + ((q >> 8) & 0xFF00FF) * f + 0x800080) >> 8;
    row[i] = (rb & 0xFF00FF) | ((ag & 0xFF00FF) << 8);
  }
}

// out[x] := row[t.i0] and row[t.i1] blended by t.f, for each tap.
void SampleRow(const uint32_t* row, const Tap* t, uint32_t* out, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i z = _mm_setzero_si128(), half = _mm_set1_epi32(128);
  auto one = [&](const Tap& tp) {
    // (p0 b, p1 b, p0 g, p1 g, ...) as 16-bit lanes, times (256 - f, f) pairwise.
    const __m128i p = _mm_unpacklo_epi8(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[tp.i0])), _mm_cvtsi32_si128(int(row[tp.i1]))),
        z);
    const __m128i w = _mm_set1_epi32(int((tp.f << 16) | (256 - tp.f)));
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(p, w), half), 8);
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i a = _mm_packs_epi32(one(t[i]), one(t[i + 1]));
    const __m128i b = _mm_packs_epi32(one(t[i + 2]), one(t[i + 3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t p = row[t[i].i0], q = row[t[i].i1], f = t[i].f;
    const uint32_t rb = ((p & 0xFF00FF) * (256 - f) + (q & 0xFF00FF) * f + 0x800080) >> 8;
    const uint32_t ag =
        (((p >> 8) & 0xFF00FF) * (256 - f) + ((q >> 8) & 0xFF00FF) * f + 0x800080) >> 8;
    out[i] = (rb & 0xFF00FF) | ((ag & 0xFF00FF) << 8);
  }
}

// Bilinear ScaleRect: each destination row blends two source rows over the span it needs,
// then samples that row at each destination column.
void Bilinear(const gdi::Bitmap& src, double fx, double fy, double fw, double fh, gdi::Bitmap& dst,
              const gdi::Rect& to, const gdi::Rect& clip) {
  const double kx = fw / to.Width(), ky = fh / to.Height();
  std::vector<Tap> tx, ty;
  Taps(fx + (clip.Left - to.Left) * kx, kx, clip.Width(), src.Width(), tx);
  Taps(fy + (clip.Top - to.Top) * ky, ky, clip.Height(), src.Height(), ty);
  const int32_t lo = tx.front().i0, hi = tx.back().i1 + 1;
  for (Tap& t : tx) t.i0 -= lo, t.i1 -= lo;
  // One source pixel per destination pixel (a pan): every column has the same weight, and
  // the row is one blend of itself with its neighbour.
  bool shift = true;
  for (size_t i = 0; i < tx.size() && shift; ++i)
    shift = tx[i].f == tx[0].f && tx[i].i0 == int32_t(i) &&
            (tx[i].i1 == int32_t(i) + 1 || tx[i].f == 0);
  std::vector<uint32_t> row(size_t(hi - lo));
  for (int32_t j = 0; j < clip.Height(); ++j) {
    const Tap& t = ty[size_t(j)];
    const uint32_t* a = src.Scanline(t.i0) + lo;
    const uint32_t* r = a;
    if (t.f != 0) {
      BlendRows(a, src.Scanline(t.i1) + lo, t.f, row.data(), hi - lo);
      r = row.data();
    }
    uint32_t* out = dst.Scanline(clip.Top + j) + clip.Left;
    if (shift) BlendRows(r, r + (tx[0].f ? 1 : 0), tx[0].f, out, clip.Width());
    else SampleRow(r, tx.data(), out, clip.Width());
  }
}

}  // namespace

void ScaleRect(const gdi::Bitmap& src, double fx, double fy, double fw, double fh, gdi::Bitmap& dst,
               const gdi::Rect& to, bool fast) {
  if (src.IsEmpty() || dst.IsEmpty() || to.IsEmpty() || fw <= 0 || fh <= 0) return;
  const gdi::Rect clip = gdi::Intersect(to, dst.BoundsRect());
  if (clip.IsEmpty()) return;
  const double kx0 = fw / to.Width(), ky0 = fh / to.Height();
  if (fast || (kx0 <= 1.0 && ky0 <= 1.0)) {
    Bilinear(src, fx, fy, fw, fh, dst, to, clip);
    return;
  }
  PixImage s(src), d(dst);
  if (!s.img || !d.img) return;
  const double kx = fw / to.Width(), ky = fh / to.Height();
  // pixman maps the destination pixel centre (X + 0.5, Y + 0.5) to the source point
  // (X + 0.5) * k + off. In its mirrored rows the part of src starts at H - fy - fh and the
  // rectangle to at dst's H - to.Bottom.
  const double offX = fx - to.Left * kx;
  const double offY = (src.Height() - fy - fh) - (dst.Height() - to.Bottom) * ky;
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  t.matrix[0][0] = pixman_double_to_fixed(kx);
  t.matrix[1][1] = pixman_double_to_fixed(ky);
  t.matrix[0][2] = pixman_double_to_fixed(offX);
  t.matrix[1][2] = pixman_double_to_fixed(offY);
  pixman_image_set_transform(s.img, &t);
  pixman_image_set_repeat(s.img, PIXMAN_REPEAT_PAD);
  pixman_fixed_t* params = nullptr;
  int n = 0;
  if (!fast && (kx > 1.0 || ky > 1.0)) {
    params = pixman_filter_create_separable_convolution(
        &n, pixman_double_to_fixed(std::max(kx, 1.0)), pixman_double_to_fixed(std::max(ky, 1.0)),
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 2, 2);
  }
  if (params) {
    pixman_image_set_filter(s.img, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    free(params);
  } else {
    pixman_image_set_filter(s.img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  const int32_t cTop = dst.Height() - clip.Bottom;
  pixman_image_composite32(PIXMAN_OP_SRC, s.img, nullptr, d.img, clip.Left, cTop, 0, 0, clip.Left,
                           cTop, clip.Width(), clip.Height());
}

}  // namespace compose
