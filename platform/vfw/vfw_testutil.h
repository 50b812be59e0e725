// Helpers of the AVI and encoder tests: frames from pictures, and their quality.
#pragma once
#include <QImage>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vfw/avirecording.h"
#include "platform/vfw/msvc_encoder.h"
#include "platform/vfw/vfw.h"
#include "tests/support/process.h"
#include "tests/support/testsupport.h"

namespace vfwtest {

// A packed bitmap of the picture at the given depth, bottom row first. At 16 bits 15-bit
// RGB; at 8 bits indices of a 6 x 6 x 6 colour cube (and 40 greys).
inline std::vector<uint8_t> DibOf(const QImage& src, int bits) {
  QImage img = src.convertToFormat(QImage::Format_RGB32);
  std::vector<uint8_t> dib = vfw::MakeDib(img.width(), img.height(), bits);
  vfw::BITMAPINFOHEADER h;
  std::memcpy(&h, dib.data(), sizeof h);
  uint8_t* table = dib.data() + h.Size;
  if (bits == 8)
    for (int i = 0; i < 256; ++i) {
      int r = i < 216 ? i / 36 * 51 : (i - 216) * 255 / 39, g = i < 216 ? i / 6 % 6 * 51 : r,
          b = i < 216 ? i % 6 * 51 : r;
      table[4 * i] = uint8_t(b), table[4 * i + 1] = uint8_t(g), table[4 * i + 2] = uint8_t(r);
    }
  uint8_t* px = dib.data() + vfw::DibPixelOffset(h);
  size_t stride = size_t(vfw::DibStride(h.Width, bits));
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(img.height() - 1 - y));
    uint8_t* o = px + stride * size_t(y);
    for (int x = 0; x < img.width(); ++x) {
      int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
      switch (bits) {
        case 32:
          o[4 * x] = uint8_t(b), o[4 * x + 1] = uint8_t(g), o[4 * x + 2] = uint8_t(r);
          o[4 * x + 3] = 0xAB;
          break;
        case 24: o[3 * x] = uint8_t(b), o[3 * x + 1] = uint8_t(g), o[3 * x + 2] = uint8_t(r); break;
        case 16: {
          uint16_t v = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
          o[2 * x] = uint8_t(v), o[2 * x + 1] = uint8_t(v >> 8);
          break;
        }
        case 8: o[x] = uint8_t((r + 25) / 51 * 36 + (g + 25) / 51 * 6 + (b + 25) / 51); break;
      }
    }
  }
  return dib;
}

// The picture a bitmap shows, as 24-bit RGB, top row first (the reference for PSNR).
inline std::vector<uint8_t> RgbOf(const std::vector<uint8_t>& dib) {
  vfw::BITMAPINFOHEADER h;
  std::memcpy(&h, dib.data(), sizeof h);
  const uint8_t* table = dib.data() + h.Size;
  const uint8_t* px = dib.data() + vfw::DibPixelOffset(h);
  size_t stride = size_t(vfw::DibStride(h.Width, h.BitCount));
  std::vector<uint8_t> out;
  for (int y = h.Height - 1; y >= 0; --y)
    for (int x = 0; x < h.Width; ++x) {
      const uint8_t* p = px + stride * size_t(y);
      uint32_t c;
      switch (h.BitCount) {
        case 32: c = uint32_t(p[4 * x + 2]) << 16 | p[4 * x + 1] << 8 | p[4 * x]; break;
        case 24: c = uint32_t(p[3 * x + 2]) << 16 | p[3 * x + 1] << 8 | p[3 * x]; break;
        case 16: c = msvc::Expand555(uint16_t(p[2 * x] | p[2 * x + 1] << 8)); break;
        default: {
          const uint8_t* e = table + 4 * p[x];
          c = uint32_t(e[2]) << 16 | e[1] << 8 | e[0];
        }
      }
      out.push_back(uint8_t(c >> 16)), out.push_back(uint8_t(c >> 8)), out.push_back(uint8_t(c));
    }
  return out;
}

// PSNR of b against a over w x h of a picture whose rows are aw pixels in a and bw in b.
inline double Psnr(const std::vector<uint8_t>& a, int aw, const std::vector<uint8_t>& b, int bw,
                   int w, int h) {
  double se = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) {
      double d = double(a[size_t(y) * aw * 3 + x]) - b[size_t(y) * bw * 3 + x];
      se += d * d;
    }
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * 3.0 * w * h / se);
}

}  // namespace vfwtest
