#include "compose/resample.h"

#include <pixman.h>

#include <algorithm>
#include <cstdlib>

namespace compose {
namespace {

// A bitmap seen by pixman. Rows are bottom-up in memory, so pixman sees the picture upside
// down: y is mirrored in every rectangle and transform handed to it.
struct PixImage {
  pixman_image_t* img = nullptr;
  explicit PixImage(const gdi::Bitmap& b) {
    img = pixman_image_create_bits(PIXMAN_a8r8g8b8, b.Width(), b.Height(), const_cast<uint32_t*>(b.Bits()),
                                   b.Width() * 4);
  }
  ~PixImage() {
    if (img) pixman_image_unref(img);
  }
  PixImage(const PixImage&) = delete;
  PixImage& operator=(const PixImage&) = delete;
};

}  // namespace

void ScaleRect(const gdi::Bitmap& src, double fx, double fy, double fw, double fh, gdi::Bitmap& dst,
               const gdi::Rect& to, bool fast) {
  if (src.IsEmpty() || dst.IsEmpty() || to.IsEmpty() || fw <= 0 || fh <= 0) return;
  const gdi::Rect clip = gdi::Intersect(to, dst.BoundsRect());
  if (clip.IsEmpty()) return;
  PixImage s(src), d(dst);
  if (!s.img || !d.img) return;
  const double kx = fw / to.Width(), ky = fh / to.Height();
  // pixman maps the destination pixel centre (X + 0.5, Y + 0.5) to the source point
  // (X + 0.5) * k + off. In its mirrored rows the part of src starts at H - fy - fh and the
  // rectangle to at dst's H - to.Bottom.
  const double offX = fx - to.Left * kx;
  const double offY = (src.Height() - fy - fh) - (dst.Height() - to.Bottom) * ky;
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  t.matrix[0][0] = pixman_double_to_fixed(kx);
  t.matrix[1][1] = pixman_double_to_fixed(ky);
  t.matrix[0][2] = pixman_double_to_fixed(offX);
  t.matrix[1][2] = pixman_double_to_fixed(offY);
  pixman_image_set_transform(s.img, &t);
  pixman_image_set_repeat(s.img, PIXMAN_REPEAT_PAD);
  pixman_fixed_t* params = nullptr;
  int n = 0;
  if (!fast && (kx > 1.0 || ky > 1.0)) {
    params = pixman_filter_create_separable_convolution(
        &n, pixman_double_to_fixed(std::max(kx, 1.0)), pixman_double_to_fixed(std::max(ky, 1.0)),
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 2, 2);
  }
  if (params) {
    pixman_image_set_filter(s.img, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    free(params);
  } else {
    pixman_image_set_filter(s.img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  const int32_t cTop = dst.Height() - clip.Bottom;
  pixman_image_composite32(PIXMAN_OP_SRC, s.img, nullptr, d.img, clip.Left, cTop, 0, 0, clip.Left, cTop,
                           clip.Width(), clip.Height());
}

}  // namespace compose
