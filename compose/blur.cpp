#include "compose/blur.h"

#include <algorithm>
#include <vector>

namespace compose {
namespace {

constexpr int kReduce = 8;

// Area average of the rectangle (cx, cy, cw, ch) of src (top-down coordinates) into small,
// each small pixel the mean of the source pixels in its cell. The rows of a cell are summed
// column by column in two 16-bit lanes per word (blue and red, green and the fourth byte),
// which holds up to 256 rows; then the columns of each cell.
void AreaReduce(const gdi::Bitmap& src, int32_t cx, int32_t cy, int32_t cw, int32_t ch,
                gdi::Bitmap& small) {
  const int32_t w = small.Width(), h = small.Height();
  std::vector<int32_t> x0(size_t(w) + 1);
  for (int32_t i = 0; i <= w; ++i) x0[size_t(i)] = int32_t(int64_t(i) * cw / w);
  std::vector<uint32_t> rb(static_cast<size_t>(cw)), ga(static_cast<size_t>(cw));
  std::vector<uint64_t> wide(size_t(cw) * 3);
  for (int32_t j = 0; j < h; ++j) {
    const int32_t y0 = cy + int32_t(int64_t(j) * ch / h);
    const int32_t y1 = std::max(cy + int32_t(int64_t(j + 1) * ch / h), y0 + 1);
    std::fill(wide.begin(), wide.end(), 0u);
    for (int32_t c0 = y0; c0 < y1; c0 += 256) {
      std::fill(rb.begin(), rb.end(), 0u);
      std::fill(ga.begin(), ga.end(), 0u);
      for (int32_t y = c0, ce = std::min(y1, c0 + 256); y < ce; ++y) {
        const uint32_t* row = src.Scanline(y) + cx;
        uint32_t* __restrict a = rb.data();
        uint32_t* __restrict b = ga.data();
        for (int32_t x = 0; x < cw; ++x) {
          a[x] += row[x] & 0x00FF00FFu;
          b[x] += (row[x] >> 8) & 0x00FF00FFu;
        }
      }
      for (int32_t x = 0; x < cw; ++x) {
        wide[size_t(x) * 3] += rb[size_t(x)] & 0xFFFF;
        wide[size_t(x) * 3 + 1] += ga[size_t(x)] & 0xFFFF;
        wide[size_t(x) * 3 + 2] += rb[size_t(x)] >> 16;
      }
    }
    uint32_t* out = small.Scanline(j);
    for (int32_t i = 0; i < w; ++i) {
      const int32_t a0 = x0[size_t(i)], a1 = std::max(x0[size_t(i) + 1], a0 + 1);
      uint64_t b = 0, g = 0, r = 0;
      for (int32_t x = a0; x < a1; ++x) {
        b += wide[size_t(x) * 3];
        g += wide[size_t(x) * 3 + 1];
        r += wide[size_t(x) * 3 + 2];
      }
      const uint64_t n = uint64_t(y1 - y0) * uint64_t(a1 - a0);
      out[i] = uint32_t(((r / n) << 16) | ((g / n) << 8) | (b / n));
    }
  }
}

// Enlarges small onto all of dst bilinearly (pixel centres aligned, edges held): each row of
// small is widened once, then every row of dst is a blend of two widened rows.
void Enlarge(const gdi::Bitmap& small, gdi::Bitmap& dst) {
  const int32_t sw = small.Width(), sh = small.Height(), W = dst.Width(), H = dst.Height();
  struct Tap {
    int32_t i0, i1;
    uint32_t f;  // weight of i1, 0..256
  };
  auto taps = [](int32_t n, int32_t N) {
    std::vector<Tap> t(static_cast<size_t>(N));
    for (int32_t k = 0; k < N; ++k) {
      const double s = std::clamp((k + 0.5) * n / N - 0.5, 0.0, double(n - 1));
      const int32_t i0 = int32_t(s);
      t[size_t(k)] = {i0, std::min(i0 + 1, n - 1), uint32_t((s - i0) * 256 + 0.5)};
    }
    return t;
  };
  const std::vector<Tap> tx = taps(sw, W), ty = taps(sh, H);
  auto lerp = [](uint32_t p, uint32_t q, uint32_t f) {
    const uint32_t rb = ((p & 0xFF00FF) * (256 - f) + (q & 0xFF00FF) * f) >> 8;
    const uint32_t g = ((p & 0xFF00) * (256 - f) + (q & 0xFF00) * f) >> 8;
    return (rb & 0xFF00FF) | (g & 0xFF00);
  };
  std::vector<uint32_t> wide(size_t(sh) * size_t(W));
  for (int32_t j = 0; j < sh; ++j) {
    const uint32_t* in = small.Scanline(j);
    uint32_t* o = &wide[size_t(j) * size_t(W)];
    for (int32_t x = 0; x < W; ++x)
      o[x] = lerp(in[tx[size_t(x)].i0], in[tx[size_t(x)].i1], tx[size_t(x)].f);
  }
  for (int32_t y = 0; y < H; ++y) {
    const Tap t = ty[size_t(y)];
    const uint32_t* __restrict p = &wide[size_t(t.i0) * size_t(W)];
    const uint32_t* __restrict q = &wide[size_t(t.i1) * size_t(W)];
    uint32_t* __restrict o = dst.Scanline(y);
    const uint32_t f = t.f, nf = 256 - f;
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t rb = ((p[x] & 0xFF00FF) * nf + (q[x] & 0xFF00FF) * f) >> 8;
      const uint32_t g = ((p[x] & 0xFF00) * nf + (q[x] & 0xFF00) * f) >> 8;
      o[x] = (rb & 0xFF00FF) | (g & 0xFF00);
    }
  }
}

// One box pass of radius r over n values spaced by stride, edges held; 3 channels.
void BoxLine(uint32_t* p, int32_t n, int32_t stride, int32_t r, std::vector<uint32_t>& tmp) {
  tmp.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) tmp[size_t(i)] = p[size_t(i) * size_t(stride)];
  auto at = [&](int32_t i) { return tmp[size_t(std::clamp(i, 0, n - 1))]; };
  uint32_t sb = 0, sg = 0, sr = 0;
  for (int32_t i = -r; i <= r; ++i) {
    const uint32_t v = at(i);
    sb += v & 0xFF;
    sg += (v >> 8) & 0xFF;
    sr += (v >> 16) & 0xFF;
  }
  const uint32_t d = uint32_t(2 * r + 1);
  for (int32_t i = 0; i < n; ++i) {
    p[size_t(i) * size_t(stride)] = ((sr / d) << 16) | ((sg / d) << 8) | (sb / d);
    const uint32_t in = at(i + r + 1), out = at(i - r);
    sb += (in & 0xFF) - (out & 0xFF);
    sg += ((in >> 8) & 0xFF) - ((out >> 8) & 0xFF);
    sr += ((in >> 16) & 0xFF) - ((out >> 16) & 0xFF);
  }
}

}  // namespace

void BlurredBackdrop(const gdi::Bitmap& src, gdi::Bitmap& dst, int keep) {
  const int32_t W = dst.Width(), H = dst.Height();
  if (W <= 0 || H <= 0) return;
  if (src.IsEmpty()) {
    dst.Fill(gdi::clBlack);
    return;
  }
  // The part of src that covers the frame's shape, centred.
  int32_t cw = src.Width(), ch = src.Height();
  if (int64_t(cw) * H > int64_t(ch) * W) cw = std::max<int32_t>(1, int32_t(int64_t(ch) * W / H));
  else ch = std::max<int32_t>(1, int32_t(int64_t(cw) * H / W));
  const int32_t cx = (src.Width() - cw) / 2, cy = (src.Height() - ch) / 2;

  const int32_t sw = std::clamp((W + kReduce - 1) / kReduce, 1, cw),
                sh = std::clamp((H + kReduce - 1) / kReduce, 1, ch);
  gdi::Bitmap small(sw, sh);
  AreaReduce(src, cx, cy, cw, ch, small);

  const int32_t r = std::max(1, sh / 16);
  std::vector<uint32_t> tmp;
  for (int pass = 0; pass < 3; ++pass) {
    for (int32_t y = 0; y < sh; ++y) BoxLine(small.Scanline(y), sw, 1, r, tmp);
    for (int32_t x = 0; x < sw; ++x) BoxLine(small.Bits() + x, sh, sw, r, tmp);
  }
  uint32_t* p = small.Bits();
  const uint32_t k = uint32_t(std::clamp(keep, 0, 256));
  for (size_t i = 0, n = size_t(sw) * size_t(sh); i < n; ++i) {
    const uint32_t v = p[i];
    const uint32_t rb = (((v & 0xFF00FF) * k) >> 8) & 0xFF00FF,
                   g = (((v & 0xFF00) * k) >> 8) & 0xFF00;
    p[i] = rb | g;
  }
  Enlarge(small, dst);
}

}  // namespace compose
