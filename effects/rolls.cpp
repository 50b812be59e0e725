/*
 * Draws one frame of eight wipes from the distance X or Y already covered. The finished part is
 * copied in place from Image; an unroll also mirrors a band of RollSize pixels ahead of the edge
 * and shades it, while a build-up stretches a strip of at most a tenth of the picture over the
 * rest. Shading changes the pixels already in Display, so it has to follow the mirroring.
 * StretchBlt runs in whatever stretch mode Display already has.
 */
#include "effects/rolls.h"
#include "effects/rolls_p.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace effects {

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using gdi::BitBlt;
using gdi::StretchBlt;

int32_t RollSize(int32_t E, int32_t P) {
  int32_t r = E / 10;
  // For E = 400 the full roll is 40: P = 39 gives 39, and P = 321 leaves 79, less than two rolls,
  // so 39 again. An extent under 10 has no roll at all.
  if (P < r) r = P;
  else if (E - P < 2 * r) r = (E - P) / 2;
  return r;
}

namespace {

// p[j] = clamp(p[j] - sub[j] + add[j], 0, 255) with one of sub[j], add[j] zero: a saturating
// subtraction and a saturating addition per byte.
void SaturateBytes(uint8_t* __restrict p, const uint8_t* __restrict sub,
                   const uint8_t* __restrict add, size_t n) {
  size_t j = 0;
#if defined(__SSE2__)
  // Sixteen bytes are four pixels. The loads are unaligned because a band may begin at any column,
  // and j carries on into the byte loop for the remainder.
  for (; j + 16 <= n; j += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + j));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + j));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + j), _mm_adds_epu8(_mm_subs_epu8(v, s), a));
  }
#endif
  for (; j < n; ++j) {
    const uint8_t d = p[j] > sub[j] ? uint8_t(p[j] - sub[j]) : uint8_t(0);
    const unsigned u = unsigned(d) + add[j];
    p[j] = u > 255 ? uint8_t(255) : uint8_t(u);
  }
}

// The saturating amounts of offset t for blue, green and red; the fourth byte gets none.
inline void Amounts(int32_t t, uint8_t* sub, uint8_t* add) {
  // Both amounts must fit in a byte; 255 already drives a channel to its limit, so clamping loses
  // nothing.
  t = std::clamp(t, -255, 255);
  for (int c = 0; c < 4; ++c) {
    sub[c] = c < 3 && t < 0 ? uint8_t(-t) : 0;
    add[c] = c < 3 && t > 0 ? uint8_t(t) : 0;
  }
}

}  // namespace

void ShadeColumnBand(TBitmap& Bitmap, uint8_t Amount, int32_t Start, int32_t Count) {
  // Also keeps the divisions below from dividing by zero: Half is 0 for a Count of 1, and Amount
  // is a divisor in the shallow case.
  if (Count < 2 || Amount == 0) return;
  const int32_t Half = Count / 2;
  auto T = std::make_unique<int32_t[]>(size_t(Count));
  int32_t v = -int32_t(Amount);
  // A steep tent moves by Step at each column. Amount 64 over 20 columns gives Half 10 and Step 6:
  // -64 rises to -10 at the tenth column, peaks at -4 on the eleventh and falls to -58.
  if (Amount > Half) {
    int32_t Step = Amount / Half;
    for (int32_t i = 1; i <= Count; ++i) {
      T[i - 1] = v;
      v += Step;
      if (i == Half) Step = -Step;
    }
  } else {
    // A shallow tent moves by one every Every columns. The rounded-down quotient can carry it
    // above zero: 300 columns at 64 give Every 2, so 74 rises reach +10, which lightens the
    // middle.
    const int32_t Every = Half / Amount;
    int32_t Next = Every;
    for (int32_t i = 1; i <= Count; ++i) {
      T[i - 1] = v;
      if (i == Next) {
        Next += Every;
        if (i < Half) ++v;
        else --v;
      }
    }
  }
  // Only the columns that lie inside the bitmap; the table stays aligned to Start.
  const int64_t k0 = std::max<int64_t>(0, -int64_t(Start));
  // Start 5 and Count 20 on a bitmap 10 wide keep entries 0 to 4. The 64-bit sums cannot overflow
  // for any Start.
  const int64_t k1 = std::min<int64_t>(Count, int64_t(Bitmap.Width()) - Start);
  if (k0 >= k1) return;
  // The table as per-byte saturating amounts, so that each row is one pass over its bytes.
  const size_t n = size_t(k1 - k0) * 4;
  auto sub = std::make_unique<uint8_t[]>(n), add = std::make_unique<uint8_t[]>(n);
  for (int64_t k = k0; k < k1; ++k)
    Amounts(T[k], &sub[size_t(k - k0) * 4], &add[size_t(k - k0) * 4]);
  uint8_t* row = reinterpret_cast<uint8_t*>(Bitmap.Bits() + Start + k0);
  const size_t stride = size_t(Bitmap.Width()) * 4;
  for (int32_t y = 0; y < Bitmap.Height(); ++y, row += stride)
    SaturateBytes(row, sub.get(), add.get(), n);
}

void ShadeRowBand(TBitmap& Bitmap, uint8_t Amount, int32_t Start, int32_t Count) {
  if (Count < 2 || Amount == 0) return;
  const int32_t Half = Count / 2;
  int32_t Every, Step;
  if (Amount > Half) {
    Every = 1;
    Step = Amount / Half;
  } else {
    Every = Half / Amount;
    Step = 1;
  }
  int32_t v = -int32_t(Amount);
  int32_t Next = Every;
  // One row's worth of amounts, refilled whenever the offset changes.
  const size_t n = size_t(Bitmap.Width()) * 4;
  auto sub = std::make_unique<uint8_t[]>(n), add = std::make_unique<uint8_t[]>(n);
  int32_t filled = 0;
  bool any = false;
  for (int32_t i = 1; i <= Count; ++i) {
    // The loop also runs through rows outside the bitmap, so that the visible ones keep their own
    // place in the tent.
    const int64_t y = int64_t(Start) + Count - i;  // from the band's bottom row up
    if (y >= 0 && y < Bitmap.Height() && n > 0) {
      if (!any || filled != v) {
        uint8_t s4[4], a4[4];
        Amounts(v, s4, a4);
        uint32_t s32, a32;
        std::memcpy(&s32, s4, 4);
        std::memcpy(&a32, a4, 4);
        for (size_t j = 0; j < n; j += 4)
          std::memcpy(&sub[j], &s32, 4), std::memcpy(&add[j], &a32, 4);
        filled = v;
        any = true;
      }
      SaturateBytes(reinterpret_cast<uint8_t*>(Bitmap.Scanline(int32_t(y))), sub.get(), add.get(),
                    n);
    }
    if (i == Next) {
      // The turn comes at i == Half, one step sooner than in ShadeColumnBand's steep case: Amount
      // 64 over 20 rows peaks at -10 and ends at -70 on the top row.
      if (i < Half) v += Step;
      else v -= Step;
      Next += Every;
    }
  }
}

// 14 "Unroll from left"
void UnrollFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t, uint8_t) {
  const int32_t R = RollSize(W, X);
  // The negative width mirrors. With W = 400, X = 200 and R = 40, Image columns 240 to 279 fill
  // Display from column 239 back to 200.
  StretchBlt(Display, X + R - 1, 0, -R, H, Image, X + R, 0, R, H);
  BitBlt(Display, 0, 0, X, H, Image, 0, 0);
  ShadeColumnBand(Display, 64, X, R);
}

// 15 "Unroll from right"
void UnrollFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t, uint8_t) {
  const int32_t R = RollSize(W, X);
  // The source begins one column before the 2 * R columns left of the edge. RollSize keeps W - X -
  // 2 * R from going negative, so the start is at worst -1, as for W = 400 and X = 360; the roll
  // column next to the edge then keeps its old pixels.
  StretchBlt(Display, W - X - 1, 0, -R, H, Image, W - X - 2 * R - 1, 0, R, H);
  BitBlt(Display, W - X, 0, X, H, Image, W - X, 0);
  ShadeColumnBand(Display, 64, W - X - R, R);
}

// 16 "Build up from right"
void BuildUpFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t, uint8_t) {
  BitBlt(Display, 0, 0, X, H, Image, 0, 0);
  // With W = 400 and X = 200, columns 200 to 239 spread over 200 to 399. Once less than a tenth
  // remains, M is all of it and the stretch becomes a plain copy.
  const int32_t M = std::min(W - X, W / 10);
  StretchBlt(Display, X, 0, W - X, H, Image, X, 0, M, H);
}

// 17 "Build up from left"
void BuildUpFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t, uint8_t) {
  BitBlt(Display, W - X, 0, X, H, Image, W - X, 0);
  // The strip ends at the edge: W = 400 and X = 200 take columns 160 to 199. Near the end S stops
  // at 0 and the strip is the whole uncovered part.
  const int32_t S = std::max(W - X - W / 10, 0);
  StretchBlt(Display, 0, 0, W - X, H, Image, S, 0, W - X - S, H);
}

// 31 "Unroll from top"
void UnrollFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t, int32_t Y,
                   uint8_t) {
  const int32_t R = RollSize(H, Y);
  StretchBlt(Display, 0, Y + R - 1, W, -R, Image, 0, Y + R, W, R);
  BitBlt(Display, 0, 0, W, Y, Image, 0, 0);
  // The tent counts from the bottom row, so a roll of 30 runs from -64 there through -8 to -68 at
  // the top, next to the finished picture.
  ShadeRowBand(Display, 64, Y, R);
}

// 32 "Unroll from bottom"
void UnrollFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                      int32_t Y, uint8_t) {
  const int32_t R = RollSize(H, Y);
  StretchBlt(Display, 0, H - Y - 1, W, -R, Image, 0, H - Y - 2 * R - 1, W, R);
  BitBlt(Display, 0, H - Y, W, Y, Image, 0, H - Y);
  ShadeRowBand(Display, 64, H - Y - R, R);
}

// 33 "Expand from bottom"
void BuildUpFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                       int32_t Y, uint8_t) {
  BitBlt(Display, 0, 0, W, Y, Image, 0, 0);
  // Under 10 rows M is 0, and the empty strip leaves the uncovered rows as they were.
  const int32_t M = std::min(H - Y, H / 10);
  StretchBlt(Display, 0, Y, W, H - Y, Image, 0, Y, W, M);
}

// 34 "Expand in from top"
void BuildUpFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                    int32_t Y, uint8_t) {
  BitBlt(Display, 0, H - Y, W, Y, Image, 0, H - Y);
  const int32_t S = std::max(H - Y - H / 10, 0);
  StretchBlt(Display, 0, 0, W, H - Y, Image, 0, S, W, H - Y - S);
}

}  // namespace effects
