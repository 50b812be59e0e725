// Packed BGR frames to planar YUV 4:2:0, BT.709 in limited range (Y 16-235, U and V 16-240),
// each chroma sample the mean of its 2 x 2 pixels. Integer arithmetic only: the same bytes on
// every machine, whatever instructions the compiler chose.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

// Rows of 32-bit BGRX (the fourth byte ignored) or 24-bit BGR pixels. top points to the top
// row; rows are stride bytes apart, negative for a bottom-up bitmap.
struct BgrImage {
  const uint8_t* top = nullptr;
  ptrdiff_t stride = 0;
  int width = 0, height = 0;
  int bytesPerPixel = 4;
};

// Three planes of (width + 1) & ~1 by (height + 1) & ~1 luma samples and half as many chroma
// samples each way.
struct Yuv420Image {
  uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
  ptrdiff_t yStride = 0, uStride = 0, vStride = 0;
};

// BT.709 limited range of one colour (0x00RRGGBB), as the converter gives it for a 2 x 2 block
// of that colour.
struct Yuv {
  uint8_t y, u, v;
  bool operator==(const Yuv&) const = default;
};
Yuv ToYuv(uint32_t rgb);

class YuvConverter {
 public:
  // Converts in to out; a column and a row added to odd sides have the colour pad
  // (0x00RRGGBB) and take part in the chroma of their blocks.
  void Convert(const BgrImage& in, uint32_t pad, const Yuv420Image& out);

 private:
  std::vector<uint32_t> rows_;  // two rows of 32-bit pixels where in's cannot be read as such
};

}  // namespace media
