// Regions: sets of whole pixels, kept as y-x banded rectangles.
//
// Edge rule, shared by every constructor: a pixel (px, py) belongs to a shape when its
// centre (px + 0.5, py + 0.5) lies strictly inside the shape, or on a left or top edge of it
// (the usual top-left rule). For rectangles this is the half-open rectangle [Left, Right) x
// [Top, Bottom). A polygon and the polygon of the same points listed in reverse order are
// the same region; a polygon and its complement within any rectangle, made with RGN_DIFF or
// RGN_XOR, share no pixel and leave none out, because complements are formed exactly.
//
// Coordinates of rectangles, ellipses and rounded rectangles are normalised (Left > Right
// swaps them), as the drawing layer always has. ExtCreateRegion is the exception: an inverted
// or empty rectangle in its list adds nothing.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/types.h"

struct pixman_region32;

namespace gdi {

enum CombineMode { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum RegionKind { ERROR_REGION = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
enum PolyFillMode { ALTERNATE = 1, WINDING = 2 };

// A region object. Default-constructed it is the null handle (no region at all), which is
// what a failed or empty creation returns where a handle of 0 is expected. Released by its
// destructor; DeleteObject releases it early.
class Region {
 public:
  Region();
  ~Region();
  Region(Region&&) noexcept;
  Region& operator=(Region&&) noexcept;
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  explicit operator bool() const { return r_ != nullptr; }
  bool IsNull() const { return r_ == nullptr; }
  Region Clone() const;

  bool IsEmpty() const;
  bool Contains(int32_t x, int32_t y) const;
  Rect Box() const;  // bounding box; all zeros when empty
  std::vector<Rect> Rects() const;  // banded rectangles, top to bottom, left to right
  size_t RectCount() const;
  void Offset(int32_t dx, int32_t dy);
  bool operator==(const Region& o) const;

  // For the drawing code: the underlying pixman region (null for the null handle).
  pixman_region32* raw() const { return r_; }
  static Region Empty();
  static Region FromRect(const Rect& r);  // taken as it is; an inverted rectangle is empty

 private:
  pixman_region32* r_ = nullptr;
};

Region CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
Region CreateRectRgnIndirect(const Rect& r);
// Rounded rectangle: the rectangle with each corner cut by a quarter of an ellipse of
// width ew and height eh (each limited to the rectangle's size).
Region CreateRoundRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ew,
                          int32_t eh);
// The ellipse inscribed in the rectangle.
Region CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
// A polygon in the given fill mode; fewer than three points give an empty region.
Region CreatePolygonRgn(std::span<const Point> pts, int fillMode = WINDING);
// The union of the rectangles of a region-data buffer: a 32-byte header (dwSize, iType,
// nCount, nRgnSize, rcBound) followed by nCount rectangles of four int32 values. Returns the
// null region when the header is malformed or the data is shorter than nCount rectangles.
Region ExtCreateRegion(const void* xform, uint32_t size, const void* data);
// The union of a list of rectangles (the same rule as ExtCreateRegion).
Region RegionFromRects(std::span<const Rect> rects);

// dst := a <mode> b. dst may be a or b. Returns the kind of the result, ERROR_REGION when an
// operand is the null region.
int CombineRgn(Region& dst, const Region& a, const Region* b, int mode);
inline int CombineRgn(Region& dst, const Region& a, const Region& b, int mode) {
  return CombineRgn(dst, a, &b, mode);
}
// Releases the region now (the handle becomes null).
inline void DeleteObject(Region& r) { r = Region(); }
int GetRgnBox(const Region& r, Rect* box);
bool PtInRegion(const Region& r, int32_t x, int32_t y);

}  // namespace gdi
