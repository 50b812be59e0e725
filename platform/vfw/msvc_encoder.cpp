#include "platform/vfw/msvc_encoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/vfw/row_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace msvc {
namespace {

// How a block is coded.
enum class Mode { Skip, Fill, Two, Eight };

// Pixel i of a block is row i / 4 (0 = bottom row), column i % 4; flag bit i belongs to it.
// Quadrant q of the eight-colour form: 0 bottom left, 1 bottom right, 2 top left, 3 top right.
constexpr int kQuad[4][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};
constexpr uint16_t kQuadMask[4] = {0x0033, 0x00CC, 0x3300, 0xCC00};

// Bits of each form, for the rate side of the choice.
struct Rates {
  int one, two, eight;
};
constexpr Rates kRates16{16, 48, 144};
constexpr Rates kRates8{16, 32, 80};
constexpr int kRunBits = 16;  // a skip that starts a run writes a code of its own
// A held picture's error is weighed as if it stayed this many frames (as long as it can
// between key frames at the default interval): enough to heal what a transition left within
// a frame of the hold, without coding again what only just outweighs the bits.
constexpr int64_t kHoldFrames = 4;
// The error that rounding to 15-bit colour adds to a block on average: 48 samples of about
// 5 squared levels.
constexpr int kRoundingError = 256;

struct Levels {
  uint8_t q[256];  // nearest 5-bit level, as decoders widen it back
  Levels() {
    for (int v = 0; v < 256; ++v) {
      int best = 0, bestd = 1 << 30;
      for (int l = 0; l < 32; ++l) {
        int d = std::abs(((l << 3) | (l >> 2)) - v);
        if (d < bestd) bestd = d, best = l;
      }
      q[v] = uint8_t(best);
    }
  }
};
const Levels kLevels;

inline uint16_t To555(int r, int g, int b) {
  return uint16_t(kLevels.q[r] << 10 | kLevels.q[g] << 5 | kLevels.q[b]);
}

// A block's pixels as 0x00RRGGBB; with 8-bit input also their indices.
struct Block {
  alignas(16) uint32_t px[16];
  uint8_t idx[16];
};

inline int R(uint32_t c) { return int(c >> 16 & 255); }
inline int G(uint32_t c) { return int(c >> 8 & 255); }
inline int B(uint32_t c) { return int(c & 255); }

// Squared error of the block against four rows of the reference.
inline int ErrorTo(const Block& k, uint32_t* const ref[4]) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  for (int r = 0; r < 4; ++r) {
    __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(k.px + 4 * r));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref[r]));
    __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi)));
  }
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(acc);
#else
  int e = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t a = k.px[i], b = ref[i >> 2][i & 3];
    int dr = R(a) - R(b), dg = G(a) - G(b), db = B(a) - B(b);
    e += dr * dr + dg * dg + db * db;
  }
  return e;
#endif
}

// Channel sums and the sum of squares of the block.
inline void Sums(const Block& k, int& sr, int& sg, int& sb, int& sq) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i s = zero, q = zero;
  for (int r = 0; r < 4; ++r) {
    __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(k.px + 4 * r));
    __m128i lo = _mm_unpacklo_epi8(a, zero), hi = _mm_unpackhi_epi8(a, zero);
    s = _mm_add_epi16(s, _mm_add_epi16(lo, hi));
    q = _mm_add_epi32(q, _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi)));
  }
  s = _mm_add_epi16(s, _mm_srli_si128(s, 8));
  q = _mm_add_epi32(q, _mm_shuffle_epi32(q, _MM_SHUFFLE(1, 0, 3, 2)));
  q = _mm_add_epi32(q, _mm_shuffle_epi32(q, _MM_SHUFFLE(2, 3, 0, 1)));
  alignas(16) uint16_t v[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(v), s);
  sb = v[0], sg = v[1], sr = v[2];
  sq = _mm_cvtsi128_si32(q);
#else
  sr = sg = sb = sq = 0;
  for (uint32_t c : k.px) {
    sr += R(c), sg += G(c), sb += B(c);
    sq += R(c) * R(c) + G(c) * G(c) + B(c) * B(c);
  }
#endif
}

// A split of some pixels of a block into the ones above their mean luminance (group a) and
// the rest (group b), with each group's mean colour and the squared error of both means.
struct Split {
  uint16_t bits;  // flag bits of the pixels of group a
  int na, nb;
  int ra, ga, ba, rb, gb, bb;  // means
  int err;
};

inline int Luma(uint32_t c) { return 2 * R(c) + 5 * G(c) + B(c); }

template <int N>
Split SplitPixels(const Block& k, const int* ids) {
  int y[N], sumy = 0;
  for (int j = 0; j < N; ++j) sumy += y[j] = Luma(k.px[ids[j]]);
  int sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0}, q = 0;
  Split s;
  s.bits = 0, s.na = s.nb = 0;
  s.ra = s.ga = s.ba = s.rb = s.gb = s.bb = 0;
  for (int j = 0; j < N; ++j) {
    int i = ids[j];
    uint32_t c = k.px[i];
    q += R(c) * R(c) + G(c) * G(c) + B(c) * B(c);
    if (y[j] * N > sumy) {
      s.bits |= uint16_t(1u << i);
      ++s.na, sa[0] += R(c), sa[1] += G(c), sa[2] += B(c);
    } else {
      ++s.nb, sb[0] += R(c), sb[1] += G(c), sb[2] += B(c);
    }
  }
  s.err = q;
  if (s.na) {
    s.ra = (sa[0] + s.na / 2) / s.na, s.ga = (sa[1] + s.na / 2) / s.na;
    s.ba = (sa[2] + s.na / 2) / s.na;
    s.err -= (sa[0] * sa[0] + sa[1] * sa[1] + sa[2] * sa[2]) / s.na;
  }
  if (s.nb) {
    s.rb = (sb[0] + s.nb / 2) / s.nb, s.gb = (sb[1] + s.nb / 2) / s.nb;
    s.bb = (sb[2] + s.nb / 2) / s.nb;
    s.err -= (sb[0] * sb[0] + sb[1] * sb[1] + sb[2] * sb[2]) / s.nb;
  }
  return s;
}

constexpr int kAll[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

inline uint8_t* Put16(uint8_t* o, uint16_t v) {
  o[0] = uint8_t(v);
  o[1] = uint8_t(v >> 8);
  return o + 2;
}

// Skip codes for n blocks, put as pairs of bytes.
template <class Out>
void EmitSkip(Out put, int64_t n) {
  while (n > 0) {
    const uint16_t k = uint16_t(std::min<int64_t>(n, kLongestSkip));
    const uint16_t code = kSkipCode + k;
    put(uint8_t(code), uint8_t(code >> 8));
    n -= k;
  }
}

inline int Dist(int r, int g, int b, uint32_t c) {
  int dr = r - R(c), dg = g - G(c), db = b - B(c);
  return dr * dr + dg * dg + db * db;
}

// The index among the given pixels of the block whose colour is nearest to (r, g, b).
uint8_t NearestIndex(const Block& k, uint16_t members, int r, int g, int b) {
  int best = -1, bestd = 1 << 30;
  for (int i = 0; i < 16; ++i)
    if (members >> i & 1) {
      int d = Dist(r, g, b, k.px[i]);
      if (d < bestd) bestd = d, best = i;
    }
  return best < 0 ? k.idx[0] : k.idx[best];
}

inline void Fill(uint32_t* const ref[4], uint32_t c) {
  for (int r = 0; r < 4; ++r) ref[r][0] = ref[r][1] = ref[r][2] = ref[r][3] = c;
}

// The input under one row of blocks.
struct RowInput {
  const uint8_t* rows[4];  // the four input rows, the bottom one first
  size_t offsets[4];  // where they start in the frame
  int bpp, width;  // bytes per pixel, input width
  const uint32_t* palette;  // 8 bits: 0x00RRGGBB per index
};

// The block at column x0, the last column repeated into the padding.
inline void GatherBlock(const RowInput& in, int x0, Block& k) {
  if (in.bpp == 4 && x0 + 4 <= in.width) {
    for (int r = 0; r < 4; ++r) {
      const uint8_t* p = in.rows[r] + size_t(x0) * 4;
      for (int c = 0; c < 4; ++c) {
        uint32_t v;
        std::memcpy(&v, p + 4 * c, 4);
        k.px[r * 4 + c] = v & 0xFFFFFF;
      }
    }
    return;
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const int x = std::min(x0 + c, in.width - 1);
      const uint8_t* p = in.rows[r] + size_t(x) * size_t(in.bpp);
      uint32_t& v = k.px[r * 4 + c];
      switch (in.bpp) {
        case 4:
        case 3: v = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; break;
        case 2: v = Expand555(uint16_t(p[0] | p[1] << 8)); break;
        default: k.idx[r * 4 + c] = p[0], v = in.palette[p[0]];
      }
    }
}

// Whether the block at column x0 has the same input in last (a frame of the same format).
inline bool SameAsLast(const RowInput& in, const uint8_t* last, int x0) {
  const size_t at = size_t(x0) * size_t(in.bpp), n = size_t(std::min(4, in.width - x0) * in.bpp);
  if (n == 16) {
    uint64_t diff = 0;
    for (int r = 0; r < 4; ++r) {
      uint64_t a[2], b[2];
      std::memcpy(a, in.rows[r] + at, 16);
      std::memcpy(b, last + in.offsets[r] + at, 16);
      diff |= (a[0] ^ b[0]) | (a[1] ^ b[1]);
    }
    return diff == 0;
  }
  for (int r = 0; r < 4; ++r)
    if (std::memcmp(in.rows[r] + at, last + in.offsets[r] + at, n) != 0) return false;
  return true;
}

inline bool Same64(const uint8_t* a, const uint8_t* b) {
  uint64_t x[8], y[8], d = 0;
  std::memcpy(x, a, 64);
  std::memcpy(y, b, 64);
  for (int i = 0; i < 8; ++i) d |= x[i] ^ y[i];
  return d == 0;
}

// The first byte at which a and b (n bytes each) differ, or n.
inline size_t FirstDiff(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  while (i + 64 <= n && Same64(a + i, b + i)) i += 64;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The last byte at which a and b (n bytes each) differ; they differ before from.
inline size_t LastDiff(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = n;
  while (i >= 64 && Same64(a + i - 64, b + i - 64)) i -= 64;
  while (a[i - 1] == b[i - 1]) --i;
  return i - 1;
}

// How to code a block, and what coding it costs: its error and its bits weighed by the rate
// weight, all times 16.
struct Choice {
  Mode mode;
  int64_t cost, err;  // err: the error part of cost
  int sr, sg, sb;  // channel sums
  Split two, quad[4];
};

// One colour: the error of the mean. Two colours and eight only where they can pay for
// their bits.
Choice ChooseCoding(const Block& k, const Rates& rates, int64_t lam) {
  Choice c;
  int sq;
  Sums(k, c.sr, c.sg, c.sb, sq);
  const int64_t e1 = sq - (int64_t(c.sr) * c.sr + int64_t(c.sg) * c.sg + int64_t(c.sb) * c.sb) / 16;
  c.mode = Mode::Fill;
  c.err = 16 * (e1 + kRoundingError);
  c.cost = c.err + lam * rates.one;
  if (16 * e1 > lam * (rates.two - rates.one)) {
    c.two = SplitPixels<16>(k, kAll);
    const int64_t j2 = 16 * (int64_t(c.two.err) + kRoundingError) + lam * rates.two;
    if (c.two.na && j2 < c.cost) c.cost = j2, c.err = j2 - lam * rates.two, c.mode = Mode::Two;
    if (16 * int64_t(c.two.err) > lam * (rates.eight - rates.two)) {
      int64_t e8 = 0;
      for (int q = 0; q < 4; ++q) e8 += (c.quad[q] = SplitPixels<4>(k, kQuad[q])).err;
      const int64_t j8 = 16 * (e8 + kRoundingError) + lam * rates.eight;
      if (j8 < c.cost) c.cost = j8, c.err = j8 - lam * rates.eight, c.mode = Mode::Eight;
    }
  }
  return c;
}

// Whether skipping the block pays against coding it as chosen, with skipErr (times 16) its
// error against what the decoder shows; keeps the block's debt.
//
// The cost of a skip against the bits of coding, in halves: what it shows beyond what coding
// would counts twice (it stays at least one more frame; in a hold, stays times: the frames
// left until the next key frame, at most kHoldFrames), and what earlier skips left while the
// block kept changing counts half. Only the skip that starts a run pays for its code.
bool SkipPays(const Choice& c, int64_t skipErr, int64_t lam, bool hold, int64_t stays, bool inRun,
              BlockDebt& debt) {
  const int64_t excess = std::max<int64_t>(skipErr - c.err, 0);
  const int64_t skipBits = inRun ? 0 : kRunBits;
  const int64_t cost = (hold ? 2 * stays : 4) * excess + debt.sum + 2 * lam * skipBits;
  if (cost > 2 * (c.cost - c.err)) {
    debt = {};
    return false;
  }
  if (hold || excess == 0) {
    debt = {};
  } else {
    debt.excess = excess, debt.sum += excess;
  }
  return true;
}

// Writes the block in the chosen mode at o and what the decoder then shows into ref; returns
// the end of what was written. palette: the 8-bit form's colours, or null for the 16-bit form.
uint8_t* WriteBlock(const Choice& ch, const Block& k, const uint32_t* palette,
                    uint32_t* const ref[4], uint8_t* o) {
  const bool pal = palette != nullptr;
  if (ch.mode == Mode::Fill) {
    const int mr = (ch.sr + 8) / 16, mg = (ch.sg + 8) / 16, mb = (ch.sb + 8) / 16;
    if (pal) {
      const uint8_t c = NearestIndex(k, 0xFFFF, mr, mg, mb);
      *o++ = c;
      *o++ = kFillMarker8;
      Fill(ref, palette[c]);
    } else {
      const uint16_t c = To555(mr, mg, mb);
      if (((kFillFlag | c) & 0xFC00) == kSkipCode) {
        // This colour would read as a skip: the two-colour form instead.
        o = Put16(Put16(Put16(o, 1), c), c);
      } else {
        o = Put16(o, uint16_t(kFillFlag | c));
      }
      Fill(ref, Expand555(c));
    }
    return o;
  }

  uint32_t shown[16];
  if (ch.mode == Mode::Two) {
    const Split& two = ch.two;
    uint16_t bits = two.bits;
    if (pal) {
      uint8_t a = NearestIndex(k, bits, two.ra, two.ga, two.ba);
      uint8_t b = NearestIndex(k, uint16_t(~bits), two.rb, two.gb, two.bb);
      if (bits & 0x8000) bits = uint16_t(~bits), std::swap(a, b);
      o = Put16(o, bits);
      *o++ = a;
      *o++ = b;
      for (int i = 0; i < 16; ++i) shown[i] = palette[bits >> i & 1 ? a : b];
    } else {
      uint16_t a = To555(two.ra, two.ga, two.ba), b = To555(two.rb, two.gb, two.bb);
      if (bits & 0x8000) bits = uint16_t(~bits), std::swap(a, b);
      o = Put16(Put16(Put16(o, bits), a), b);
      const uint32_t ea = Expand555(a), eb = Expand555(b);
      for (int i = 0; i < 16; ++i) shown[i] = bits >> i & 1 ? ea : eb;
    }
  } else if (pal) {
    uint16_t bits = 0;
    uint8_t c[8];
    for (int q = 0; q < 4; ++q) {
      const Split& s = ch.quad[q];
      c[2 * q + 1] = NearestIndex(k, uint16_t(kQuadMask[q] & ~s.bits), s.rb, s.gb, s.bb);
      c[2 * q] = s.na ? NearestIndex(k, s.bits, s.ra, s.ga, s.ba) : c[2 * q + 1];
      bits |= s.bits;
    }
    // This form is marked by a top byte of kEightMarker8 or more: the top right pixel set and
    // one more of the top row.
    static_assert(kEightMarker8 == 0x90);
    if (!(bits & 0x8000)) bits ^= kQuadMask[3], std::swap(c[6], c[7]);
    if (!(bits & 0x7000)) bits ^= kQuadMask[2], std::swap(c[4], c[5]);
    o = Put16(o, bits);
    std::memcpy(o, c, 8);
    o += 8;
    for (int q = 0; q < 4; ++q)
      for (int i : kQuad[q]) shown[i] = palette[c[2 * q + (bits >> i & 1 ? 0 : 1)]];
  } else {
    uint16_t bits = 0;
    uint16_t c[8];
    for (int q = 0; q < 4; ++q) {
      const Split& s = ch.quad[q];
      c[2 * q + 1] = To555(s.rb, s.gb, s.bb);
      c[2 * q] = s.na ? To555(s.ra, s.ga, s.ba) : c[2 * q + 1];
      bits |= s.bits;
    }
    // The top right pixel's bit must be clear, and the flags must not all be clear.
    if (bits & 0x8000) bits ^= kQuadMask[3], std::swap(c[6], c[7]);
    if (!bits) bits ^= kQuadMask[0], std::swap(c[0], c[1]);
    o = Put16(o, bits);
    o = Put16(o, uint16_t(c[0] | kFillFlag));  // the top bit of the first colour marks the form
    for (int j = 1; j < 8; ++j) o = Put16(o, c[j]);
    for (int q = 0; q < 4; ++q)
      for (int i : kQuad[q]) shown[i] = Expand555(c[2 * q + (bits >> i & 1 ? 0 : 1)]);
  }
  for (int i = 0; i < 16; ++i) ref[i >> 2][i & 3] = shown[i];
  return o;
}

}  // namespace

struct Encoder::Row {
  std::vector<uint8_t> bytes;  // the first size are this row's code
  size_t size = 0;
  int64_t lead = 0, trail = 0;
  bool coded = false;
  bool owing = false;  // a block of the row shows more than coding it would
};

Encoder::Encoder(const Settings& s) : settings_(s) {
  settings_.quality = std::clamp(settings_.quality, 0, 10000);
  settings_.keyFrameEvery = std::max(settings_.keyFrameEvery, 0);
  // The rate weight grows with the square of the distance from the best quality; at the
  // default a 4 x 4 block trades 650 units of squared error (its 48 samples) for one bit.
  const double d = (10000 - settings_.quality) / double(10000 - kDefaultQuality);
  lambda_ = int64_t(16 * 650 * d * d + 0.5);
}

Encoder::~Encoder() = default;

std::string Encoder::SetInput(const void* format, size_t formatSize) {
  if (!format || formatSize < sizeof(vfw::BITMAPINFOHEADER)) return "the format is too short";
  vfw::BITMAPINFOHEADER h;
  std::memcpy(&h, format, sizeof h);
  if (h.Size < sizeof h || h.Size > formatSize) return "bad header size";
  if (h.Compression != vfw::BI_RGB) return "the frames must be uncompressed RGB";
  if (h.Planes != 1) return "the frames must have one plane";
  if (h.BitCount != 32 && h.BitCount != 24 && h.BitCount != 16 && h.BitCount != 8)
    return "frames of " + std::to_string(h.BitCount) + " bits per pixel are not taken";
  if (h.Width <= 0 || h.Height == 0 || h.Width > 32768 || h.Height > 32768 || h.Height < -32768)
    return "bad frame size";
  bits_ = h.BitCount;
  w_ = h.Width;
  topDown_ = h.Height < 0;
  h_ = topDown_ ? -h.Height : h.Height;
  cw_ = (w_ + 3) & ~3;
  ch_ = (h_ + 3) & ~3;
  stride_ = size_t(vfw::DibStride(w_, bits_));
  inImageSize_ = stride_ * size_t(h_);
  palette_.clear();
  if (bits_ == 8) {
    uint32_t n = vfw::DibColorCount(h);
    if (n > 256) return "too many colours";
    if (h.Size + size_t(n) * 4 > formatSize) return "the colour table is missing";
    palette_.assign(256, 0);
    const uint8_t* t = static_cast<const uint8_t*>(format) + h.Size;
    for (uint32_t i = 0; i < n; ++i)
      palette_[i] = uint32_t(t[4 * i + 2]) << 16 | uint32_t(t[4 * i + 1]) << 8 | t[4 * i];
  }

  vfw::BITMAPINFOHEADER o{};
  o.Size = sizeof o;
  o.Width = cw_;
  o.Height = ch_;
  o.Planes = 1;
  o.BitCount = uint16_t(bits_ == 8 ? 8 : 16);
  o.Compression = vfw::kMsvcFourCC;
  o.SizeImage = uint32_t(size_t(cw_) * size_t(ch_) * (bits_ == 8 ? 1 : 2));
  o.ClrUsed = bits_ == 8 ? 256 : 0;
  outFormat_.assign(reinterpret_cast<const uint8_t*>(&o), reinterpret_cast<const uint8_t*>(&o + 1));
  for (uint32_t c : palette_) {
    outFormat_.push_back(uint8_t(c));
    outFormat_.push_back(uint8_t(c >> 8));
    outFormat_.push_back(uint8_t(c >> 16));
    outFormat_.push_back(0);
  }
  ref_.assign(size_t(cw_) * size_t(ch_), 0);
  rows_.assign(size_t(ch_ / 4), Row{});
  debt_.assign(size_t(cw_ / 4) * size_t(ch_ / 4), BlockDebt{});
  owing_ = false;
  last_.assign(inImageSize_, 0);
  haveLast_ = false;
  frame_ = 0;
  return {};
}

bool Encoder::Encode(const uint8_t* pixels, std::vector<uint8_t>& packet) {
  const uint8_t* last = haveLast_ ? last_.data() : nullptr;
  const bool same = last && std::memcmp(pixels, last, inImageSize_) == 0;
  // Rows that changed are copied into last_ as they are coded.
  const bool key = EncodeFrame(pixels, last, same, packet);
  if (!last) std::memcpy(last_.data(), pixels, inImageSize_);
  haveLast_ = true;
  return key;
}

bool Encoder::EncodeRepeat(std::vector<uint8_t>& packet) {
  const uint8_t* last = haveLast_ ? last_.data() : nullptr;
  haveLast_ = true;
  return EncodeFrame(last_.data(), last, last != nullptr, packet);
}

bool Encoder::EncodeFrame(const uint8_t* pixels, const uint8_t* last, bool hold,
                          std::vector<uint8_t>& packet) {
  int k = settings_.keyFrameEvery;
  bool key = frame_ == 0 || (k > 0 && frame_ % k == 0);
  ++frame_;
  packet.clear();
  auto put = [&](uint8_t a, uint8_t b) {
    packet.push_back(a);
    packet.push_back(b);
  };
  const int rows = ch_ / 4;
  if (hold && !key && !owing_) {
    // Nothing changed and nothing is left to heal: every block stays as it is.
    EmitSkip(put, int64_t(rows) * (cw_ / 4));
    return false;
  }
  int threads = settings_.threads;
  if (threads <= 0)
    threads = size_t(cw_) * size_t(ch_) >= 640 * 480 ? std::clamp(UsableCpus(), 1, 4) : 1;
  threads = std::clamp(threads, 1, std::max(rows, 1));
  if (threads == 1) {
    for (int by = 0; by < rows; ++by) EncodeRow(pixels, last, key, hold, by, rows_[by]);
  } else {
    std::atomic<int> next{0};
    if (!pool_ || pool_->Size() != threads) pool_ = std::make_unique<RowPool>(threads);
    pool_->Run([&] {
      for (int by; (by = next.fetch_add(1)) < rows;)
        EncodeRow(pixels, last, key, hold, by, rows_[by]);
    });
  }
  // Join the rows; skip runs carry over from one row into the next.
  int64_t carry = 0;
  owing_ = false;
  for (const Row& r : rows_) {
    owing_ = owing_ || r.owing;
    if (!r.coded) {
      carry += cw_ / 4;
      continue;
    }
    EmitSkip(put, carry + r.lead);
    packet.insert(packet.end(), r.bytes.begin(), r.bytes.begin() + long(r.size));
    carry = r.trail;
  }
  EmitSkip(put, carry);
  return key;
}

void Encoder::EncodeRow(const uint8_t* pixels, const uint8_t* last, bool key, bool hold, int by,
                        Row& out) {
  const int blocks = cw_ / 4;
  // At most 18 bytes a block, and a skip code before each.
  if (out.bytes.size() < size_t(blocks) * 20) out.bytes.resize(size_t(blocks) * 20);
  uint8_t* o = out.bytes.data();
  out.lead = out.trail = 0;
  out.coded = out.owing = false;
  BlockDebt* const debts = debt_.data() + size_t(by) * size_t(blocks);
  // Frames over which the error a hold leaves is weighed: until the next key frame, at most
  // kHoldFrames.
  const int every = settings_.keyFrameEvery;
  const int64_t stays =
      std::min<int64_t>(every > 0 ? every - (frame_ - 1) % every : kHoldFrames, kHoldFrames);
  const Rates rates = bits_ == 8 ? kRates8 : kRates16;
  const uint32_t* palette = bits_ == 8 ? palette_.data() : nullptr;
  // The input rows under this row of blocks (coded rows count from the bottom; the padding
  // rows below the picture repeat its bottom row).
  RowInput in;
  in.bpp = bits_ / 8, in.width = w_, in.palette = palette_.data();
  for (int r = 0; r < 4; ++r) {
    int y = std::max(by * 4 + r - (ch_ - h_), 0);  // input row, from the bottom
    in.offsets[r] = stride_ * size_t(topDown_ ? h_ - 1 - y : y);
    in.rows[r] = pixels + in.offsets[r];
  }
  // The bytes of the input rows (padding included) that changed since the last frame lie
  // within loByte..hiByte, their columns within lo..hi: blocks outside are the same as in the
  // last frame, those inside are compared one by one.
  int lo = 0, hi = w_ - 1;
  size_t loByte = 1, hiByte = 0;
  if (last && !hold) {
    loByte = stride_, hiByte = 0;
    for (int r = 0; r < 4; ++r) {
      const uint8_t *a = in.rows[r], *b = last + in.offsets[r];
      const size_t first = FirstDiff(a, b, stride_);
      if (first == stride_) continue;
      loByte = std::min(loByte, first);
      hiByte = std::max(hiByte, LastDiff(a, b, stride_));
    }
    lo = int(loByte / size_t(in.bpp));
    hi = loByte <= hiByte ? std::min(int(hiByte / size_t(in.bpp)), w_ - 1) : -1;
  }
  const int64_t lam = lambda_;
  int64_t pending = 0;
  bool inRun = true;  // the block before was skipped (a row starts as if so)
  auto skip = [&] {
    ++pending;
    inRun = true;
  };
  Block k;
  for (int bx = 0; bx < blocks; ++bx) {
    const int x0 = bx * 4;
    uint32_t* ref[4];
    for (int r = 0; r < 4; ++r) ref[r] = &ref_[size_t(by * 4 + r) * size_t(cw_) + size_t(x0)];
    BlockDebt& debt = debts[bx];
    // The same input as in the last frame: the block keeps what it shows. What a skip left
    // is paid for when the picture holds, or at the next key frame.
    const bool outside = x0 > hi || std::min(x0 + 3, w_ - 1) < lo;
    if (!key && (hold || (last && (outside || SameAsLast(in, last, x0)))) &&
        (debt.excess == 0 || !hold)) {
      out.owing = out.owing || debt.excess > 0;
      skip();
      continue;
    }

    GatherBlock(in, x0, k);
    const Choice choice = ChooseCoding(k, rates, lam);
    Mode mode = choice.mode;
    if (key) {
      debt = {};
    } else if (SkipPays(choice, 16 * int64_t(ErrorTo(k, ref)), lam, hold, stays, inRun, debt)) {
      mode = Mode::Skip;
    }
    if (mode == Mode::Skip) {
      out.owing = out.owing || debt.excess > 0;
      skip();
      continue;
    }

    if (!out.coded) {
      out.lead = pending;
    } else {
      EmitSkip([&](uint8_t a, uint8_t b) { o[0] = a, o[1] = b, o += 2; }, pending);
    }
    pending = 0;
    out.coded = true;
    inRun = false;
    o = WriteBlock(choice, k, palette, ref, o);
  }
  if (!out.coded) out.lead = pending;
  out.trail = out.coded ? pending : 0;
  out.size = size_t(o - out.bytes.data());
  // The last frame becomes this one where they differ (each input row belongs to one row of
  // blocks, so the rows' threads never share one).
  if (last && !hold && loByte <= hiByte)
    for (int r = 0; r < 4; ++r)
      std::memcpy(const_cast<uint8_t*>(last) + in.offsets[r] + loByte, in.rows[r] + loByte,
                  hiByte - loByte + 1);
}

}  // namespace msvc
