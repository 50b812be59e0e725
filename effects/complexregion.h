// Collects rectangles into one region-data buffer and turns them into a region in one call.
#pragma once
#include <cstdint>

#include "platform/gdi/region.h"

namespace effects {

class TComplexRegion {
 public:
  static constexpr int32_t kGrowBy = 500;  // slots added each time the buffer is full
  static constexpr int32_t kHeaderSize = 32;
  static constexpr int32_t kRectSize = 16;

  TComplexRegion() { Clear(); }
  ~TComplexRegion();
  TComplexRegion(const TComplexRegion&) = delete;
  TComplexRegion& operator=(const TComplexRegion&) = delete;

  // Frees the buffer; no rectangles, no capacity, bounds empty.
  void Clear();
  // Appends one rectangle as given (not normalised, not merged). Throws std::bad_alloc when
  // the buffer cannot grow.
  void AddRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // The union of all rectangles added; the null region when none was added since Clear.
  gdi::Region CreateRegion();

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }
  // Smallest Left and Top, largest Right and Bottom added; empty state is
  // (2147483647, 2147483647, -2147483647, -2147483647).
  gdi::Rect Bounds() const { return FBounds; }
  // Rectangle i as stored.
  gdi::Rect RectAt(int32_t i) const;
  const uint8_t* Data() const { return FData; }

 private:
  uint8_t* FData = nullptr;  // header, FCapacity slots, 4 spare bytes
  int32_t FCapacity = 0;
  int32_t FCount = 0;
  gdi::Rect FBounds;
  uint8_t* FNext = nullptr;
};

}  // namespace effects
