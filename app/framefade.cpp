/*
 * Darkens a frame's pixels by a light level worked out from its time.
 */
#include "app/framefade.h"

#include <algorithm>

namespace app {

double FrameFade::Level(uint32_t now) const {
  // end_ is read once because another thread may set it. SetEnd(4100) at 10 fps gives 4000 here,
  // so a 1000 ms fade-out is at 0.5 at 3500.
  const uint32_t last = end_, end = last == kUnknown ? last : last - frameMs_;
  double k = 1;
  if (in_) k = std::min(k, double(now - start_) / in_);
  if (out_ && end != kUnknown)
    k = std::min(k, int32_t(end - now) <= 0 ? 0.0 : double(end - now) / out_);
  return k;
}

void FrameFade::Apply(uint32_t* px, size_t n, uint32_t now) const {
  const double k = Level(now);
  if (k >= 1) return;
  const uint32_t f = uint32_t(std::max(0.0, k) * 256);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = px[i];
    // Red and blue are scaled in one multiplication; the masks drop the bits that spill between
    // channels.
    px[i] = ((((v & 0xFF00FF) * f) >> 8) & 0xFF00FF) | ((((v & 0xFF00) * f) >> 8) & 0xFF00);
  }
}

}  // namespace app
