#include "platform/vfw/msvc_encoder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/vfw/msvc_testutil.h"
#include "platform/vfw/vfw_testutil.h"
#include "samples/picturegen.h"

namespace {

using vfwtest::DibOf;
using vfwtest::RgbOf;

vfw::BITMAPINFOHEADER Header(const std::vector<uint8_t>& dib) {
  vfw::BITMAPINFOHEADER h;
  std::memcpy(&h, dib.data(), sizeof h);
  return h;
}

// Encodes the frames one after another, decoding each packet with our reference decoder.
struct Coded {
  std::vector<std::vector<uint8_t>> packets;
  std::vector<bool> keys;
  std::vector<std::vector<uint8_t>> decoded;  // RGB, top row first, coded size
  int32_t cw = 0, ch = 0;
};

Coded EncodeAll(const std::vector<std::vector<uint8_t>>& dibs, msvc::Settings s = {}) {
  msvc::Encoder enc(s);
  const auto& first = dibs.front();
  size_t off = vfw::DibPixelOffset(Header(first));
  EXPECT_EQ(enc.SetInput(first.data(), off), "");
  Coded c;
  c.cw = enc.CodedWidth(), c.ch = enc.CodedHeight();
  std::vector<uint32_t> pic(size_t(c.cw) * c.ch, 0);
  std::vector<uint32_t> palette;
  const uint32_t* pal = nullptr;
  if (Header(first).BitCount == 8) {
    for (int i = 0; i < 256; ++i) {
      const uint8_t* e = first.data() + 40 + 4 * i;
      palette.push_back(uint32_t(e[2]) << 16 | e[1] << 8 | e[0]);
    }
    pal = palette.data();
  }
  for (const auto& d : dibs) {
    std::vector<uint8_t> pkt;
    c.keys.push_back(enc.Encode(d.data() + off, pkt));
    EXPECT_TRUE(msvctest::DecodeFrame(pkt.data(), pkt.size(), c.cw, c.ch, pal, pic.data()));
    std::vector<uint8_t> rgb;
    for (int y = c.ch - 1; y >= 0; --y)
      for (int x = 0; x < c.cw; ++x) {
        uint32_t v = pic[size_t(y) * c.cw + x];
        rgb.push_back(uint8_t(v >> 16)), rgb.push_back(uint8_t(v >> 8)), rgb.push_back(uint8_t(v));
      }
    c.decoded.push_back(rgb);
    c.packets.push_back(std::move(pkt));
  }
  return c;
}

// A picture with soft gradients, a hard-edged wipe crossing it, and a band of grain, so every
// block form is needed.
std::vector<std::vector<uint8_t>> Scene(int w, int h, int bits, int frames) {
  QImage a = picturegen::Make(w, h, 3), b = picturegen::Make(w, h, 8);
  std::vector<std::vector<uint8_t>> out;
  uint32_t seed = 7;
  for (int f = 0; f < frames; ++f) {
    QImage img = a.copy();
    int edge = w * f / std::max(frames - 1, 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < edge; ++x) img.setPixel(x, y, b.pixel(x, y));
    for (int y = h / 3; y < h / 3 + 6 && y < h; ++y)
      for (int x = 0; x < w; ++x) {
        seed = seed * 1103515245u + 12345u;
        QRgb c = img.pixel(x, y);
        int d = int(seed >> 24) % 49 - 24;
        img.setPixel(x, y,
                     qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) - d, 0, 255),
                          std::clamp(qBlue(c) + d / 2, 0, 255)));
      }
    out.push_back(DibOf(img, bits));
  }
  return out;
}

double PsnrOf(const Coded& c, const std::vector<std::vector<uint8_t>>& dibs, size_t i) {
  auto h = Header(dibs[i]);
  return vfwtest::Psnr(RgbOf(dibs[i]), h.Width, c.decoded[i], c.cw, h.Width, h.Height);
}

// Every depth decodes back to the picture: closely at the best quality, and the quality
// scale trades error for size.
TEST(MsvcEncoder, DecodesBackCloseToTheInputAtEveryDepth) {
  for (int bits : {32, 24, 16, 8}) {
    auto dibs = Scene(64, 48, bits, 6);
    size_t lastSize = 0;
    double lastPsnr = 100;
    for (int quality : {10000, 6550, 2000}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, quality " << quality);
      msvc::Settings s;
      s.quality = quality;
      Coded c = EncodeAll(dibs, s);
      double worst = 100;
      size_t size = 0;
      for (size_t i = 0; i < dibs.size(); ++i) {
        worst = std::min(worst, PsnrOf(c, dibs, i));
        size += c.packets[i].size();
      }
      if (quality == 10000) {
        EXPECT_GT(worst, bits == 8 ? 29 : 33);
      } else if (quality == 6550) {
        EXPECT_GT(worst, bits == 8 ? 23 : 25);
      }
      EXPECT_LT(worst, lastPsnr);
      if (lastSize) {
        EXPECT_LT(size, lastSize);
      }
      lastPsnr = worst, lastSize = size;
    }
  }
}

TEST(MsvcEncoder, KeyFramesFollowTheInterval) {
  auto dibs = Scene(16, 16, 32, 11);
  for (int every : {0, 1, 3, 5}) {
    msvc::Settings s;
    s.keyFrameEvery = every;
    Coded c = EncodeAll(dibs, s);
    for (size_t i = 0; i < c.keys.size(); ++i)
      EXPECT_EQ(c.keys[i], i == 0 || (every > 0 && i % every == 0)) << every << " " << i;
  }
}

}  // namespace

namespace {

// ffmpeg, which no one here wrote, reads our packets exactly as our reference decoder does:
// every form of block at both output depths, key and inter frames, and the padding.
TEST(MsvcEncoder, FfmpegDecodesAsOurReferenceDoes) {
  testsupport::TempDir tmp;
  for (int bits : {32, 8})
    for (int quality : {0, 6550, 10000}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, quality " << quality);
      auto dibs = Scene(62, 45, bits, 7);
      msvc::Settings s;
      s.quality = quality;
      Coded c = EncodeAll(dibs, s);
      std::vector<vfw::TimedFrame> frames;
      for (size_t i = 0; i < dibs.size(); ++i) frames.push_back({dibs[i].data(), int32_t(i)});
      vfw::RecordingSettings rs;
      rs.quality = uint32_t(quality);
      std::string file = tmp.File("f.avi");
      ASSERT_EQ(vfw::RecordFrames(file, frames, nullptr, rs), 1);
      std::string warnings;
      auto got = testsupport::FfmpegFrames(file, c.cw, c.ch, &warnings);
      EXPECT_EQ(warnings, "");
      ASSERT_EQ(got.size(), dibs.size());
      for (size_t i = 0; i < got.size(); ++i) {
        size_t diff = 0;
        for (size_t j = 0; j < got[i].size(); ++j) diff += got[i][j] != c.decoded[i][j];
        EXPECT_EQ(diff, 0u) << "frame " << i;
      }
    }
}

}  // namespace

namespace {

// Rows of blocks coded on several threads join into the very packets of one thread, skip
// runs across rows included.
TEST(MsvcEncoder, ThreadsChangeNoByte) {
  auto dibs = Scene(200, 120, 32, 6);
  msvc::Settings one, many;
  one.threads = 1;
  many.threads = 3;
  Coded a = EncodeAll(dibs, one), b = EncodeAll(dibs, many);
  EXPECT_EQ(a.packets, b.packets);
}

// Between key frames a frame that did not change is all skips; a key frame has none.
TEST(MsvcEncoder, UnchangedBlocksAreSkippedBetweenKeyFrames) {
  auto dibs = Scene(64, 48, 32, 2);
  std::vector<std::vector<uint8_t>> still = {dibs[0], dibs[0], dibs[0], dibs[1]};
  msvc::Settings s;
  s.keyFrameEvery = 3;
  Coded c = EncodeAll(still, s);
  EXPECT_EQ(c.packets[1], (std::vector<uint8_t>{192, 0x84}));  // 16 x 12 blocks skipped
  EXPECT_EQ(c.packets[2], c.packets[1]);
  EXPECT_TRUE(c.keys[3]);
  EXPECT_EQ(c.decoded[3].size(), c.decoded[0].size());
  for (size_t i = 0; i + 1 < c.packets[3].size(); i += 2)
    ASSERT_NE(c.packets[3][i + 1] & 0xFC, 0x84);
}

// Formats the encoder does not take.
TEST(MsvcEncoder, RefusesOtherFormats) {
  struct Case {
    int bits;
    uint32_t compression;
    int32_t w, h;
    uint16_t planes;
  };
  for (Case c :
       {Case{4, 0, 8, 8, 1}, Case{1, 0, 8, 8, 1}, Case{32, 1, 8, 8, 1}, Case{32, 0, 0, 8, 1},
        Case{32, 0, 8, 0, 1}, Case{32, 0, 40000, 8, 1}, Case{24, 0, 8, 8, 2}}) {
    auto dib = vfw::MakeDib(8, 8, c.bits);
    vfw::BITMAPINFOHEADER h = Header(dib);
    h.Compression = c.compression, h.Width = c.w, h.Height = c.h, h.Planes = c.planes;
    std::memcpy(dib.data(), &h, sizeof h);
    msvc::Encoder e;
    EXPECT_NE(e.SetInput(dib.data(), vfw::DibPixelOffset(Header(dib))), "") << c.bits << " " << c.w;
  }
  // An 8-bit format without its colour table.
  auto dib = vfw::MakeDib(8, 8, 8);
  msvc::Encoder e;
  EXPECT_NE(e.SetInput(dib.data(), 40), "");
}

}  // namespace

namespace {

// A gradient with light grain: rgb at the top left to rgb2 at the bottom right.
QImage NoisyGradient(int w, int h, QRgb from, QRgb to, uint32_t seed) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int t = 255 * (x + y) / (w + h - 2);
      seed = seed * 1103515245u + 12345u;
      const int n = int(seed >> 27) - 16;  // -16..15
      auto mix = [&](int a, int b) {
        return std::clamp((a * (255 - t) + b * t) / 255 + n / 3, 0, 255);
      };
      img.setPixel(x, y,
                   qRgb(mix(qRed(from), qRed(to)), mix(qGreen(from), qGreen(to)),
                        mix(qBlue(from), qBlue(to))));
    }
  return img;
}

// a and b mixed as the player's fade does, b weighing p of 100.
QImage Mix(const QImage& a, const QImage& b, int p) {
  QImage m(a.size(), QImage::Format_RGB32);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QRgb u = a.pixel(x, y), v = b.pixel(x, y);
      auto f = [&](int s, int t) { return (s * (100 - p) + t * p + 50) / 100; };
      m.setPixel(x, y, qRgb(f(qRed(u), qRed(v)), f(qGreen(u), qGreen(v)), f(qBlue(u), qBlue(v))));
    }
  return m;
}

struct Quality {
  double keys = 0, min = 100;  // mean PSNR of the key frames, the lowest of all frames
  size_t bytes = 0;
};

Quality QualityOf(const std::vector<std::vector<uint8_t>>& dibs, msvc::Settings s) {
  Coded c = EncodeAll(dibs, s);
  Quality q;
  int keys = 0;
  for (size_t i = 0; i < dibs.size(); ++i) {
    const double p = PsnrOf(c, dibs, i);
    q.min = std::min(q.min, p);
    if (c.keys[i]) q.keys += p, ++keys;
    q.bytes += c.packets[i].size();
  }
  q.keys /= keys;
  return q;
}

// A fade changes every block a little in every frame: skipping each small change must not
// let the picture drift away from what coding it shows. What a skip may leave is an error
// per sample that the quality sets, on top of the key frames' own: measured at the default
// quality on this fade, the lowest frame's squared error per sample lies 17 (a key frame
// every 5) and 15 (every 25) above the key frames' (37.5 dB and 36.7 dB); the encoder that
// skipped each change under a fixed threshold added 52 and 69 (30.1 dB and 28.9 dB at the
// lowest). The bound: 20, and 0.5 dB more.
TEST(MsvcEncoder, AFadeStaysNearTheKeyFramesQuality) {
  const QImage a = NoisyGradient(160, 120, qRgb(32, 48, 96), qRgb(224, 192, 128), 5);
  const QImage b = NoisyGradient(160, 120, qRgb(240, 224, 208), qRgb(16, 64, 32), 6);
  std::vector<std::vector<uint8_t>> dibs;
  for (int p = 0; p <= 100; p += 5) dibs.push_back(DibOf(Mix(a, b, p), 32));
  dibs.push_back(dibs.back());
  dibs.push_back(dibs.back());
  for (int every : {5, 25}) {
    msvc::Settings s;
    s.keyFrameEvery = every;
    const Quality q = QualityOf(dibs, s);
    const double keyMse = 255.0 * 255.0 / std::pow(10.0, q.keys / 10);
    const double bound = 10 * std::log10(255.0 * 255.0 / (keyMse + 20)) - 0.5;
    EXPECT_GE(q.min, bound) << "a key frame every " << every;
  }
}

// A wipe from one landscape to another whose sky differs only a little, then the new picture
// held: whatever the wipe's delta frames left of the old sky is gone a frame into the hold,
// long before the next key frame, and the rest of the hold costs nothing.
TEST(MsvcEncoder, AHoldHealsWhatTheWipeLeft) {
  const int w = 160, h = 120;
  const QImage a = NoisyGradient(w, h, qRgb(127, 178, 230), qRgb(244, 240, 224), 1);
  QImage b = NoisyGradient(w, h, qRgb(138, 184, 220), qRgb(236, 228, 220), 2);
  for (int y = h * 2 / 3; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, qRgb(60 + x % 7 * 9, 90 + y % 5 * 11, 40));
  std::vector<std::vector<uint8_t>> dibs;
  for (int f = 0; f <= 20; ++f) {
    QImage img = a.copy();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * f / 20; ++x) img.setPixel(x, y, b.pixel(x, y));
    dibs.push_back(DibOf(img, 32));
  }
  for (int i = 0; i < 20; ++i) dibs.push_back(dibs.back());
  msvc::Settings s;
  s.keyFrameEvery = 100;
  Coded c = EncodeAll(dibs, s);
  // What a key frame of the held picture shows.
  const double key = PsnrOf(EncodeAll({dibs.back()}, s), {dibs.back()}, 0);
  EXPECT_GE(PsnrOf(c, dibs, 21), key - 0.3);
  for (size_t i = 22; i < dibs.size(); ++i) {
    // 40 x 30 blocks skipped: runs of 1023 and 177.
    EXPECT_EQ(c.packets[i], (std::vector<uint8_t>{0xFF, 0x87, 0xB1, 0x84})) << i;
  }
}

// A frame identical to the one before is the all-skip packet, found without a search; so is
// one handed over as a repeat. Key frames still come when due.
TEST(MsvcEncoder, RepeatedFramesAreAllSkips) {
  auto dibs = Scene(64, 48, 32, 2);
  msvc::Settings s;
  s.keyFrameEvery = 4;
  msvc::Encoder enc(s);
  const size_t off = vfw::DibPixelOffset(Header(dibs[0]));
  ASSERT_EQ(enc.SetInput(dibs[0].data(), off), "");
  std::vector<uint8_t> first, pkt;
  EXPECT_TRUE(enc.Encode(dibs[0].data() + off, first));
  const std::vector<uint8_t> allSkip{192, 0x84};
  EXPECT_FALSE(enc.Encode(dibs[0].data() + off, pkt));
  EXPECT_EQ(pkt, allSkip);
  EXPECT_FALSE(enc.EncodeRepeat(pkt));
  EXPECT_EQ(pkt, allSkip);
  EXPECT_FALSE(enc.EncodeRepeat(pkt));
  EXPECT_TRUE(enc.EncodeRepeat(pkt));  // frame 4: a key frame of the same picture
  EXPECT_EQ(pkt, first);
  EXPECT_FALSE(enc.Encode(dibs[1].data() + off, pkt));
  EXPECT_NE(pkt, allSkip);
}

// The encoder keeps the last frame by copying what changed: after changes in one part of the
// picture and then in another (rows with padding bytes at 24 bits), the frame held is still
// known as the same, and a change back to the first frame is seen.
TEST(MsvcEncoder, HeldFramesAreKnownAfterPartialChanges) {
  for (int bits : {32, 24}) {
    SCOPED_TRACE(bits);
    auto scene = Scene(61, 45, bits, 5);  // 16 x 12 blocks
    std::vector<std::vector<uint8_t>> dibs = {scene[0], scene[2], scene[4], scene[4],
                                              scene[4], scene[4], scene[0]};
    msvc::Settings s;
    s.keyFrameEvery = 0;
    Coded c = EncodeAll(dibs, s);
    EXPECT_EQ(c.packets[5], (std::vector<uint8_t>{192, 0x84}));
    EXPECT_NE(c.packets[6], c.packets[5]);
    EXPECT_GT(PsnrOf(c, dibs, 6), 25);
  }
}

}  // namespace
