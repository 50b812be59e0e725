/*
 * Draws the background tile from hashed noise: three layers of smoothed lattice noise make the
 * cloud and a hash of each pixel's position makes the grain. There is no random state, so the
 * pixels depend on the coordinates and fixed seeds alone. The graphic is built on first use and
 * then shared.
 */
#include "platform/picture/bgtile.h"

#include <algorithm>
#include <cmath>

namespace picture {

namespace {

constexpr int kN = kBackgroundTileSize;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  return h ^ (h >> 15);
}

// Value noise on a lattice of `cells` per side, wrapping at the tile's edges; 0..1.
double Noise(int x, int y, int cells, uint32_t seed) {
  const double step = double(kN) / cells;
  const double fx = x / step, fy = y / step;
  const int x0 = int(fx), y0 = int(fy);
  const double tx = fx - x0, ty = fy - y0;
  const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
  const auto v = [&](int i, int j) {
    // The modulo makes the tile seamless. With 4 cells the step is 32, so x = 127 lies between
    // points 3 and 4, and 4 reads as point 0.
    return (Hash(uint32_t(i % cells), uint32_t(j % cells), seed) & 0xFFFF) / 65535.0;
  };
  const double a = v(x0, y0), b = v(x0 + 1, y0), c = v(x0, y0 + 1), d = v(x0 + 1, y0 + 1);
  const double sx = smooth(tx), sy = smooth(ty);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

}  // namespace

gdi::Bitmap MakeBackgroundTile() {
  gdi::Bitmap b(kN, kN);
  for (int y = 0; y < kN; ++y)
    for (int x = 0; x < kN; ++x) {
      const double cloud =
          0.55 * Noise(x, y, 4, 1) + 0.3 * Noise(x, y, 16, 2) + 0.15 * Noise(x, y, 64, 3);
      const double grain = (Hash(uint32_t(x), uint32_t(y), 4) & 0xFF) / 255.0 - 0.5;
      // The cloud weights sum to 1, so v runs from 9 to 33.
      const double v = 12 + 18 * cloud + 6 * grain;
      const auto ch = [&](double add) {
        return uint32_t(std::clamp(std::lround(v + add), 8L, 40L));
      };
      b.SetPixel(x, y, ch(0) << 16 | ch(0.5) << 8 | ch(2.5));  // a faint blue cast
    }
  return b;
}

std::shared_ptr<const TGraphic> BackgroundTile() {
  static const std::shared_ptr<const TGraphic> tile = GraphicFromBitmap(MakeBackgroundTile());
  return tile;
}

}  // namespace picture
