#include "platform/vfw/msvc_encoder.h"

#include <gtest/gtest.h>

#include <cstring>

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
    EXPECT_TRUE(msvc::DecodeFrame(pkt.data(), pkt.size(), c.cw, c.ch, pal, pic.data()));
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
        img.setPixel(x, y, qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) - d, 0, 255),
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
      auto got = vfwtest::FfmpegFrames(file, c.cw, c.ch, &warnings);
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
  for (size_t i = 0; i + 1 < c.packets[3].size(); i += 2) ASSERT_NE(c.packets[3][i + 1] & 0xFC, 0x84);
}

// Formats the encoder does not take.
TEST(MsvcEncoder, RefusesOtherFormats) {
  struct Case {
    int bits;
    uint32_t compression;
    int32_t w, h;
    uint16_t planes;
  };
  for (Case c : {Case{4, 0, 8, 8, 1}, Case{1, 0, 8, 8, 1}, Case{32, 1, 8, 8, 1},
                 Case{32, 0, 0, 8, 1}, Case{32, 0, 8, 0, 1}, Case{32, 0, 40000, 8, 1},
                 Case{24, 0, 8, 8, 2}}) {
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
