// Effects of the pixel effects family: 119, 168, 169, 170, 171, 172.
//
// They work on pixel values rather than on a revealed outline, reading and writing the raw
// rows of Display and Image (storage order: bottom row first, each row left to right). Blue,
// green and red move toward Image by the blend step d += ((s - d) * A) asr 8, A in 0..256;
// the fourth byte changes only where a whole pixel is copied. The seeded effects draw from a
// generator of their own seeded with Image's handle, so every frame of one transition sees
// the same draws and the process generator is never touched.
#pragma once
#include "effects/effect.h"

// Blends the Width x Height rectangle at (Left, Top) of Dst toward the same rectangle of Src by
// Percent (0..100), blue, green and red only. The part of the rectangle outside either bitmap
// is left out.
void BlendRect(TBitmap& Dst, const TBitmap& Src, int32_t Percent, int32_t Left, int32_t Top,
               int32_t Width, int32_t Height);

void Fade(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
          uint8_t Progress);  // 119
void Pixelate(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
              uint8_t Progress);  // 168
void Dissolve(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
              uint8_t Progress);  // 169
void RandomBarsHorizontal(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                          int32_t Y, uint8_t Progress);  // 170
void RandomBarsVertical(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X,
                        int32_t Y, uint8_t Progress);  // 171
void ChannelMix(TBitmap& Display, const TBitmap& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
                uint8_t Progress);  // 172
