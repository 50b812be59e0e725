// Effects of the push, squeeze and pivot effects family: 120, 121, 122, 123, 129, 130, 131, 132,
// 133, 134, 135, 136.
//
// A push moves (or squeezes) the base frame out of the way and copies the entering edge of the
// new picture into the freed band. A pivot swings the new picture into place about a point
// just beyond one of the frame's corners, drawn with RotateBitmap.
#pragma once
#include <cstdint>

#include "effects/effect.h"

// Draws Src turned by Angle (radians, counter-clockwise on screen when positive) about the
// column CX and the row from the bottom CY, in 16.16 fixed point: every pixel of Dst whose
// turned position falls inside Src takes that Src pixel, the others are left as they are.
// With S = Trunc(sin(-Angle) * 65536), C = Trunc(cos(-Angle) * 65536), u = x + 1 - CX and
// v = Hs - y - CY for Dst's pixel (x, y counted from the top), the source is column
// CX + ((u*C - v*S) asr 16) and row from the bottom CY + ((u*S + v*C) asr 16). Both bitmaps
// have Src's size. The pixel data is addressed directly; Dst's clip is not consulted.
void RotateBitmap(TBitmap& Dst, const TBitmap& Src, int32_t CX, int32_t CY, long double Angle);

void PivotFromTopLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);  // 120
void PivotFromBottomLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t Progress);  // 121
void PivotFromTopRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);  // 122
void PivotFromBottomRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H,
                          int32_t X, int32_t Y, uint8_t Progress);  // 123

void PushRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
               int32_t Y, uint8_t Progress);  // 129
void PushLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
              int32_t Y, uint8_t Progress);  // 130
void PushAndSqueezeRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                         int32_t Y, uint8_t Progress);  // 131
void PushAndSqueezeLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t Progress);  // 132
void PushDown(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
              int32_t Y, uint8_t Progress);  // 133
void PushUp(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
            uint8_t Progress);  // 134
void PushAndSqueezeDown(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t Progress);  // 135
void PushAndSqueezeUp(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);  // 136
