#include "effects/shreds.h"
#include "effects/reveal.h"

#include <algorithm>

#include "platform/gdi/random.h"

using gdi::Region;

int32_t ShredSize(int32_t W, int32_t H) { return std::min(W, H) / 200 + 1; }

void CollectShreds(TComplexRegion& Rects, int32_t A, int32_t B, int32_t C, int32_t D,
                   int32_t HorzMode, int32_t VertMode) {
  const int32_t S = ShredSize(C, D);
  const int32_t RemC = C % S, RemD = D % S, MidC = C / 2, MidD = D / 2;

  if (HorzMode != 0) {
    const int32_t J = A < C ? C / 10 : 0;
    for (int32_t y = 0; y < D; y += S) {
      const int32_t r = A + gdi::Random(2 * J) - J;
      const int32_t Bottom = y + S + RemD;
      const int32_t h = r / 2;
      switch (HorzMode) {
        case 1:
          Rects.AddRect(C - r, y, C, Bottom);
          break;
        case 2:
          Rects.AddRect(0, y, r, Bottom);
          break;
        case 3:
          Rects.AddRect(MidC - h, y, MidC, Bottom);
          Rects.AddRect(MidC, y, MidC + h, Bottom);
          break;
        default:
          Rects.AddRect(C - h, y, C, Bottom);
          Rects.AddRect(0, y, h, Bottom);
      }
    }
  }

  if (VertMode != 0) {
    const int32_t J = B < D ? D / 10 : 0;
    for (int32_t x = 0; x < C; x += S) {
      const int32_t r = B + gdi::Random(2 * J) - J;
      const int32_t Right = x + S + RemC;
      const int32_t h = r / 2;
      switch (VertMode) {
        case 1:
          Rects.AddRect(x, D - r, Right, D);
          break;
        case 2:
          Rects.AddRect(x, 0, Right, r);
          break;
        case 3:
          Rects.AddRect(x, MidD - h, Right, MidD);
          Rects.AddRect(x, MidD, Right, MidD + h);
          break;
        default:
          Rects.AddRect(x, D - h, Right, D);
          Rects.AddRect(x, 0, Right, h);
      }
    }
  }
}

Region CreateShredsRegion(int32_t HorzLength, int32_t VertLength, int32_t Width, int32_t Height,
                          int32_t HorzMode, int32_t VertMode) {
  TComplexRegion Rects;
  CollectShreds(Rects, HorzLength, VertLength, Width, Height, HorzMode, VertMode);
  return Rects.CreateRegion();
}

namespace {

void Shreds(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t HorzLength,
            int32_t VertLength, int32_t HorzMode, int32_t VertMode) {
  const Region R = CreateShredsRegion(HorzLength, VertLength, W, H, HorzMode, VertMode);
  CopyThrough(Display, Image, W, H, R);
}

}  // namespace

// 65 "Uneven shred from right"
void UnevenShredFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t, uint8_t) {
  Shreds(Display, Image, W, H, X, 0, 1, 0);
}

// 66 "Uneven shred from left"
void UnevenShredFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t, uint8_t) {
  Shreds(Display, Image, W, H, X, 0, 2, 0);
}

// 67 "Uneven shred out from middle (horiz)"
void UnevenShredOutFromMiddleHoriz(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                   int32_t X, int32_t, uint8_t) {
  Shreds(Display, Image, W, H, X, 0, 3, 0);
}

// 68 "Uneven shred in to middle (horiz)"
void UnevenShredInToMiddleHoriz(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t, uint8_t) {
  Shreds(Display, Image, W, H, X, 0, 4, 0);
}

// 76 "Unven shred from bottom"
void UnevenShredFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                           int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, 0, Y, 0, 1);
}

// 77 "Uneven shred from top"
void UnevenShredFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                        int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, 0, Y, 0, 2);
}

// 78 "Uneven shred from horizon"
void UnevenShredFromHorizon(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                            int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, 0, Y, 0, 3);
}

// 79 "Uneven shred in to horizon"
void UnevenShredInToHorizon(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                            int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, 0, Y, 0, 4);
}

// 100 "Uneven shred from bottom and right"
void UnevenShredFromBottomAndRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                   int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, 1, 1);
}

// 101 "Uneven shred from top and right"
void UnevenShredFromTopAndRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, 1, 2);
}

// 102 "Uneven shred from bottom and left"
void UnevenShredFromBottomAndLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, 2, 1);
}

// 103 "Uneven shred from top and left"
void UnevenShredFromTopAndLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, 2, 2);
}

// 104 "Uneven shred from horiz and right"
void UnevenShredFromHorizAndRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, 1, 3);
}

// 105 "Uneven shred from horiz and left"
void UnevenShredFromHorizAndLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                 int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, 2, 3);
}

// 106 "Uneven shred from bottom and vert middle"
void UnevenShredFromBottomAndVertMiddle(TBitmap& Display, const TBitmap& Image, int32_t W,
                                        int32_t H, int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, 3, 1);
}

// 107 "Uneven shred from top and vert middle"
void UnevenShredFromTopAndVertMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                     int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, 3, 2);
}

// 108 "Uneven shred from centre"
void UnevenShredFromCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, 3, 3);
}

// 109 "Uneven shred to centre"
void UnevenShredToCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, 4, 4);
}
