// Straight, corner and centre wipes: one or two block copies of Image onto Display per frame.
// "a / 2" halves non-negative values, so it is the floor of a/2.
#include "effects/wipes.h"

namespace effects {

using gdi::BitBlt;
using gdi::StretchBlt;

// The parameters a row does not read are left unnamed.

// 1 "Expand from right"
void ExpandFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t /*Y*/, uint8_t) {
  StretchBlt(Display, W - X, 0, X, H, Image, 0, 0, W, H);
}

// 2 "Expand from left"
void ExpandFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t /*Y*/, uint8_t) {
  StretchBlt(Display, 0, 0, X, H, Image, 0, 0, W, H);
}

// 3 "Slide in from right"
void SlideInFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t /*Y*/, uint8_t) {
  BitBlt(Display, W - X, 0, W, H, Image, 0, 0);
}

// 4 "Slide in from left"
void SlideInFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t /*Y*/, uint8_t) {
  BitBlt(Display, X - W, 0, W, H, Image, 0, 0);
}

// 5 "Reveal from left"
void RevealFromLeft(TBitmap& Display, const TBitmap& Image, int32_t /*W*/, int32_t H, int32_t X,
                    int32_t /*Y*/, uint8_t) {
  BitBlt(Display, 0, 0, X, H, Image, 0, 0);
}

// 6 "Reveal from right"
void RevealFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t /*Y*/, uint8_t) {
  BitBlt(Display, W - X, 0, X, H, Image, W - X, 0);
}

// 7 "Expand in from right"
void ExpandInFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t /*Y*/, uint8_t) {
  StretchBlt(Display, 0, 0, 2 * W - X, H, Image, 0, 0, X, H);
}

// 8 "Expand in from left"
void ExpandInFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t /*Y*/, uint8_t) {
  StretchBlt(Display, X - W, 0, 2 * W - X, H, Image, W - X, 0, X, H);
}

// 9 "Expand in to middle"
void ExpandInToMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t /*Y*/, uint8_t) {
  StretchBlt(Display, X - W, 0, 3 * W - 2 * X, H, Image, (W - X) / 2, 0, X, H);
}

// 10 "Expand out from middle"
void ExpandOutFromMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t /*Y*/, uint8_t) {
  StretchBlt(Display, (W - X) / 2, 0, X, H, Image, 0, 0, W, H);
}

// 11 "Reveal out from middle"
void RevealOutFromMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t /*Y*/, uint8_t) {
  BitBlt(Display, (W - X) / 2, 0, X, H, Image, (W - X) / 2, 0);
}

// 12 "Reveal in from sides"
void RevealInFromSides(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t /*Y*/, uint8_t) {
  BitBlt(Display, 0, 0, X / 2, H, Image, 0, 0);
  BitBlt(Display, W - X / 2, 0, X / 2, H, Image, W - X / 2, 0);
}

// 13 "Expand in from sides"
void ExpandInFromSides(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t /*Y*/, uint8_t) {
  StretchBlt(Display, 0, 0, X / 2, H, Image, 0, 0, W / 2, H);
  StretchBlt(Display, W - X / 2, 0, X / 2, H, Image, W / 2, 0, W / 2, H);
}

// 18 "Expand from bottom"
void ExpandFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/,
                      int32_t Y, uint8_t) {
  StretchBlt(Display, 0, H - Y, W, Y, Image, 0, 0, W, H);
}

// 19 "Expand from top"
void ExpandFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/,
                   int32_t Y, uint8_t) {
  StretchBlt(Display, 0, 0, W, Y, Image, 0, 0, W, H);
}

// 20 "Slide in from bottom"
void SlideInFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/,
                       int32_t Y, uint8_t) {
  BitBlt(Display, 0, H - Y, W, H, Image, 0, 0);
}

// 21 "Slide in from top"
void SlideInFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/,
                    int32_t Y, uint8_t) {
  BitBlt(Display, 0, Y - H, W, H, Image, 0, 0);
}

// 22 "Reveal from top"
void RevealFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t /*H*/, int32_t /*X*/,
                   int32_t Y, uint8_t) {
  BitBlt(Display, 0, 0, W, Y, Image, 0, 0);
}

// 23 "Reveal from bottom"
void RevealFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/,
                      int32_t Y, uint8_t) {
  BitBlt(Display, 0, H - Y, W, Y, Image, 0, H - Y);
}

// 24 "Expand in from bottom"
void ExpandInFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/,
                        int32_t Y, uint8_t) {
  StretchBlt(Display, 0, 0, W, 2 * H - Y, Image, 0, 0, W, Y);
}

// 25 "Expand in from top"
void ExpandInFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t /*X*/,
                     int32_t Y, uint8_t) {
  StretchBlt(Display, 0, Y - H, W, 2 * H - Y, Image, 0, H - Y, W, Y);
}

// 26 "Expand in to middle (horiz)"
void ExpandInToMiddleHoriz(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                           int32_t /*X*/, int32_t Y, uint8_t) {
  StretchBlt(Display, 0, Y - H, W, 3 * H - 2 * Y, Image, 0, (H - Y) / 2, W, Y);
}

// 27 "Expand out from middle (horiz)"
void ExpandOutFromMiddleHoriz(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                              int32_t /*X*/, int32_t Y, uint8_t) {
  StretchBlt(Display, 0, (H - Y) / 2, W, Y, Image, 0, 0, W, H);
}

// 28 "Reveal from middle (horiz)"
void RevealFromMiddleHoriz(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                           int32_t /*X*/, int32_t Y, uint8_t) {
  BitBlt(Display, 0, (H - Y) / 2, W, Y, Image, 0, (H - Y) / 2);
}

// 29 "Slide in from top / bottom"
void SlideInFromTopBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                          int32_t /*X*/, int32_t Y, uint8_t) {
  BitBlt(Display, 0, 0, W, Y / 2, Image, 0, 0);
  BitBlt(Display, 0, H - Y / 2, W, Y / 2, Image, 0, H - Y / 2);
}

// 30 "Expand in from top / bottom"
void ExpandInFromTopBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                           int32_t /*X*/, int32_t Y, uint8_t) {
  StretchBlt(Display, 0, 0, W, Y / 2, Image, 0, 0, W, H / 2);
  StretchBlt(Display, 0, H - Y / 2, W, Y / 2, Image, 0, H / 2, W, H / 2);
}

// 35 "Expand from bottom right"
void ExpandFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t) {
  StretchBlt(Display, W - X, H - Y, X, Y, Image, 0, 0, W, H);
}

// 36 "Expand from top right"
void ExpandFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t) {
  StretchBlt(Display, W - X, 0, X, Y, Image, 0, 0, W, H);
}

// 37 "Expand from top left"
void ExpandFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t) {
  StretchBlt(Display, 0, 0, X, Y, Image, 0, 0, W, H);
}

// 38 "Expand from bottom left"
void ExpandFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, uint8_t) {
  StretchBlt(Display, 0, H - Y, X, Y, Image, 0, 0, W, H);
}

// 39 "Slide in from bottom right"
void SlideInFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                            int32_t Y, uint8_t) {
  BitBlt(Display, W - X, H - Y, W, H, Image, 0, 0);
}

// 40 "Slide in from top right"
void SlideInFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t) {
  BitBlt(Display, W - X, Y - H, W, H, Image, 0, 0);
}

// 41 "Slide in from top left"
void SlideInFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t) {
  BitBlt(Display, X - W, Y - H, W, H, Image, 0, 0);
}

// 42 "Slide in from bottom left"
void SlideInFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t) {
  BitBlt(Display, X - W, H - Y, W, H, Image, 0, 0);
}

// 43 "Reveal from top left"
void RevealFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t /*W*/, int32_t /*H*/,
                       int32_t X, int32_t Y, uint8_t) {
  BitBlt(Display, 0, 0, X, Y, Image, 0, 0);
}

// 44 "Reveal from bottom left"
void RevealFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t /*W*/, int32_t H,
                          int32_t X, int32_t Y, uint8_t) {
  BitBlt(Display, 0, H - Y, X, Y, Image, 0, H - Y);
}

// 45 "Reveal from bottom right"
void RevealFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t) {
  BitBlt(Display, W - X, H - Y, X, Y, Image, W - X, H - Y);
}

// 46 "Reveal from top right"
void RevealFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t /*H*/, int32_t X,
                        int32_t Y, uint8_t) {
  BitBlt(Display, W - X, 0, X, Y, Image, W - X, 0);
}

// 47 "Appear and Contract to top left"
void AppearAndContractToTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t Y, uint8_t) {
  StretchBlt(Display, 0, 0, 2 * W - X, 2 * H - Y, Image, 0, 0, X, Y);
}

// 48 "Appear and Contract to bottom left"
void AppearAndContractToBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                   int32_t X, int32_t Y, uint8_t) {
  StretchBlt(Display, 0, Y - H, 2 * W - X, 2 * H - Y, Image, 0, H - Y, X, Y);
}

// 49 "Appear and Contract to bottom right"
void AppearAndContractToBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                    int32_t X, int32_t Y, uint8_t) {
  StretchBlt(Display, X - W, Y - H, 2 * W - X, 2 * H - Y, Image, W - X, H - Y, X, Y);
}

// 50 "Appear and Contract to top right"
void AppearAndContractToTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                 int32_t X, int32_t Y, uint8_t) {
  StretchBlt(Display, X - W, 0, 2 * W - X, 2 * H - Y, Image, W - X, 0, X, Y);
}

// 51 "Appear and Contract to middle"
void AppearAndContractToMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t) {
  StretchBlt(Display, X - W, Y - H, 3 * W - 2 * X, 3 * H - 2 * Y, Image, (W - X) / 2, (H - Y) / 2,
             X, Y);
}

// 52 "Expand out from centre"
void ExpandOutFromCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t) {
  StretchBlt(Display, (W - X) / 2, (H - Y) / 2, X, Y, Image, 0, 0, W, H);
}

// 53 "Reveal out from centre"
void RevealOutFromCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t) {
  BitBlt(Display, (W - X) / 2, (H - Y) / 2, X, Y, Image, (W - X) / 2, (H - Y) / 2);
}

}  // namespace effects
