#include "effects/rolls.h"

#include <algorithm>
#include <memory>

using gdi::BitBlt;
using gdi::StretchBlt;

int32_t RollSize(int32_t E, int32_t P) {
  int32_t r = E / 10;
  if (P < r)
    r = P;
  else if (E - P < 2 * r)
    r = (E - P) / 2;
  return r;
}

namespace {

// Adds v to blue, green and red of p, each clamped to 0..255; the fourth byte is kept.
inline uint32_t AddClamped(uint32_t p, int32_t v) {
  const int32_t b = std::clamp(int32_t(p & 0xFF) + v, 0, 255);
  const int32_t g = std::clamp(int32_t((p >> 8) & 0xFF) + v, 0, 255);
  const int32_t r = std::clamp(int32_t((p >> 16) & 0xFF) + v, 0, 255);
  return (p & 0xFF000000u) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

}  // namespace

void ShadeColumnBand(TBitmap& Bitmap, uint8_t Amount, int32_t Start, int32_t Count) {
  if (Count < 2 || Amount == 0) return;
  const int32_t Half = Count / 2;
  auto T = std::make_unique<int32_t[]>(size_t(Count));
  int32_t v = -int32_t(Amount);
  if (Amount > Half) {
    int32_t Step = Amount / Half;
    for (int32_t i = 1; i <= Count; ++i) {
      T[i - 1] = v;
      v += Step;
      if (i == Half) Step = -Step;
    }
  } else {
    const int32_t Every = Half / Amount;
    int32_t Next = Every;
    for (int32_t i = 1; i <= Count; ++i) {
      T[i - 1] = v;
      if (i == Next) {
        Next += Every;
        if (i < Half)
          ++v;
        else
          --v;
      }
    }
  }
  // Only the columns that lie inside the bitmap; the table stays aligned to Start.
  const int64_t k0 = std::max<int64_t>(0, -int64_t(Start));
  const int64_t k1 = std::min<int64_t>(Count, int64_t(Bitmap.Width()) - Start);
  if (k0 >= k1) return;
  uint32_t* row = Bitmap.Bits();
  for (int32_t y = 0; y < Bitmap.Height(); ++y, row += Bitmap.Width()) {
    uint32_t* p = row + Start;
    for (int64_t k = k0; k < k1; ++k) p[k] = AddClamped(p[k], T[k]);
  }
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
  for (int32_t i = 1; i <= Count; ++i) {
    const int64_t y = int64_t(Start) + Count - i;  // from the band's bottom row up
    if (y >= 0 && y < Bitmap.Height()) {
      uint32_t* p = Bitmap.Scanline(int32_t(y));
      for (int32_t x = 0; x < Bitmap.Width(); ++x) p[x] = AddClamped(p[x], v);
    }
    if (i == Next) {
      if (i < Half)
        v += Step;
      else
        v -= Step;
      Next += Every;
    }
  }
}

// 14 "Unroll from left"
void UnrollFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t, uint8_t) {
  const int32_t R = RollSize(W, X);
  StretchBlt(Display, X + R - 1, 0, -R, H, Image, X + R, 0, R, H);
  BitBlt(Display, 0, 0, X, H, Image, 0, 0);
  ShadeColumnBand(Display, 64, X, R);
}

// 15 "Unroll from right"
void UnrollFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t, uint8_t) {
  const int32_t R = RollSize(W, X);
  StretchBlt(Display, W - X - 1, 0, -R, H, Image, W - X - 2 * R - 1, 0, R, H);
  BitBlt(Display, W - X, 0, X, H, Image, W - X, 0);
  ShadeColumnBand(Display, 64, W - X - R, R);
}

// 16 "Build up from right"
void BuildUpFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t, uint8_t) {
  BitBlt(Display, 0, 0, X, H, Image, 0, 0);
  const int32_t M = std::min(W - X, W / 10);
  StretchBlt(Display, X, 0, W - X, H, Image, X, 0, M, H);
}

// 17 "Build up from left"
void BuildUpFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t, uint8_t) {
  BitBlt(Display, W - X, 0, X, H, Image, W - X, 0);
  const int32_t S = std::max(W - X - W / 10, 0);
  StretchBlt(Display, 0, 0, W - X, H, Image, S, 0, W - X - S, H);
}

// 31 "Unroll from top"
void UnrollFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                   int32_t Y, uint8_t) {
  const int32_t R = RollSize(H, Y);
  StretchBlt(Display, 0, Y + R - 1, W, -R, Image, 0, Y + R, W, R);
  BitBlt(Display, 0, 0, W, Y, Image, 0, 0);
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
