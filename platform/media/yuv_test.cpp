/*
 * Holds the integer converter to three references: BT.709 worked out in doubles, its own planes
 * for a picture padded by hand, and libswscale. The layout test first proves the plain top-down
 * 32-bit conversion against the real values, then takes those planes as the exact bytes the other
 * layouts must give, so read a failure in its first half before one in its second. Pictures come
 * from a seeded generator, so a failing case repeats exactly. Output planes start out filled with
 * a marker byte, which lets writes beyond a row's samples show.
 */
#include "platform/media/yuv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// BT.709 in limited range, in real numbers: Y, U, V of an RGB colour.
struct Real {
  double y, u, v;
};
// Dividing b - l by 2 * (1 - kb), its largest possible spread, brings chroma to within 127.5 of
// zero before the 224/255 scale. For pure red l is 54.2, so v = 128 + 224/255 * 200.8 / 1.5748 =
// 240, the top of the range.
Real Bt709(double r, double g, double b) {
  const double kr = 0.2126, kb = 0.0722, l = kr * r + (1 - kr - kb) * g + kb * b;
  return {16 + 219.0 / 255 * l, 128 + 224.0 / 255 * (b - l) / (2 * (1 - kb)),
          128 + 224.0 / 255 * (r - l) / (2 * (1 - kr))};
}
Real Bt709(uint32_t rgb) {
  return Bt709(double(rgb >> 16 & 0xFF), double(rgb >> 8 & 0xFF), double(rgb & 0xFF));
}

// The fixed-point coefficients round to within this much of the real value.
constexpr double kNearest = 0.5 + 0.02;

TEST(Yuv, ColoursHaveTheirBt709Values) {
  // The wanted values are the real ones rounded to nearest. For 0x808080, y is 16 + 219 * 128 /
  // 255 = 125.93, hence 126, and equal channels cancel in both chroma sums.
  const struct {
    uint32_t rgb;
    media::Yuv want;
  } table[] = {
      {0x000000, {16, 128, 128}}, {0xFFFFFF, {235, 128, 128}}, {0x808080, {126, 128, 128}},
      {0xFF0000, {63, 102, 240}}, {0x00FF00, {173, 42, 26}},   {0x0000FF, {32, 240, 118}},
      {0xFFFF00, {219, 16, 138}}, {0x00FFFF, {188, 154, 16}},  {0xFF00FF, {78, 214, 230}},
      {0x102030, {42, 137, 120}}, {0xC08040, {134, 93, 159}},
  };
  for (const auto& c : table) {
    const media::Yuv got = media::ToYuv(c.rgb);
    // The samples are cast to int because a uint8_t would be streamed as a character.
    EXPECT_EQ(got, c.want) << std::hex << c.rgb << std::dec << ": " << int(got.y) << " "
                           << int(got.u) << " " << int(got.v);
  }
  // Every colour on a grid of steps of 5 rounds to its nearest value.
  for (uint32_t r = 0; r < 256; r += 5)
    for (uint32_t g = 0; g < 256; g += 5)
      for (uint32_t b = 0; b < 256; b += 5) {
        const uint32_t rgb = r << 16 | g << 8 | b;
        const media::Yuv got = media::ToYuv(rgb);
        const Real want = Bt709(rgb);
        ASSERT_LE(std::abs(got.y - want.y), kNearest) << std::hex << rgb;
        ASSERT_LE(std::abs(got.u - want.u), kNearest) << std::hex << rgb;
        ASSERT_LE(std::abs(got.v - want.v), kNearest) << std::hex << rgb;
      }
}

// The shift drops the lowest eight bits, which repeat after short periods in a generator modulo
// 2^32, and leaves 24 bits, enough for one 0x00RRGGBB colour. The state s advances with each call,
// so the order of calls decides the picture.
uint32_t Noise(uint32_t& s) { return (s = s * 1664525u + 1013904223u) >> 8; }

struct Planes {
  int w, h;  // even
  ptrdiff_t ys, cs;
  std::vector<uint8_t> y, u, v;
  // The strides are declared before the vectors because members are initialised in declaration
  // order and the vector sizes are computed from ys and cs.
  Planes(int w_, int h_, int gap)
      : w(w_),
        h(h_),
        ys(w_ + gap),
        cs(w_ / 2 + gap),
        y(size_t(ys) * size_t(h_), 0xAA),
        u(size_t(cs) * size_t(h_ / 2), 0xAA),
        v(size_t(cs) * size_t(h_ / 2), 0xAA) {}
  // The pointers go into this object's vectors, so the image is good only while the object lives.
  media::Yuv420Image Image() { return {y.data(), u.data(), v.data(), ys, cs, cs}; }
  // The samples alone, without the gaps at the rows' ends.
  std::vector<uint8_t> Samples() const {
    std::vector<uint8_t> out;
    for (int r = 0; r < h; ++r) out.insert(out.end(), &y[size_t(r * ys)], &y[size_t(r * ys + w)]);
    for (const auto* p : {&u, &v})
      for (int r = 0; r < h / 2; ++r)
        out.insert(out.end(), &(*p)[size_t(r * cs)], &(*p)[size_t(r * cs + w / 2)]);
    return out;
  }
  // With w = 8 and a gap of 3, luma columns 8 to 10 and chroma columns 4 to 6 of each row must
  // still hold the fill byte. Without a gap there is nothing to look at and the answer is true.
  bool GapsUntouched() const {
    for (int r = 0; r < h; ++r)
      for (ptrdiff_t x = w; x < ys; ++x)
        if (y[size_t(r * ys + x)] != 0xAA) return false;
    for (const auto* p : {&u, &v})
      for (int r = 0; r < h / 2; ++r)
        for (ptrdiff_t x = w / 2; x < cs; ++x)
          if ((*p)[size_t(r * cs + x)] != 0xAA) return false;
    return true;
  }
};

// A picture of odd or even sides in every layout the encoders are given gives the planes of
// the same picture padded by hand, top-down in 32 bits; those are the real BT.709 values of
// each pixel and of each 2 x 2 block's mean colour.
TEST(Yuv, EveryLayoutGivesThePlanesOfThePaddedPicture) {
  const uint32_t pad = 0x3366CC;
  // The sizes take even and odd sides in each combination. At 1 x 1 three quarters of the only
  // block is pad, and 33 x 17 pads to rows of 34, long enough for a vector loop of eight lanes and
  // its remainder.
  for (const auto& [w, h] : {std::pair{8, 4}, {7, 4}, {8, 5}, {7, 5}, {1, 1}, {33, 17}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    uint32_t seed = uint32_t(w * 31 + h);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (uint32_t& p : px) p = Noise(seed) & 0xFFFFFF;
    const int W = w + (w & 1), H = h + (h & 1);
    std::vector<uint32_t> padded(size_t(W) * size_t(H), pad);
    for (int y = 0; y < h; ++y)
      std::memcpy(&padded[size_t(y * W)], &px[size_t(y * w)], size_t(w) * 4);

    media::YuvConverter conv;
    Planes want(W, H, 0);
    // Both sides are even here, so the converter adds no pad and the 0 cannot reach the planes.
    conv.Convert({reinterpret_cast<const uint8_t*>(padded.data()), W * 4, W, H, 4}, 0,
                 want.Image());
    auto rgb = [&](int x, int y) { return padded[size_t(y * W + x)]; };
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_LE(std::abs(want.y[size_t(y * W + x)] - Bt709(rgb(x, y)).y), kNearest) << x << y;
    for (int y = 0; y < H; y += 2)
      for (int x = 0; x < W; x += 2) {
        // s gathers the mean red, green and blue of the block, with shifts of 16, 8 and 0 for k =
        // 0, 1, 2. The conversion is linear, so the chroma of the mean colour equals the mean of
        // the four chromas.
        double s[3] = {};
        for (const uint32_t c : {rgb(x, y), rgb(x + 1, y), rgb(x, y + 1), rgb(x + 1, y + 1)})
          for (int k = 0; k < 3; ++k) s[k] += double(c >> (16 - 8 * k) & 0xFF) / 4;
        const Real m = Bt709(s[0], s[1], s[2]);
        // Evaluated left to right, and exact because W is even: W = 8, y = 2, x = 4 gives 1 * 8 /
        // 2 + 2 = 6, the third sample of the second chroma row.
        const size_t i = size_t(y / 2 * W / 2 + x / 2);
        ASSERT_LE(std::abs(want.u[i] - m.u), kNearest) << x << " " << y;
        ASSERT_LE(std::abs(want.v[i] - m.v), kNearest) << x << " " << y;
      }

    // The layouts: bytes per pixel, bytes added to each row, bottom-up, an odd address, and
    // noise in the fourth byte.
    const struct {
      const char* name;
      int bpp, rowGap;
      bool bottomUp, oddAddress, junkX;
    } layouts[] = {
        {"32 top-down", 4, 0, false, false, false},  {"32 bottom-up", 4, 0, true, false, false},
        {"32 wide rows", 4, 12, false, false, true}, {"32 odd address", 4, 0, true, true, false},
        {"24 bottom-up", 3, 0, true, false, false},  {"24 wide rows", 3, 5, false, true, false},
    };
    for (const auto& l : layouts) {
      SCOPED_TRACE(l.name);
      const ptrdiff_t stride = ptrdiff_t(w) * l.bpp + l.rowGap;
      // The spare byte at the end keeps the last row inside the buffer when base is moved on by
      // one.
      std::vector<uint8_t> buf(size_t(stride) * size_t(h) + 1, 0x5A);
      uint8_t* base = buf.data() + (l.oddAddress ? 1 : 0);
      for (int y = 0; y < h; ++y) {
        uint8_t* row = base + (l.bottomUp ? h - 1 - y : y) * stride;
        for (int x = 0; x < w; ++x) {
          const uint32_t c = px[size_t(y * w + x)] | (l.junkX ? Noise(seed) << 24 : 0);
          // Copying the low bytes of a little-endian word stores B, G, R and, at four bytes per
          // pixel, X.
          std::memcpy(row + x * l.bpp, &c, size_t(l.bpp));
        }
      }
      // In a bottom-up buffer the picture's top row is stored last. With h = 4 it is storage row
      // 3, and the negative stride walks from there back to base.
      const media::BgrImage in{l.bottomUp ? base + (h - 1) * stride : base,
                               l.bottomUp ? -stride : stride, w, h, l.bpp};
      Planes got(W, H, 3);
      // One converter serves all the layouts of a size, so rows kept from an earlier call must not
      // show in this result.
      conv.Convert(in, pad, got.Image());
      EXPECT_EQ(got.Samples(), want.Samples());
      EXPECT_TRUE(got.GapsUntouched());
    }
  }
}

// The converter stays within 1 of libswscale as the encoders used it (bilinear, BT.709,
// full-range RGB to limited-range YUV) on a photo-like frame.
TEST(Yuv, WithinOneOfLibswscaleOnAPhoto) {
  const int w = 320, h = 180;
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  uint32_t seed = 11;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A 24-bit draw shifted by 21 leaves 0 to 7. The same n is added to all three channels, so
      // the grain moves luma and leaves chroma alone.
      const int n = int(Noise(seed) >> 21);  // a little grain
      const int r = std::clamp(40 + x * 180 / w + n, 0, 255),
                g = std::clamp(200 - y * 150 / h + n, 0, 255),
                b = std::clamp(int(128 + 100 * std::sin(x / 23.0) * std::cos(y / 17.0)) + n, 0,
                               255);
      px[size_t(y * w + x)] = uint32_t(r << 16 | g << 8 | b);
    }
  Planes ours(w, h, 0), theirs(w, h, 0);
  media::YuvConverter().Convert({reinterpret_cast<const uint8_t*>(px.data()), w * 4, w, h, 4}, 0,
                                ours.Image());
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_BGR0, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
  ASSERT_NE(sws, nullptr);
  // The 1 marks the source as full range and the first 0 the output as limited. Then come
  // brightness 0, and contrast and saturation of 1.0 in 16.16 fixed point.
  sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 1,
                           sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(px.data())};
  const int srcStride[1] = {w * 4};
  uint8_t* dst[3] = {theirs.y.data(), theirs.u.data(), theirs.v.data()};
  const int dstStride[3] = {w, w / 2, w / 2};
  sws_scale(sws, src, srcStride, 0, h, dst, dstStride);
  sws_freeContext(sws);
  const std::vector<uint8_t> a = ours.Samples(), b = theirs.Samples();
  ASSERT_EQ(a.size(), b.size());
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  EXPECT_LE(worst, 1);
}

}  // namespace
