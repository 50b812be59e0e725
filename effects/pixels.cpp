// Pixel effects: fades, per-pixel and per-line random copies, channel mixing and pixelation,
// on the raw rows of the bitmaps.
#include "effects/pixels.h"
#include "effects/pixels_p.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/gdi/random.h"

namespace effects {

using gdi::MulDiv;

namespace {

// The blend step for n pixels, one factor per byte of the pixel (0..256; 0 keeps the byte,
// 256 takes Image's). Written so the compiler can vectorise it: bytes are widened to 16 bits
// and (s - d) * A asr 8 is taken as the high half of ((s - d) * 128) * (2 * A), which is exact
// for |s - d| <= 255 and A <= 256.
void BlendPixels(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n,
                 const int16_t (&factor)[4]) {
  const int16_t f0 = int16_t(2 * factor[0]), f1 = int16_t(2 * factor[1]),
                f2 = int16_t(2 * factor[2]), f3 = int16_t(2 * factor[3]);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* p = d + 4 * i;
    const uint8_t* q = s + 4 * i;
    p[0] = uint8_t(p[0] + ((int16_t((q[0] - p[0]) * 128) * f0) >> 16));
    p[1] = uint8_t(p[1] + ((int16_t((q[1] - p[1]) * 128) * f1) >> 16));
    p[2] = uint8_t(p[2] + ((int16_t((q[2] - p[2]) * 128) * f2) >> 16));
    p[3] = uint8_t(p[3] + ((int16_t((q[3] - p[3]) * 128) * f3) >> 16));
  }
}

uint8_t* Bytes(TBitmap& b) { return reinterpret_cast<uint8_t*>(b.Bits()); }
const uint8_t* Bytes(const TBitmap& b) { return reinterpret_cast<const uint8_t*>(b.Bits()); }

// Whole-frame blend of Display toward Image with one factor per colour channel.
void BlendFrame(TBitmap& Display, const TBitmap& Image, int16_t blue, int16_t green, int16_t red) {
  if (Display.IsEmpty()) return;
  const int16_t factor[4] = {blue, green, red, 0};
  BlendPixels(Bytes(Display), Bytes(Image), size_t(Display.Width()) * size_t(Display.Height()),
              factor);
}

// The draws of a generator seeded with seed, kLanes at a time: lane j holds the state of draw
// j of the current block, and Next() moves every lane kLanes draws on (the same LCG, jumped).
// Random(100) < Progress is read as state < ceil(Progress * 2^32 / 100), the same test.
struct DrawLanes {
  static constexpr int kLanes = 8;
  DrawLanes(uint32_t seed, uint8_t Progress)
      : all(Progress >= 100),
        threshold(uint32_t(((uint64_t(std::min<int>(Progress, 99)) << 32) + 99) / 100)) {
    uint32_t st = seed;
    for (int j = 0; j < kLanes; ++j) lane[j] = st = gdi::RandStep(st);
    for (int j = 0; j < kLanes; ++j) {  // multiplier and increment of kLanes steps
      jumpMul *= gdi::kRandMultiplier;
      jumpAdd = jumpAdd * gdi::kRandMultiplier + 1u;
    }
  }
  // All ones when draw j of the block is below Progress, else 0.
  uint32_t Mask(int j) const { return all || lane[j] < threshold ? ~0u : 0u; }
  void Next() {
    for (int j = 0; j < kLanes; ++j) lane[j] = lane[j] * jumpMul + jumpAdd;
  }
  uint32_t lane[kLanes];
  uint32_t jumpMul = 1, jumpAdd = 0;
  bool all;
  uint32_t threshold;
};

// Dissolve's copy of whole blocks of kLanes pixels, stepping the lanes; the lanes are left at
// the block after the last. Written so that the compiler keeps the eight lanes in one vector.
inline void DissolveBlocksImpl(uint32_t* __restrict d, const uint32_t* __restrict s, size_t blocks,
                               DrawLanes& draw) {
  constexpr int L = DrawLanes::kLanes;
  uint32_t lane[L];
  for (int j = 0; j < L; ++j) lane[j] = draw.lane[j];
  const uint32_t mul = draw.jumpMul, add = draw.jumpAdd, threshold = draw.threshold;
  const uint32_t all = draw.all ? ~0u : 0u;
  for (size_t b = 0; b < blocks; ++b, d += L, s += L) {
    for (int j = 0; j < L; ++j) {
      const uint32_t take = all | (0u - uint32_t(lane[j] < threshold));
      d[j] = (s[j] & take) | (d[j] & ~take);
      lane[j] = lane[j] * mul + add;
    }
  }
  for (int j = 0; j < L; ++j) draw.lane[j] = lane[j];
}
void DissolveBlocks(uint32_t* d, const uint32_t* s, size_t blocks, DrawLanes& draw) {
  DissolveBlocksImpl(d, s, blocks, draw);
}
#if defined(__x86_64__) && defined(__GNUC__)
// The same with the eight lanes in one AVX2 register: lane < threshold as a signed compare of
// both with the sign bit flipped, then a byte blend.
__attribute__((target("avx2"))) void DissolveBlocksAvx2(uint32_t* d, const uint32_t* s,
                                                        size_t blocks, DrawLanes& draw) {
  static_assert(DrawLanes::kLanes == 8);
  const __m256i sign = _mm256_set1_epi32(int32_t(0x80000000u));
  const __m256i mul = _mm256_set1_epi32(int32_t(draw.jumpMul)),
                add = _mm256_set1_epi32(int32_t(draw.jumpAdd));
  const __m256i thr = _mm256_set1_epi32(int32_t(draw.threshold ^ 0x80000000u));
  const __m256i all = _mm256_set1_epi32(draw.all ? -1 : 0);
  __m256i lane = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(draw.lane));
  for (size_t b = 0; b < blocks; ++b, d += 8, s += 8) {
    const __m256i take =
        _mm256_or_si256(all, _mm256_cmpgt_epi32(thr, _mm256_xor_si256(lane, sign)));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_blendv_epi8(dv, sv, take));
    lane = _mm256_add_epi32(_mm256_mullo_epi32(lane, mul), add);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(draw.lane), lane);
}
#endif

// One draw per element from a generator seeded with Image's handle: chosen[k] is all ones when
// Random(100) < Progress, else 0. Drawing is kept apart from copying so the copy loop stays
// simple.
void DrawChoices(const TBitmap& Image, size_t count, uint8_t Progress,
                 std::vector<uint32_t>& chosen) {
  gdi::TRandom rng(Image.Handle());
  chosen.resize(count);
  for (size_t k = 0; k < count; ++k) chosen[k] = rng.Random(100) < Progress ? ~0u : 0u;
}

}  // namespace

void BlendRect(TBitmap& Dst, const TBitmap& Src, int32_t Percent, int32_t Left, int32_t Top,
               int32_t Width, int32_t Height) {
  const gdi::Rect r = gdi::Intersect(
      gdi::Intersect(gdi::Bounds(Left, Top, Width, Height), Dst.BoundsRect()), Src.BoundsRect());
  if (r.IsEmpty()) return;
  const int16_t A = int16_t(MulDiv(256, Percent, 100));
  const int16_t factor[4] = {A, A, A, 0};
  for (int32_t y = r.Bottom - 1; y >= r.Top; --y)  // bottom row first, in storage order
    BlendPixels(reinterpret_cast<uint8_t*>(Dst.Scanline(y) + r.Left),
                reinterpret_cast<const uint8_t*>(Src.Scanline(y) + r.Left), size_t(r.Width()),
                factor);
}

// 119 "Fade"
void Fade(TBitmap& Display, const TBitmap& Image, int32_t, int32_t, int32_t, int32_t,
          uint8_t Progress) {
  const int16_t A = int16_t(MulDiv(256, Progress, 100));
  BlendFrame(Display, Image, A, A, A);
}

// 168 "Pixelate"
void Pixelate(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
              uint8_t Progress) {
  const TBitmap* source;
  int32_t a, b, Z;
  if (Progress <= 50) {
    source = &Display;
    a = X;
    b = Y;
    Z = 180 - MulDiv(Progress, 82, 50);
  } else {
    source = &Image;
    a = W - X;
    b = H - Y;
    Z = 180 + MulDiv(Progress - 100, 82, 50);
  }
  const int32_t xs = MulDiv(a, Z, 100), ys = MulDiv(b, Z, 100);
  const int32_t sw = std::max(W - 2 * xs, 2), sh = std::max(H - 2 * ys, 2);
  if (Progress >= 41 && Progress <= 59) {
    BlendRect(Display, Image, 5 * Progress - 200, xs, ys, sw, sh);
    source = &Display;
  }
  gdi::StretchBlt(Display, -2 * xs, -2 * ys, W + 4 * xs, H + 4 * ys, *source, xs, ys, sw, sh);
}

// 169 "Dissolve"
void Dissolve(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t, int32_t,
              uint8_t Progress) {
  const size_t n = size_t(W) * size_t(H);
  if (n == 0) return;
  uint32_t* d = Display.Bits();
  const uint32_t* s = Image.Bits();
  // One draw per pixel in storage order (bottom row first): pixel k takes Image's when the
  // (k + 1)-th value of the generator seeded with Image's handle gives Random(100) < Progress.
  DrawLanes draw(Image.Handle(), Progress);
  const size_t blocks = n / DrawLanes::kLanes;
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) DissolveBlocksAvx2(d, s, blocks, draw);
  else
#endif
    DissolveBlocks(d, s, blocks, draw);
  size_t k = blocks * DrawLanes::kLanes;
  for (int j = 0; k < n; ++k, ++j) d[k] = draw.Mask(j) ? s[k] : d[k];
}

// 170 "Random Bars Horizontal"
void RandomBarsHorizontal(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                          int32_t, uint8_t Progress) {
  if (W <= 0 || H <= 0) return;
  gdi::TRandom rng(Image.Handle());
  for (int32_t k = 0; k < H; ++k) {  // bottom row first
    const int32_t y = H - 1 - k;
    if (rng.Random(100) < Progress)
      std::memcpy(Display.Scanline(y), Image.Scanline(y), size_t(W) * 4);
  }
}

// 171 "Random Bars Vertical"
void RandomBarsVertical(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                        int32_t, uint8_t Progress) {
  if (W <= 0 || H <= 0) return;
  std::vector<uint32_t> column;  // left column first; all ones where chosen
  DrawChoices(Image, size_t(W), Progress, column);
  const uint32_t* take = column.data();
  for (int32_t y = 0; y < H; ++y) {
    uint32_t* d = Display.Scanline(y);
    const uint32_t* s = Image.Scanline(y);
    for (int32_t x = 0; x < W; ++x) d[x] = (s[x] & take[x]) | (d[x] & ~take[x]);
  }
}

// 172 "Channel Mix"
void ChannelMix(TBitmap& Display, const TBitmap& Image, int32_t, int32_t, int32_t, int32_t,
                uint8_t Progress) {
  gdi::TRandom rng(Image.Handle());
  const int32_t First = rng.Random(3);
  int32_t Second;
  do Second = rng.Random(3);
  while (Second == First);
  const int32_t Third = ~(First | Second) & 3;

  int16_t factor[3] = {0, 0, 0};  // per channel index: 0 unchanged, 256 copied
  if (Progress <= 33) {
    factor[First] = int16_t(MulDiv(256, Progress, 33));
  } else if (Progress <= 66) {
    factor[First] = 256;
    factor[Second] = int16_t(MulDiv(256, Progress - 33, 33));
  } else {
    factor[First] = 256;
    factor[Second] = 256;
    factor[Third] = int16_t(MulDiv(256, Progress - 66, 33));
  }
  BlendFrame(Display, Image, factor[0], factor[1], factor[2]);
}

}  // namespace effects
