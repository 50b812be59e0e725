// Push, squeeze and pivot effects: the base frame or the new picture moves as a whole.
#include "effects/motion.h"
#include "effects/motion_p.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace effects {

using gdi::BitBlt;
using gdi::StretchBlt;

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// Floor and ceiling of a / b for b > 0.
constexpr int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
constexpr int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows [lo, hi) to the integers x with L <= F0 + x * D < U.
void ClipLinear(int64_t F0, int64_t D, int64_t L, int64_t U, int64_t& lo, int64_t& hi) {
  if (D > 0) {
    lo = std::max(lo, CeilDiv(L - F0, D));
    hi = std::min(hi, CeilDiv(U - F0, D));
  } else if (D < 0) {
    lo = std::max(lo, FloorDiv(F0 - U, -D) + 1);
    hi = std::min(hi, FloorDiv(F0 - L, -D) + 1);
  } else if (F0 < L || F0 >= U) {
    hi = lo;
  }
}

// The pivot angle: 89.1 degrees at Progress 1 down to 0.9 degrees at Progress 99.
long double PivotAngle(uint8_t Progress) { return (100 - Progress) * kPi / 200; }

}  // namespace

// The fixed-point sums are formed in 64 bits, which equals the 32-bit sums wherever those do not
// overflow (pictures up to 16383 pixels a side) and stays exact beyond. Along a row u grows by
// one per pixel, so the two sums grow by C and S: they are stepped, not multiplied, and each
// row is first narrowed, exactly, to the span whose source lies inside Src. Rows are drawn in
// bands, a tile of columns at a time, so that the source pixels a tile reads stay in cache.
void RotateBitmap(TBitmap& Dst, const TBitmap& Src, int32_t CX, int32_t CY, long double Angle) {
  const int64_t S = gdi::Trunc(std::sin(-Angle) * 65536);
  const int64_t C = gdi::Trunc(std::cos(-Angle) * 65536);
  const int64_t Ws = Src.Width(), Hs = Src.Height();
  const int64_t Wd = Dst.Width(), Hd = Dst.Height();
  if (Ws <= 0 || Hs <= 0 || Wd <= 0 || Hd <= 0) return;
  const uint32_t* src = Src.Bits();  // row from the bottom sv starts at src + sv * Ws
  // Tiles of 64 rows by 32 columns: the source lines a tile reads stay in cache across it.
  constexpr int64_t kBand = 64, kTile = 32;
  struct Span {
    int64_t lo, hi, A0, B0;  // the inside columns [lo, hi) and the sums at x = 0
  } spans[kBand];
  for (int64_t y0 = 0; y0 < Hd; y0 += kBand) {
    const int64_t y1 = std::min(Hd, y0 + kBand);
    int64_t first = Wd, last = 0;
    for (int64_t y = y0; y < y1; ++y) {
      Span& sp = spans[y - y0];
      const int64_t v = Hs - y - CY;
      sp.A0 = (1 - int64_t(CX)) * C - v * S;  // u = 1 - CX at x = 0
      sp.B0 = (1 - int64_t(CX)) * S + v * C;
      sp.lo = 0;
      sp.hi = Wd;
      // 0 <= CX + (A asr 16) < Ws and 0 <= CY + (B asr 16) < Hs.
      ClipLinear(sp.A0, C, -int64_t(CX) * 65536, (Ws - CX) * 65536, sp.lo, sp.hi);
      ClipLinear(sp.B0, S, -int64_t(CY) * 65536, (Hs - CY) * 65536, sp.lo, sp.hi);
      if (sp.lo < sp.hi) {
        first = std::min(first, sp.lo);
        last = std::max(last, sp.hi);
      }
    }
    for (int64_t tx = first; tx < last; tx += kTile) {
      for (int64_t y = y0; y < y1; ++y) {
        const Span& sp = spans[y - y0];
        const int64_t lo = std::max(sp.lo, tx), hi = std::min(sp.hi, tx + kTile);
        if (lo >= hi) continue;
        uint32_t* d = Dst.Scanline(int32_t(y));
        int64_t A = sp.A0 + lo * C, B = sp.B0 + lo * S;
        for (int64_t x = lo; x < hi; ++x) {
          d[x] = src[(CY + (B >> 16)) * Ws + CX + (A >> 16)];
          A += C;
          B += S;
        }
      }
    }
  }
}

// 120 "Pivot from top left"
void PivotFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t /*W*/, int32_t /*H*/,
                      int32_t /*X*/, int32_t /*Y*/, uint8_t Progress) {
  RotateBitmap(Display, Image, -1, -1, PivotAngle(Progress));
}

// 121 "Pivot from bottom left"
void PivotFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t /*W*/, int32_t H,
                         int32_t /*X*/, int32_t /*Y*/, uint8_t Progress) {
  RotateBitmap(Display, Image, -1, H, -PivotAngle(Progress));
}

// 122 "Pivot from top right"
void PivotFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t /*H*/,
                       int32_t /*X*/, int32_t /*Y*/, uint8_t Progress) {
  RotateBitmap(Display, Image, W, -1, -PivotAngle(Progress));
}

// 123 "Pivot from bottom right"
void PivotFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                          int32_t /*X*/, int32_t /*Y*/, uint8_t Progress) {
  RotateBitmap(Display, Image, W, H, PivotAngle(Progress));
}

// 129 "Push right"
void PushRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
               int32_t /*Y*/, uint8_t) {
  BitBlt(Display, X, 0, W - X, H, Display, 0, 0);
  BitBlt(Display, 0, 0, X, H, Image, W - X, 0);
}

// 130 "Push left"
void PushLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
              int32_t /*Y*/, uint8_t) {
  BitBlt(Display, 0, 0, W - X, H, Display, X, 0);
  BitBlt(Display, W - X, 0, X, H, Image, 0, 0);
}

// 131 "Push and squeeze right"
void PushAndSqueezeRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t /*Y*/, uint8_t) {
  StretchBlt(Display, X, 0, W - X, H, Display, 0, 0, W, H);
  BitBlt(Display, 0, 0, X, H, Image, W - X, 0);
}

// 132 "Push and squeeze left"
void PushAndSqueezeLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t /*Y*/, uint8_t) {
  StretchBlt(Display, 0, 0, W - X, H, Display, 0, 0, W, H);
  BitBlt(Display, W - X, 0, X, H, Image, 0, 0);
}

// 133 "Push down"
void PushDown(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/,
              int32_t Y, uint8_t) {
  BitBlt(Display, 0, Y, W, H - Y, Display, 0, 0);
  BitBlt(Display, 0, 0, W, Y, Image, 0, H - Y);
}

// 134 "Push up"
void PushUp(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/, int32_t Y,
            uint8_t) {
  BitBlt(Display, 0, 0, W, H - Y, Display, 0, Y);
  BitBlt(Display, 0, H - Y, W, Y, Image, 0, 0);
}

// 135 "Push and sqeeze down"
void PushAndSqueezeDown(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/,
                        int32_t Y, uint8_t) {
  StretchBlt(Display, 0, Y, W, H - Y, Display, 0, 0, W, H);
  BitBlt(Display, 0, 0, W, Y, Image, 0, H - Y);
}

// 136 "Push and sqeeze up"
void PushAndSqueezeUp(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/,
                      int32_t Y, uint8_t) {
  StretchBlt(Display, 0, 0, W, H - Y, Display, 0, 0, W, H);
  BitBlt(Display, 0, H - Y, W, Y, Image, 0, 0);
}

}  // namespace effects
