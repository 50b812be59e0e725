/*
 * Reveals the new picture through a region merged from many thin rectangles. Each effect function
 * picks a comb shape per direction and hands its lengths to Shreds, which gets the region from
 * CreateShredsRegion and copies Image to Display through it. CollectShreds makes the rectangles,
 * and the only state it uses beyond its arguments is the process generator. Draw order is
 * therefore part of the output: the same seed and sequence of calls give the same frames, and a
 * skipped frame changes the ones after it.
 */
#include "effects/shreds.h"
#include "effects/reveal.h"
#include "effects/shreds_p.h"

#include <algorithm>

#include "platform/gdi/random.h"

namespace effects {

using gdi::Region;

// The + 1 keeps the result at least 1 for sizes from 0 up; CollectShreds needs that because it
// takes remainders by it and steps its loops by it. 400 x 300 gives 300 / 200 + 1 = 2.
int32_t ShredSize(int32_t W, int32_t H) { return std::min(W, H) / 200 + 1; }

// A and B are the horizontal and vertical lengths, C and D the picture's width and height.
// Rectangles are not cut to the picture here, so a long draw or the last shred may reach past an
// edge.
void CollectShreds(TComplexRegion& Rects, int32_t A, int32_t B, int32_t C, int32_t D,
                   ShredComb HorzMode, ShredComb VertMode) {
  const int32_t S = ShredSize(C, D);
  const int32_t RemC = C % S, RemD = D % S, MidC = C / 2, MidD = D / 2;

  if (HorzMode != ShredComb::None) {
    // The jitter bound is a tenth of the width, dropped to 0 once the length reaches the full
    // width so that no shred falls short in the final frame.
    const int32_t J = A < C ? C / 10 : 0;
    for (int32_t y = 0; y < D; y += S) {
      // r runs from A - J to A + J - 1: for C = 400 and A = 200 that is 160 to 239. The draw is
      // made even when J is 0, which keeps the generator at one step per shred. While A is below
      // J, r can be negative, and the tests expect such inverted rectangles to add nothing to the
      // region.
      const int32_t r = A + gdi::Random(2 * J) - J;
      // The remainder goes to every shred, not just the last, so neighbours overlap by RemD rows.
      // With D = 301 and S = 2 each shred is 3 rows thick.
      const int32_t Bottom = y + S + RemD;
      // Halving truncates toward zero: r = 5 gives 2 pixels on each side, 4 in all.
      const int32_t h = r / 2;
      switch (HorzMode) {
        case ShredComb::FromFar: Rects.AddRect(C - r, y, C, Bottom); break;
        case ShredComb::FromNear: Rects.AddRect(0, y, r, Bottom); break;
        case ShredComb::FromMiddle:
          Rects.AddRect(MidC - h, y, MidC, Bottom);
          Rects.AddRect(MidC, y, MidC + h, Bottom);
          break;
        // Values outside the named modes land here too and act like FromEdges.
        default:  // FromEdges
          Rects.AddRect(C - h, y, C, Bottom);
          Rects.AddRect(0, y, h, Bottom);
      }
    }
  }

  // Must stay after the horizontal pass, since both draw from one sequence and swapping them would
  // change the lengths for a given seed. Its jitter depends on B and D alone.
  if (VertMode != ShredComb::None) {
    const int32_t J = B < D ? D / 10 : 0;
    for (int32_t x = 0; x < C; x += S) {
      const int32_t r = B + gdi::Random(2 * J) - J;
      const int32_t Right = x + S + RemC;
      const int32_t h = r / 2;
      switch (VertMode) {
        case ShredComb::FromFar: Rects.AddRect(x, D - r, Right, D); break;
        case ShredComb::FromNear: Rects.AddRect(x, 0, Right, r); break;
        case ShredComb::FromMiddle:
          Rects.AddRect(x, MidD - h, Right, MidD);
          Rects.AddRect(x, MidD, Right, MidD + h);
          break;
        default:  // FromEdges
          Rects.AddRect(x, D - h, Right, D);
          Rects.AddRect(x, 0, Right, h);
      }
    }
  }
}

Region CreateShredsRegion(int32_t HorzLength, int32_t VertLength, int32_t Width, int32_t Height,
                          ShredComb HorzMode, ShredComb VertMode) {
  TComplexRegion Rects;
  CollectShreds(Rects, HorzLength, VertLength, Width, Height, HorzMode, VertMode);
  return Rects.CreateRegion();
}

namespace {

void Shreds(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t HorzLength,
            int32_t VertLength, ShredComb HorzMode, ShredComb VertMode) {
  const Region R = CreateShredsRegion(HorzLength, VertLength, W, H, HorzMode, VertMode);
  // Pixels outside the region keep what Display already held.
  CopyThrough(Display, Image, W, H, R);
}

}  // namespace

// 65 "Uneven shred from right"
void UnevenShredFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t, uint8_t) {
  // The 0 is never used: a direction with mode None is skipped whole and draws nothing from the
  // generator.
  Shreds(Display, Image, W, H, X, 0, ShredComb::FromFar, ShredComb::None);
}

// 66 "Uneven shred from left"
void UnevenShredFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t, uint8_t) {
  Shreds(Display, Image, W, H, X, 0, ShredComb::FromNear, ShredComb::None);
}

// 67 "Uneven shred out from middle (horiz)"
void UnevenShredOutFromMiddleHoriz(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                   int32_t X, int32_t, uint8_t) {
  Shreds(Display, Image, W, H, X, 0, ShredComb::FromMiddle, ShredComb::None);
}

// 68 "Uneven shred in to middle (horiz)"
void UnevenShredInToMiddleHoriz(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t, uint8_t) {
  Shreds(Display, Image, W, H, X, 0, ShredComb::FromEdges, ShredComb::None);
}

// 76 "Unven shred from bottom"
void UnevenShredFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                           int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, 0, Y, ShredComb::None, ShredComb::FromFar);
}

// 77 "Uneven shred from top"
void UnevenShredFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                        int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, 0, Y, ShredComb::None, ShredComb::FromNear);
}

// 78 "Uneven shred from horizon"
void UnevenShredFromHorizon(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                            int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, 0, Y, ShredComb::None, ShredComb::FromMiddle);
}

// 79 "Uneven shred in to horizon"
void UnevenShredInToHorizon(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                            int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, 0, Y, ShredComb::None, ShredComb::FromEdges);
}

// 100 "Uneven shred from bottom and right"
void UnevenShredFromBottomAndRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                   int32_t X, int32_t Y, uint8_t) {
  // Both directions feed one region, so a pixel shows when either covers it; the top left corner
  // is uncovered last.
  Shreds(Display, Image, W, H, X, Y, ShredComb::FromFar, ShredComb::FromFar);
}

// 101 "Uneven shred from top and right"
void UnevenShredFromTopAndRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, ShredComb::FromFar, ShredComb::FromNear);
}

// 102 "Uneven shred from bottom and left"
void UnevenShredFromBottomAndLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, ShredComb::FromNear, ShredComb::FromFar);
}

// 103 "Uneven shred from top and left"
void UnevenShredFromTopAndLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, ShredComb::FromNear, ShredComb::FromNear);
}

// 104 "Uneven shred from horiz and right"
void UnevenShredFromHorizAndRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                  int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, ShredComb::FromFar, ShredComb::FromMiddle);
}

// 105 "Uneven shred from horiz and left"
void UnevenShredFromHorizAndLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                 int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, ShredComb::FromNear, ShredComb::FromMiddle);
}

// 106 "Uneven shred from bottom and vert middle"
void UnevenShredFromBottomAndVertMiddle(TBitmap& Display, const TBitmap& Image, int32_t W,
                                        int32_t H, int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, ShredComb::FromMiddle, ShredComb::FromFar);
}

// 107 "Uneven shred from top and vert middle"
void UnevenShredFromTopAndVertMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                     int32_t X, int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, ShredComb::FromMiddle, ShredComb::FromNear);
}

// 108 "Uneven shred from centre"
void UnevenShredFromCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t) {
  Shreds(Display, Image, W, H, X, Y, ShredComb::FromMiddle, ShredComb::FromMiddle);
}

// 109 "Uneven shred to centre"
void UnevenShredToCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t) {
  // The shreds close in from all four sides, leaving the middle of the picture for last.
  Shreds(Display, Image, W, H, X, Y, ShredComb::FromEdges, ShredComb::FromEdges);
}

}  // namespace effects
