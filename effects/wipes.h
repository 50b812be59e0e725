// Effects of the straight, corner and centre wipes family: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
// 13, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
// 45, 46, 47, 48, 49, 50, 51, 52, 53.
//
// Each is one or two block copies of Image onto Display, plain or stretched, whose rectangles
// are linear in X and Y: a reveal copies in place, a slide moves the whole picture at its
// size, an expand stretches.
#pragma once
#include "effects/effect.h"

// Horizontal, full height.
void ExpandFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress);  // 1
void ExpandFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t Progress);  // 2
void SlideInFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);  // 3
void SlideInFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress);  // 4
void RevealFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t Progress);  // 5
void RevealFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress);  // 6
void ExpandInFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);  // 7
void ExpandInFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);  // 8
void ExpandInToMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);  // 9
void ExpandOutFromMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t Progress);  // 10
void RevealOutFromMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t Progress);  // 11
void RevealInFromSides(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);  // 12
void ExpandInFromSides(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);  // 13

// Vertical, full width.
void ExpandFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);  // 18
void ExpandFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                   int32_t Y, uint8_t Progress);  // 19
void SlideInFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);  // 20
void SlideInFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t Progress);  // 21
void RevealFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                   int32_t Y, uint8_t Progress);  // 22
void RevealFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);  // 23
void ExpandInFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t Progress);  // 24
void ExpandInFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress);  // 25
void ExpandInToMiddleHoriz(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t Progress);  // 26
void ExpandOutFromMiddleHoriz(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                              int32_t X, int32_t Y, uint8_t Progress);  // 27
void RevealFromMiddleHoriz(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t Progress);  // 28
void SlideInFromTopBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, uint8_t Progress);  // 29
void ExpandInFromTopBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t Progress);  // 30

// Corners and centre.
void ExpandFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t Progress);  // 35
void ExpandFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t Progress);  // 36
void ExpandFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);  // 37
void ExpandFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, uint8_t Progress);  // 38
void SlideInFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                            int32_t Y, uint8_t Progress);  // 39
void SlideInFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t Progress);  // 40
void SlideInFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t Progress);  // 41
void SlideInFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t Progress);  // 42
void RevealFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);  // 43
void RevealFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, uint8_t Progress);  // 44
void RevealFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                           int32_t Y, uint8_t Progress);  // 45
void RevealFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t Progress);  // 46
void AppearAndContractToTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                int32_t X, int32_t Y, uint8_t Progress);  // 47
void AppearAndContractToBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                   int32_t X, int32_t Y, uint8_t Progress);  // 48
void AppearAndContractToBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                    int32_t X, int32_t Y, uint8_t Progress);  // 49
void AppearAndContractToTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                                 int32_t X, int32_t Y, uint8_t Progress);  // 50
void AppearAndContractToMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                               int32_t X, int32_t Y, uint8_t Progress);  // 51
void ExpandOutFromCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t Progress);  // 52
void RevealOutFromCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t Progress);  // 53
