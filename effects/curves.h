// Effects of the quarter, curved and elliptic reveals family: 54, 55, 56, 57, 58, 59, 69, 70, 80, 81, 82, 83, 84, 85.
//
// The quarter effects close the new picture in on the centre, as a frame or as four quarters.
// The curved and elliptic reveals copy the whole new picture through one rounded-rectangle
// clip region that grows (or, for 85, a hole that shrinks) with the progress.
#pragma once
#include "effects/effect.h"

void RevealInToCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 54
void QuartersRevealInToMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 55
void QuartersExpandToMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 56
void QuartersSlideInToMiddle(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 57
void CurvedRevealFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 58
void CurvedRevealFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 59
void CurvedRevealFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 69
void CurvedRevealFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 70
void CurvedRevealFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 80
void CurvedRevealFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 81
void CurvedRevealFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 82
void CurvedRevealFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 83
void EllipticRevealOutFromCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 84
void EllipticRevealInToCentre(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y, uint8_t Progress);  // 85
