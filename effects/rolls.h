// Effects of the unroll and build-up wipes family: 14, 15, 16, 17, 31, 32, 33, 34.
//
// The unroll effects draw the new picture up to a roll that travels across the frame; the roll
// is a mirrored, shaded band of the columns (rows) just beyond it. The build-up effects stretch
// a narrow strip of the new picture over the part not yet covered.
#pragma once
#include <cstdint>

#include "effects/effect.h"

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

void UnrollFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t Progress);
void UnrollFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress);
void BuildUpFromRight(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);
void BuildUpFromLeft(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                     int32_t Y, uint8_t Progress);
void UnrollFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                   int32_t Y, uint8_t Progress);
void UnrollFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                      int32_t Y, uint8_t Progress);
void BuildUpFromBottom(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                       int32_t Y, uint8_t Progress);
void BuildUpFromTop(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                    int32_t Y, uint8_t Progress);
