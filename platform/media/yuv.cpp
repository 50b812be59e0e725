#include "platform/media/yuv.h"

#include <algorithm>
#include <cstring>

namespace media {
namespace {

// BT.709 (Kr 0.2126, Kb 0.0722) to limited range in 16-bit fixed point: luma 219/255 of the
// weighted sum, chroma 224/255 of the scaled differences. Each set sums to the exact range
// (white 235, grey chroma 128).
constexpr int32_t kYR = 11966, kYG = 40254, kYB = 4064;
constexpr int32_t kUR = -6596, kUG = -22188, kUB = 28784;
constexpr int32_t kVR = 28784, kVG = -26145, kVB = -2639;
constexpr int32_t kYOffset = (16 << 16) + (1 << 15);
// Chroma takes the sum of four pixels: two more bits.
constexpr int32_t kCOffset = (128 << 18) + (1 << 17);

// The loops below are written for the compiler's vectorizer: 32-bit lanes, no branches.
// Their integer results do not depend on how many lanes it chose. (A thread sanitizer's
// process is not yet set up when the clones' resolver runs at load, so it gets one version.)
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define QF_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QF_VECTOR_CLONES
#endif

QF_VECTOR_CLONES
void LumaRow(const uint32_t* __restrict s, uint8_t* __restrict y, int n) {
  for (int i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    const int32_t b = int32_t(p & 0xFF), g = int32_t((p >> 8) & 0xFF),
                  r = int32_t((p >> 16) & 0xFF);
    y[i] = uint8_t((kYR * r + kYG * g + kYB * b + kYOffset) >> 16);
  }
}

// n chroma samples from two rows of 2n pixels.
QF_VECTOR_CLONES
void ChromaRow(const uint32_t* __restrict a, const uint32_t* __restrict b, uint8_t* __restrict u,
               uint8_t* __restrict v, int n) {
  for (int i = 0; i < n; ++i) {
    const uint32_t p0 = a[2 * i], p1 = a[2 * i + 1], p2 = b[2 * i], p3 = b[2 * i + 1];
    // Red and blue summed side by side in 16-bit halves (4 x 255 fits).
    const uint32_t rb = (p0 & 0xFF00FF) + (p1 & 0xFF00FF) + (p2 & 0xFF00FF) + (p3 & 0xFF00FF);
    const uint32_t g =
        ((p0 >> 8) & 0xFF) + ((p1 >> 8) & 0xFF) + ((p2 >> 8) & 0xFF) + ((p3 >> 8) & 0xFF);
    const int32_t sr = int32_t(rb >> 16), sg = int32_t(g), sb = int32_t(rb & 0xFFFF);
    u[i] = uint8_t((kUR * sr + kUG * sg + kUB * sb + kCOffset) >> 18);
    v[i] = uint8_t((kVR * sr + kVG * sg + kVB * sb + kCOffset) >> 18);
  }
}

}  // namespace

Yuv ToYuv(uint32_t rgb) {
  const uint32_t p[2] = {rgb, rgb};
  Yuv c;
  LumaRow(p, &c.y, 1);
  ChromaRow(p, p, &c.u, &c.v, 1);
  return c;
}

void YuvConverter::Convert(const BgrImage& in, uint32_t pad, const Yuv420Image& out) {
  const int w = in.width + (in.width & 1), h = in.height + (in.height & 1);
  if (w <= 0 || h <= 0) return;
  pad &= 0xFFFFFF;
  // Rows are read in place when they are whole 32-bit pixels of an even width, aligned.
  const bool inPlace = in.bytesPerPixel == 4 && w == in.width &&
                       (reinterpret_cast<uintptr_t>(in.top) & 3) == 0 && (in.stride & 3) == 0;
  if (!inPlace || h != in.height) rows_.resize(2 * size_t(w));
  auto row = [&](int y, uint32_t* into) -> const uint32_t* {
    if (y >= in.height) {
      std::fill(into, into + w, pad);
      return into;
    }
    const uint8_t* s = in.top + ptrdiff_t(y) * in.stride;
    if (inPlace) return reinterpret_cast<const uint32_t*>(s);
    if (in.bytesPerPixel == 4) {
      std::memcpy(into, s, size_t(in.width) * 4);
    } else {
      for (int x = 0; x < in.width; ++x)
        into[x] = uint32_t(s[3 * x]) | uint32_t(s[3 * x + 1]) << 8 | uint32_t(s[3 * x + 2]) << 16;
    }
    if (w != in.width) into[w - 1] = pad;
    return into;
  };
  for (int y = 0; y < h; y += 2) {
    const uint32_t* a = row(y, rows_.data());
    const uint32_t* b = row(y + 1, rows_.data() + w);
    LumaRow(a, out.y + ptrdiff_t(y) * out.yStride, w);
    LumaRow(b, out.y + ptrdiff_t(y + 1) * out.yStride, w);
    ChromaRow(a, b, out.u + ptrdiff_t(y / 2) * out.uStride, out.v + ptrdiff_t(y / 2) * out.vStride,
              w / 2);
  }
}

}  // namespace media
