/*
 * Rectangles are packed into one growing heap buffer, behind room for a header that stays
 * unwritten until CreateRegion fills it in. Building a region does not consume the rectangles, so
 * more can be added afterwards.
 */
#include "effects/complexregion.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace effects {

TComplexRegion::~TComplexRegion() { std::free(FData); }

void TComplexRegion::Clear() {
  std::free(FData);
  FData = nullptr;
  FNext = nullptr;
  FCount = 0;
  FCapacity = 0;
  // Inverted extremes, so that the first rectangle added replaces them.
  FBounds = {2147483647, 2147483647, -2147483647, -2147483647};
}

void TComplexRegion::AddRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  if (FCount == FCapacity) {
    const int32_t cap = FCapacity + kGrowBy;
    void* p = std::realloc(FData, size_t(kHeaderSize) + size_t(kRectSize) * size_t(cap) + 4);
    if (!p) throw std::bad_alloc();
    // The members change only after realloc has succeeded; on failure the old buffer is still
    // owned and intact. FNext is then recomputed, since the block may have moved.
    FData = static_cast<uint8_t*>(p);
    FCapacity = cap;
    FNext = FData + kHeaderSize + size_t(kRectSize) * size_t(FCount);
  }
  const int32_t r[4] = {Left, Top, Right, Bottom};
  std::memcpy(FNext, r, sizeof r);
  FNext += kRectSize;
  ++FCount;
  if (Left < FBounds.Left) FBounds.Left = Left;
  if (Top < FBounds.Top) FBounds.Top = Top;
  if (Right > FBounds.Right) FBounds.Right = Right;
  if (Bottom > FBounds.Bottom) FBounds.Bottom = Bottom;
}

gdi::Rect TComplexRegion::RectAt(int32_t i) const {
  int32_t r[4];
  std::memcpy(r, FData + kHeaderSize + size_t(kRectSize) * size_t(i), sizeof r);
  return {r[0], r[1], r[2], r[3]};
}

gdi::Region TComplexRegion::CreateRegion() {
  if (!FData) return {};
  const uint32_t hdr[4] = {uint32_t(kHeaderSize), 1u, uint32_t(FCount), uint32_t(kRectSize)};
  std::memcpy(FData, hdr, sizeof hdr);
  std::memcpy(FData + 16, &FBounds, sizeof FBounds);
  // 36 is the header's 32 bytes plus the 4 spare bytes AddRect allocates.
  return gdi::ExtCreateRegion(nullptr, uint32_t(36 + kRectSize * FCount), FData);
}

}  // namespace effects
