/*
 * Each effect draws one frame of the new picture over Display, with X and Y setting how far it has
 * come towards W and H. Effect 54 clips out a shrinking middle, and 55 to 57 copy the four
 * quarters directly. The others build a rounded rectangle, often reaching far outside the picture,
 * and copy the image through it, so that only the wanted part of its outline is seen crossing the
 * frame.
 */
#include "effects/curves.h"
#include "effects/reveal.h"

#include "platform/gdi/region.h"

namespace effects {

using gdi::BitBlt;
using gdi::CombineRgn;
using gdi::CreateRectRgn;
using gdi::CreateRoundRectRgn;
using gdi::Region;
using gdi::SelectClipRgn;
using gdi::StretchBlt;

namespace {

// ew and eh are the full width and height of the ellipse that rounds the corners, so each corner
// curves over half of them.
void CopyThroughRoundRect(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t l,
                          int32_t t, int32_t r, int32_t b, int32_t ew, int32_t eh) {
  const Region rgn = CreateRoundRectRgn(l, t, r, b, ew, eh);
  CopyThrough(Display, Image, W, H, rgn);
}

}  // namespace

// 54 "Reveal in to centre"
void RevealInToCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t) {
  ClipReset reset{Display};
  // The hole shrinks from the whole picture to nothing. On 400 x 300 with X = 200 and Y = 150 it
  // spans 100 to 300 by 75 to 225; at X = 400 both its sides lie at 200.
  gdi::ExcludeClipRect(Display, X / 2, Y / 2, W - X / 2, H - Y / 2);
  BitBlt(Display, 0, 0, W, H, Image, 0, 0);
}

// 55 "Quarters Reveal in to middle"
void QuartersRevealInToMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                              int32_t X, int32_t Y, uint8_t) {
  // Source and target positions are the same, so the image stands still while four corner blocks
  // grow until they meet in the middle.
  const int32_t w = X / 2, h = Y / 2;
  BitBlt(Display, 0, 0, w, h, Image, 0, 0);
  BitBlt(Display, 0, H - h, w, h, Image, 0, H - h);
  BitBlt(Display, W - w, H - h, w, h, Image, W - w, H - h);
  BitBlt(Display, W - w, 0, w, h, Image, W - w, 0);
}

// 56 "Quarters Expand to middle"
void QuartersExpandToMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                            int32_t Y, uint8_t) {
  // Here the whole quarter is always shown, scaled to the block: on 400 x 300 at X = 200 and Y =
  // 150, a quarter of 200 x 150 is drawn at 100 x 75.
  const int32_t w = X / 2, h = Y / 2, QW = W / 2, QH = H / 2;
  StretchBlt(Display, 0, 0, w, h, Image, 0, 0, QW, QH);
  StretchBlt(Display, 0, H - h, w, h, Image, 0, QH, QW, QH);
  StretchBlt(Display, W - w, H - h, w, h, Image, QW, QH, QW, QH);
  StretchBlt(Display, W - w, 0, w, h, Image, QW, 0, QW, QH);
}

// 57 "Quarters Slide in to middle"
void QuartersSlideInToMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                             int32_t X, int32_t Y, uint8_t) {
  // Each quarter enters over a different edge: top left from the left, top right from the top,
  // bottom right from the right, bottom left from the bottom. At X = Y = 0 all four lie just
  // outside the picture.
  const int32_t QW = W / 2, QH = H / 2;
  BitBlt(Display, X / 2 - QW, 0, QW, QH, Image, 0, 0);
  BitBlt(Display, QW, Y / 2 - QH, QW, QH, Image, QW, 0);
  BitBlt(Display, W - X / 2, QH, QW, QH, Image, QW, QH);
  BitBlt(Display, 0, H - Y / 2, QW, QH, Image, 0, QH);
}

// 58 "Curved Reveal from left"
void CurvedRevealFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t, uint8_t) {
  // The right side curves over the W columns before 2 * X, so the edge must travel to 2 * W: only
  // then has the curve left the picture. The left corners round between -2 * W and -W, out of
  // sight.
  CopyThroughRoundRect(Display, Image, W, H, -2 * W, 0, 2 * X, H + 1, 2 * W, 2 * W);
}

// 59 "Curved Reveal from right"
void CurvedRevealFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t, uint8_t) {
  CopyThroughRoundRect(Display, Image, W, H, W - 2 * X, 0, 3 * W, H + 1, 2 * W, 2 * W);
}

// 69 "Curved Reveal from top"
void CurvedRevealFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                         int32_t Y, uint8_t) {
  // The sideways reveal turned by a quarter: the lower curve takes up the H rows above 2 * Y and
  // has passed the bottom edge when Y reaches H.
  CopyThroughRoundRect(Display, Image, W, H, 0, -2 * H, W + 1, 2 * Y, 2 * H, 2 * H);
}

// 70 "Curved Reveal from bottom"
void CurvedRevealFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t,
                            int32_t Y, uint8_t) {
  CopyThroughRoundRect(Display, Image, W, H, 0, H - 2 * Y, W + 1, 3 * H, 2 * H, 2 * H);
}

// 80 "Curved reveal from top left"
void CurvedRevealFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                             int32_t X, int32_t Y, uint8_t) {
  // The factor 3 / 2 lets the curve clear the opposite corner. At X = W and Y = H the corner
  // ellipse, with radii W and H, is centred at (W / 2, H / 2), and the picture's far corner lies
  // within it. Ending at W and H would leave that corner uncovered.
  CopyThroughRoundRect(Display, Image, W, H, -W, -H, (3 * X) / 2, (3 * Y) / 2, 2 * W, 2 * H);
}

// 81 "Curved reveal from top right"
void CurvedRevealFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                              int32_t X, int32_t Y, uint8_t) {
  CopyThroughRoundRect(Display, Image, W, H, W - (3 * X) / 2, -H, 2 * W, (3 * Y) / 2, 2 * W, 2 * H);
}

// 82 "Curved reveal from bottom left"
void CurvedRevealFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t Y, uint8_t) {
  CopyThroughRoundRect(Display, Image, W, H, -W, H - (3 * Y) / 2, (3 * X) / 2, 2 * H, 2 * W, 2 * H);
}

// 83 "Curved reveal from bottom right"
void CurvedRevealFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                 int32_t X, int32_t Y, uint8_t) {
  CopyThroughRoundRect(Display, Image, W, H, W - (3 * X) / 2, H - (3 * Y) / 2, 2 * W, 2 * H, 2 * W,
                       2 * H);
}

// 84 "Elliptic reveal out from centre"
void EllipticRevealOutFromCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                 int32_t X, int32_t Y, uint8_t) {
  // The ellipse measures nine tenths of the rectangle's 2 * X by 2 * Y, which leaves short
  // straight sides. The shape grows to twice the picture's size, because at the picture's own size
  // its corners would still be cut off.
  const int32_t QW = W / 2, QH = H / 2;
  CopyThroughRoundRect(Display, Image, W, H, QW - X, QH - Y, QW + X, QH + Y, (9 * X) / 5,
                       (9 * Y) / 5);
}

// 85 "Elliptic reveal in to centre"
void EllipticRevealInToCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                              int32_t X, int32_t Y, uint8_t) {
  // The shape of effect 84 run backwards: on 400 x 300 it spans -200 to 600 across at X = 0 and
  // has no width at X = 400.
  const int32_t QW = W / 2, QH = H / 2;
  Region frame = CreateRectRgn(0, 0, W, H);
  {
    const Region E = CreateRoundRectRgn(X - QW, Y - QH, 3 * QW - X, 3 * QH - Y, (9 * (W - X)) / 5,
                                        (9 * (H - Y)) / 5);
    // Within the picture the XOR leaves what lies outside the ellipse. It also keeps the parts of
    // E beyond the frame, but those fall outside the W x H area being copied.
    CombineRgn(frame, frame, E, gdi::RGN_XOR);
  }
  CopyThrough(Display, Image, W, H, frame);
}

}  // namespace effects
