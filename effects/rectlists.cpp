// Rectangle-list effects: speckled fronts, random squares, blinds, shreds and bands, each the
// union of a list of rectangles made into one region with one call.
#include "effects/rectlists.h"
#include "effects/rectlists_p.h"
#include "effects/reveal.h"

#include <algorithm>

namespace effects {

using gdi::MulDiv;
using gdi::Region;

namespace {

// Whether the speckle i cells ahead of the front is shown: one draw Random(i), kept when it is
// at most 1 for the near cells (chance 2/i), 0 beyond (chance 1/i).
bool SpeckleDrawn(int32_t i, int32_t near) {
  // A draw over one or two values cannot exceed 1, so the two cells next to the front are certain
  // to show whenever near is at least 2. Farther out the chance falls with i, which thins the
  // speckles.
  const int32_t r = gdi::Random(i);
  return i <= near ? r <= 1 : r == 0;
}

}  // namespace

// Sizes the speckled zone ahead of a front that has covered Share of Extent. For Extent 800, g =
// 80, h = 4, step = 2, count = 20 and near = 240 / 16 = 15, so 20 cells of 4 pixels span the zone
// and the nearer 15 get the better chance. Once Share reaches Extent, g and with it count are 0
// and no speckles are drawn.
TSpeckleParams SpeckleParams(int32_t Extent, int32_t Share) {
  TSpeckleParams p;
  p.g = Share < Extent ? Extent / 10 : 0;
  // The minimum of 2 keeps step at 1 or more; the loops in CollectSpeckles advance by step and
  // would not end with 0. It also keeps the two divisions by h valid.
  p.h = std::max(p.g / 20, 2);
  p.step = p.h / 2;
  p.count = p.g / p.h;
  p.near = (3 * p.g) / (4 * p.h);
  return p;
}

// Adds a solid part of X columns or Y rows plus random cells ahead of its edge. Each mode works on
// its own axis, and with both set the lists simply add up. Cells and last strips may reach outside
// the picture.
void CollectSpeckles(TComplexRegion& Rects, int32_t X, int32_t Y, int32_t W, int32_t H,
                     SpeckleComb HorzMode, SpeckleComb VertMode) {
  if (HorzMode != SpeckleComb::None) {
    const TSpeckleParams p = SpeckleParams(W, X);
    const int32_t h = p.h;
    // Strips are h thick but start only h / 2 apart, so neighbours overlap and each has its own
    // draws. This makes the speckles interlock instead of forming a plain grid, while the solid
    // part stays without gaps.
    for (int32_t s = 0; s < H; s += p.step) {
      if (HorzMode == SpeckleComb::FromFar) {
        Rects.AddRect(W - X, s, W, s + h);
        for (int32_t i = p.count; i >= 1; --i)
          if (SpeckleDrawn(i, p.near)) {
            // Cell 1 touches the front and higher i lies farther out: with W = 400, X = 100 and h
            // = 2, cell 1 covers columns 298 to 299 and cell 20 starts at 260.
            const int32_t o = W - X - i * h;
            Rects.AddRect(o, s, o + h, s + h);
          }
      } else if (HorzMode == SpeckleComb::FromNear) {
        Rects.AddRect(0, s, X, s + h);
        for (int32_t i = p.count; i >= 1; --i)
          if (SpeckleDrawn(i, p.near)) {
            // Here o is the far edge of the cell, not its start, so that cell 1 begins exactly at
            // X, mirroring the other direction.
            const int32_t o = X + i * h;
            Rects.AddRect(o - h, s, o, s + h);
          }
      }
    }
  }
  if (VertMode != SpeckleComb::None) {
    const TSpeckleParams p = SpeckleParams(H, Y);
    const int32_t h = p.h;
    for (int32_t s = 0; s < W; s += p.step) {
      if (VertMode == SpeckleComb::FromFar) {
        Rects.AddRect(s, H - Y, s + h, H);
        for (int32_t i = p.count; i >= 1; --i)
          if (SpeckleDrawn(i, p.near)) {
            const int32_t t = H - Y - i * h;
            Rects.AddRect(s, t, s + h, t + h);
          }
      } else if (VertMode == SpeckleComb::FromNear) {
        Rects.AddRect(s, 0, s + h, Y);
        for (int32_t i = p.count; i >= 1; --i)
          if (SpeckleDrawn(i, p.near)) {
            const int32_t t = Y + i * h;
            Rects.AddRect(s, t - h, s + h, t);
          }
      }
    }
  }
}

// The draws come from gdi::Random, not from a generator passed in as for the random squares, so
// the result also depends on that generator's state.
Region CreateSpeckleRegion(int32_t X, int32_t Y, int32_t W, int32_t H, SpeckleComb HorzMode,
                           SpeckleComb VertMode) {
  TComplexRegion Rects;
  CollectSpeckles(Rects, X, Y, W, H, HorzMode, VertMode);
  return Rects.CreateRegion();
}

// The side is even and at least 2, which lets the loops over the grid advance. A 400 x 300 picture
// gives 2 * (6 + 1) = 14.
int32_t RandomSquareSize(int32_t W, int32_t H) { return 2 * (std::min(W, H) / 50 + 1); }

// Makes one draw per square whether or not it is shown, so the sequence depends on the picture
// size alone. With an equally seeded Rng, a square drawn as 30 appears at progress 31 and stays
// for all higher values; skipping draws or changing the loop order would move squares between
// frames.
void CollectRandomSquares(TComplexRegion& Rects, int32_t W, int32_t H, uint8_t Progress,
                          gdi::TRandom& Rng) {
  const int32_t S = RandomSquareSize(W, H);
  for (int32_t x = 0; x < W; x += S)
    for (int32_t y = 0; y < H; y += S)
      if (Rng.Random(100) < Progress) Rects.AddRect(x, y, x + S, y + S);
}

// Strips grow both ways from fixed centres n, 3n, 5n and so on. For an extent of 600, n = 16; at
// progress 50, a = 8 and the first strip covers 8 to 23. At 100, a equals n and the strips meet,
// leaving no gap.
void CollectBlinds(TComplexRegion& Rects, int32_t W, int32_t H, uint8_t Progress, bool Vertical) {
  const int32_t extent = Vertical ? W : H;
  const int32_t n = extent / 40 + 1, a = MulDiv(n, Progress, 100);
  for (int32_t c = n; c - n < extent; c += 2 * n) {
    if (Vertical) Rects.AddRect(c - a, 0, c + a, H);
    else Rects.AddRect(0, c - a, W, c + a);
  }
}

// The share X or Y serves as the distance between strips, so strips become fewer and wider as the
// progress rises. With W = 400 at progress 25, X = 100 and a = 25 give four strips; at 50, X = 200
// and a = 100 give two; at 100 one strip fills the picture.
void CollectUnevenBlind(TComplexRegion& Rects, int32_t W, int32_t H, int32_t X, int32_t Y,
                        uint8_t Progress, TBlindSide Side) {
  switch (Side) {
    case TBlindSide::Left: {
      // A zero share would leave the loop variable unchanged and the loop endless; the other sides
      // guard for the same reason.
      if (X == 0) return;
      const int32_t a = MulDiv(X, Progress, 100);
      for (int32_t s = 0; s < W; s += X) Rects.AddRect(s, 0, s + a, H);
      break;
    }
    case TBlindSide::Right: {
      if (X == 0) return;
      const int32_t a = MulDiv(X, Progress, 100);
      // Strips are laid from the right edge backwards and fill from their right sides, so when X
      // does not divide W the incomplete one is at the left.
      for (int32_t b = W; b > 0; b -= X) Rects.AddRect(b - a, 0, b, H);
      break;
    }
    case TBlindSide::Top: {
      if (Y == 0) return;
      const int32_t a = MulDiv(Y, Progress, 100);
      for (int32_t s = 0; s < H; s += Y) Rects.AddRect(0, s, W, s + a);
      break;
    }
    case TBlindSide::Bottom: {
      if (Y == 0) return;
      const int32_t a = MulDiv(Y, Progress, 100);
      for (int32_t b = H; b > 0; b -= Y) Rects.AddRect(0, b - a, W, b);
      break;
    }
  }
}

// Squares grow from the centres of cells 2n wide. With a shorter side of 290, n = 30, and at
// progress 50 the first square covers 15 to 44 of the cell 0 to 59. At 100 the squares fill their
// cells and touch.
void CollectRectangularShred(TComplexRegion& Rects, int32_t W, int32_t H, uint8_t Progress) {
  const int32_t n = std::min(W, H) / 10 + 1, a = MulDiv(n, Progress, 100);
  for (int32_t cx = n; cx - n < W; cx += 2 * n)
    for (int32_t cy = n; cy - n < H; cy += 2 * n) Rects.AddRect(cx - a, cy - a, cx + a, cy + a);
}

// Joins bands running along the direction of Side with an uneven blind whose strips cross them.
// For Left and Right the bands are rows sized by H; for Top and Bottom they are columns sized by
// W.
void CollectBandsAndBlind(TComplexRegion& Rects, int32_t W, int32_t H, int32_t X, int32_t Y,
                          uint8_t Progress, TBlindSide Side) {
  const bool horizontal = Side == TBlindSide::Left || Side == TBlindSide::Right;
  const int32_t n = horizontal ? H / 20 : W / 20;
  // Besides preventing an endless band loop at n = 0, this returns before the blind is added, so a
  // picture under 20 pixels across the bands gets no rectangles at all.
  if ((horizontal ? X : Y) == 0 || n == 0) return;
  const int32_t a = MulDiv(n, Progress, 100);
  if (horizontal)
    for (int32_t b = -n; b < H; b += 3 * n) Rects.AddRect(0, b - a, W, b + a);
  else
    for (int32_t b = -n; b < W; b += 3 * n) Rects.AddRect(b - a, 0, b + a, H);
  CollectUnevenBlind(Rects, W, H, X, Y, Progress, Side);
}

namespace {

void UnevenBlind(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                 uint8_t Progress, TBlindSide Side) {
  TComplexRegion Rects;
  CollectUnevenBlind(Rects, W, H, X, Y, Progress, Side);
  RevealIn(Display, Image, W, H, Rects.CreateRegion());
}

void BandsAndBlind(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                   int32_t Y, uint8_t Progress, TBlindSide Side) {
  TComplexRegion Rects;
  CollectBandsAndBlind(Rects, W, H, X, Y, Progress, Side);
  RevealIn(Display, Image, W, H, Rects.CreateRegion());
}

}  // namespace

// 124 "Speckle appear from right"
void SpeckleAppearFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                            int32_t Y, uint8_t) {
  // The front position comes from X alone; Y goes unused because the vertical mode is None, and
  // the progress acts only through the share.
  RevealIn(Display, Image, W, H,
           CreateSpeckleRegion(X, Y, W, H, SpeckleComb::FromFar, SpeckleComb::None));
}

// 125 "Speckle appear from left"
void SpeckleAppearFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t) {
  RevealIn(Display, Image, W, H,
           CreateSpeckleRegion(X, Y, W, H, SpeckleComb::FromNear, SpeckleComb::None));
}

// 126 "Speckle appear from bottom"
void SpeckleAppearFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                             int32_t X, int32_t Y, uint8_t) {
  RevealIn(Display, Image, W, H,
           CreateSpeckleRegion(X, Y, W, H, SpeckleComb::None, SpeckleComb::FromFar));
}

// 127 "Speckle appear from top"
void SpeckleAppearFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, uint8_t) {
  RevealIn(Display, Image, W, H,
           CreateSpeckleRegion(X, Y, W, H, SpeckleComb::None, SpeckleComb::FromNear));
}

// 128 "Random squares appear"
void RandomSquaresAppear(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                         int32_t, uint8_t Progress) {
  gdi::TRandom rng(Image.Handle());  // the same squares on every frame of one transition
  TComplexRegion Rects;
  CollectRandomSquares(Rects, W, H, Progress, rng);
  RevealIn(Display, Image, W, H, Rects.CreateRegion());
}

// 137 "Blind vertically"
void BlindVertically(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t, int32_t,
                     uint8_t Progress) {
  TComplexRegion Rects;
  CollectBlinds(Rects, W, H, Progress, true);
  RevealIn(Display, Image, W, H, Rects.CreateRegion());
}

// 138 "Blind horizontally"
void BlindHorizontally(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                       int32_t, uint8_t Progress) {
  TComplexRegion Rects;
  CollectBlinds(Rects, W, H, Progress, false);
  RevealIn(Display, Image, W, H, Rects.CreateRegion());
}

// 139 "Uneven blind from left"
void UnevenBlindFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t Progress) {
  UnevenBlind(Display, Image, W, H, X, Y, Progress, TBlindSide::Left);
}

// 140 "Uneven blind from right"
void UnevenBlindFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, uint8_t Progress) {
  UnevenBlind(Display, Image, W, H, X, Y, Progress, TBlindSide::Right);
}

// 141 "Uneven blind from top"
void UnevenBlindFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t Progress) {
  UnevenBlind(Display, Image, W, H, X, Y, Progress, TBlindSide::Top);
}

// 142 "Uneven blind from bottom"
void UnevenBlindFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t Progress) {
  UnevenBlind(Display, Image, W, H, X, Y, Progress, TBlindSide::Bottom);
}

// 143 "Rectangular shred"
void RectangularShred(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                      int32_t, uint8_t Progress) {
  TComplexRegion Rects;
  CollectRectangularShred(Rects, W, H, Progress);
  RevealIn(Display, Image, W, H, Rects.CreateRegion());
}

// 146 "Rectangles apear from left and disapear to right"
void RectanglesFromLeftToRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t Progress) {
  BandsAndBlind(Display, Image, W, H, X, Y, Progress, TBlindSide::Left);
}

// 147 "Rectangles apear from right and disapear to left"
void RectanglesFromRightToLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t Progress) {
  BandsAndBlind(Display, Image, W, H, X, Y, Progress, TBlindSide::Right);
}

// 148 "Rectangles apear from up and disapear to bottom"
void RectanglesFromTopToBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t Progress) {
  BandsAndBlind(Display, Image, W, H, X, Y, Progress, TBlindSide::Top);
}

// 149 "Rectangles apear from bottom and disapear to up"
void RectanglesFromBottomToTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t Progress) {
  BandsAndBlind(Display, Image, W, H, X, Y, Progress, TBlindSide::Bottom);
}

}  // namespace effects
