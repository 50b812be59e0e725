// The motion family's helpers: shared by motion.cpp and its tests, not part of the module's
// interface.
#pragma once
#include <cstdint>

#include "effects/effect.h"

namespace effects {

// Draws Src turned by Angle (radians, counter-clockwise on screen when positive) about the
// column CX and the row from the bottom CY, in 16.16 fixed point: every pixel of Dst whose
// turned position falls inside Src takes that Src pixel, the others are left as they are.
// With S = Trunc(sin(-Angle) * 65536), C = Trunc(cos(-Angle) * 65536), u = x + 1 - CX and
// v = Hs - y - CY for Dst's pixel (x, y counted from the top), the source is column
// CX + ((u*C - v*S) asr 16) and row from the bottom CY + ((u*S + v*C) asr 16). Both bitmaps
// have Src's size. The pixel data is addressed directly; Dst's clip is not consulted.
void RotateBitmap(TBitmap& Dst, const TBitmap& Src, int32_t CX, int32_t CY, long double Angle);

}  // namespace effects
