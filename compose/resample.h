// Resampling of 32-bit bitmaps with pixman: scaled copies with a proper filter (area
// convolution when shrinking, bilinear otherwise), edges padded so no dark fringe appears.
// Coordinates are top-down as everywhere in gdi; rows are bottom-up in memory.
#pragma once
#include "platform/gdi/bitmap.h"

namespace compose {

// Draws the part (fx, fy, fw, fh) of src, in fractions of a pixel, scaled onto the rectangle
// to of dst; what lies outside dst is cut. Shrinking averages the source under each pixel;
// with fast set, or when enlarging, the filter is bilinear. The fourth byte is carried along.
void ScaleRect(const gdi::Bitmap& src, double fx, double fy, double fw, double fh, gdi::Bitmap& dst,
               const gdi::Rect& to, bool fast = false);

// All of src scaled onto the rectangle to of dst.
inline void ScaleInto(const gdi::Bitmap& src, gdi::Bitmap& dst, const gdi::Rect& to) {
  ScaleRect(src, 0, 0, src.Width(), src.Height(), dst, to);
}

}  // namespace compose
