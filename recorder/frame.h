// The recorder's frame: a packed device-independent bitmap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/vfw/vfw.h"

namespace recorder {

// A packed device-independent bitmap: 40-byte header, colour table, rows bottom row first.
struct TFrame {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  const vfw::BITMAPINFOHEADER& Header() const {
    return *reinterpret_cast<const vfw::BITMAPINFOHEADER*>(data.get());
  }
  uint32_t ColorsUsed() const { return Header().ClrUsed; }
  size_t FormatSize() const { return 40 + 4 * size_t(ColorsUsed()); }
  const uint8_t* Pixels() const { return data.get() + FormatSize(); }
};
using PFrame = std::unique_ptr<TFrame>;

// Frees a frame and clears the reference; nothing for none.
inline void FreeFrame(PFrame& f) { f.reset(); }

}  // namespace recorder
