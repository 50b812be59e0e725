// Basic drawing types.
#pragma once
#include <algorithm>
#include <cstdint>

namespace gdi {

// Left, Top, Right, Bottom; Right and Bottom are exclusive.
struct Rect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr int32_t Width() const { return Right - Left; }
  constexpr int32_t Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool operator==(const Rect&) const = default;
  constexpr Rect Offset(int32_t dx, int32_t dy) const {
    return {Left + dx, Top + dy, Right + dx, Bottom + dy};
  }
  constexpr Rect Inflate(int32_t d) const { return {Left - d, Top - d, Right + d, Bottom + d}; }
  constexpr bool Contains(const Rect& o) const {
    return o.Left >= Left && o.Top >= Top && o.Right <= Right && o.Bottom <= Bottom;
  }
};

// (x, y, width, height) to a Rect.
constexpr Rect Bounds(int32_t x, int32_t y, int32_t w, int32_t h) { return {x, y, x + w, y + h}; }

// The common part of a and b; the empty rectangle {} when they do not overlap.
constexpr Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
         std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

// The smallest rectangle that holds a and b; an empty rectangle adds nothing.
constexpr Rect Union(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? Rect{} : b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

struct Point {
  int32_t x = 0, y = 0;
  constexpr bool operator==(const Point&) const = default;
};

// A colour as the pixel stores it: 0x00RRGGBB (bytes blue, green, red, 0 in memory).
using Color = uint32_t;
constexpr Color RGB(uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
constexpr Color clBlack = 0x000000;
constexpr Color clWhite = 0xFFFFFF;
constexpr Color clGray = 0x808080;
constexpr Color clRed = 0xFF0000;
constexpr Color clBlue = 0x0000FF;
constexpr Color clInactiveBorder = 0xF4F7FC;  // the usual system colour of inactive borders

}  // namespace gdi
