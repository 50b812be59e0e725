// The rolls family's helpers: shared by rolls.cpp and its tests, not part of the module's
// interface.
#pragma once
#include <cstdint>

#include "effects/effect.h"

namespace effects {

// Width (height) of the roll band for extent E and progress share P: a tenth of E, but no more
// than P at the start and no more than half the remaining distance at the end.
int32_t RollSize(int32_t E, int32_t P);

// Darkens (or lightens) columns Start .. Start + Count - 1 of every row by a tent of offsets
// running from -Amount up toward the middle and back. Blue, green and red are clamped to
// 0..255; the fourth byte is kept. Columns outside the bitmap are skipped.
void ShadeColumnBand(TBitmap& Bitmap, uint8_t Amount, int32_t Start, int32_t Count);
// The same for rows Start .. Start + Count - 1, one offset per row, counted from the band's
// bottom row up. Rows outside the bitmap are skipped.
void ShadeRowBand(TBitmap& Bitmap, uint8_t Amount, int32_t Start, int32_t Count);

}  // namespace effects
