// A plain decoder of the Microsoft Video 1 bitstream, the reference of the encoder's tests.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/vfw/msvc_encoder.h"

namespace msvctest {

// Decodes one packet onto picture (w x h, both multiples of 4, bottom-up, 0x00RRGGBB per
// pixel, holding the previous frame) in the 16-bit form, or with palette in the 8-bit form.
// Returns false on a malformed packet.
inline bool DecodeFrame(const uint8_t* d, size_t size, int32_t w, int32_t h,
                        const uint32_t* palette, uint32_t* picture) {
  using msvc::Expand555;
  const int64_t bw = w / 4, total = bw * (h / 4);
  size_t p = 0;
  auto word = [&](uint16_t& v) {
    if (p + 2 > size) return false;
    v = uint16_t(d[p] | d[p + 1] << 8);
    p += 2;
    return true;
  };
  for (int64_t blk = 0; blk < total;) {
    uint16_t code;
    if (!word(code)) return false;
    const uint8_t hi = uint8_t(code >> 8);
    if ((code & 0xFC00) == msvc::kSkipCode) {
      blk += code - msvc::kSkipCode;
      continue;
    }
    uint32_t px[16];
    if (palette) {
      if (hi < msvc::kFillMarker8 || hi >= msvc::kEightMarker8) {
        const int n = hi < msvc::kFillMarker8 ? 2 : 8;
        if (p + size_t(n) > size) return false;
        const uint8_t* c = d + p;
        p += size_t(n);
        for (int i = 0; i < 16; ++i) {
          const int pair = n == 2 ? 0 : (i >= 8 ? 2 : 0) + ((i & 3) >= 2 ? 1 : 0);
          px[i] = palette[c[2 * pair + (code >> i & 1 ? 0 : 1)]];
        }
      } else {
        for (uint32_t& v : px) v = palette[code & 0xFF];
      }
    } else if (!(code & msvc::kFillFlag)) {
      uint16_t c[8];
      if (!word(c[0]) || !word(c[1])) return false;
      const bool eight = c[0] & msvc::kFillFlag;
      if (eight)
        for (int j = 2; j < 8; ++j)
          if (!word(c[j])) return false;
      for (int i = 0; i < 16; ++i) {
        const int pair = eight ? (i >= 8 ? 2 : 0) + ((i & 3) >= 2 ? 1 : 0) : 0;
        px[i] = Expand555(uint16_t(c[2 * pair + (code >> i & 1 ? 0 : 1)] & 0x7FFF));
      }
    } else {
      for (uint32_t& v : px) v = Expand555(uint16_t(code & 0x7FFF));
    }
    if (blk >= total) return false;
    const int64_t bx = blk % bw, by = blk / bw;
    for (int i = 0; i < 16; ++i)
      picture[size_t(by * 4 + i / 4) * size_t(w) + size_t(bx * 4 + i % 4)] = px[i];
    ++blk;
  }
  return true;
}

}  // namespace msvctest
