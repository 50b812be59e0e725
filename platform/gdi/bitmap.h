// 32-bit bitmaps and the drawing operations on them.
//
// A Bitmap is W x H pixels of four bytes (blue, green, red, a fourth byte), rows stored
// bottom-up with no gap: Bits() is the bottom row, and stepping forward from the end of a row
// reaches the start of the row above. Scanline(y) is row y counted from the top.
//
// Every bitmap also carries the state a device context would: a clip region, a viewport
// origin, a stretch mode and a stack of saved states. The drawing functions below take the
// destination bitmap as that context. Coordinates given to drawing calls, ExcludeClipRect and
// IntersectClipRect are logical (shifted by the viewport origin); SelectClipRgn takes device
// coordinates. Source coordinates always address the source's own pixels.
//
// Pixel rules:
//  - BitBlt copies the part of the w x h block that lies inside both bitmaps and the clip.
//    Copying a bitmap onto itself gives the result of reading the whole source first.
//  - StretchBlt maps destination offset i (0 <= i < |w|) to source offset
//    floor((2i + 1) * |sw| / (2|w|)): each destination pixel takes the source pixel under its
//    centre. The scale is that of the whole rectangles; the result is then clipped. A negative
//    w covers columns x + w + 1 .. x, mirrored (column x takes source column sx); a negative
//    sw likewise reads columns sx + sw + 1 .. sx, mirrored. Heights work the same way.
//    Destination pixels whose source pixel lies outside the source bitmap stay as they are. A
//    zero width or height on either side changes nothing. Every stretch mode draws like
//    COLORONCOLOR: one source pixel per destination pixel, no blending.
//  - Fills write the colour with a fourth byte of 0.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/gdi/region.h"
#include "platform/gdi/types.h"

namespace gdi {

enum StretchMode { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

class Bitmap {
 public:
  Bitmap();
  Bitmap(int32_t w, int32_t h);  // zero-filled
  // An empty bitmap whose handle does not count toward HandlesIssued(): for scratch that
  // nothing observes, so that making it leaves the handles of later bitmaps as they were.
  struct Uncounted {};
  explicit Bitmap(Uncounted);
  ~Bitmap();
  Bitmap(Bitmap&&) noexcept;
  Bitmap& operator=(Bitmap&&) noexcept;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int32_t Width() const { return w_; }
  int32_t Height() const { return h_; }
  bool IsEmpty() const { return w_ == 0 || h_ == 0; }
  Rect BoundsRect() const { return {0, 0, w_, h_}; }

  // Resizes; the pixels become fill (a fourth byte of 0). The drawing state is kept.
  void SetSize(int32_t w, int32_t h, Color fill = clBlack);
  // Size and pixels of src; this bitmap keeps its handle and drawing state.
  void Assign(const Bitmap& src);
  Bitmap Clone() const;  // a new bitmap (new handle) with the same pixels
  void Fill(Color c);

  uint32_t* Bits() { return px_.get(); }
  const uint32_t* Bits() const { return px_.get(); }
  uint32_t* Scanline(int32_t y) { return px_.get() + size_t(h_ - 1 - y) * size_t(w_); }
  const uint32_t* Scanline(int32_t y) const { return px_.get() + size_t(h_ - 1 - y) * size_t(w_); }
  uint32_t Pixel(int32_t x, int32_t y) const { return Scanline(y)[x]; }
  void SetPixel(int32_t x, int32_t y, uint32_t v) { Scanline(y)[x] = v; }
  size_t ByteSize() const { return size_t(w_) * size_t(h_) * 4; }

  // A 32-bit value unique to this object within the process, never 0. Consecutive bitmaps
  // get unrelated values of either parity. Fixed for the object's life unless set.
  uint32_t Handle() const { return handle_; }
  void SetHandleValue(uint32_t h) { handle_ = h; }

  // The canvas lock: held by whoever reads or writes the pixels from another thread.
  std::mutex& CanvasLock() const { return *lock_; }

  struct DCState {
    std::optional<Region> clip;  // device coordinates; none = the whole bitmap
    Point viewport;
    int stretchMode = BLACKONWHITE;
    DCState Copy() const;
  };
  DCState& State() { return dc_; }
  const DCState& State() const { return dc_; }
  std::vector<DCState>& SavedStates() { return saved_; }

 private:
  int32_t w_ = 0, h_ = 0;
  std::unique_ptr<uint32_t[]> px_;
  uint32_t handle_;
  std::unique_ptr<std::mutex> lock_;
  DCState dc_;
  std::vector<DCState> saved_;
};

// Handles given out so far in the process (the count behind Handle()).
uint32_t HandlesIssued();

// While alive, bitmaps made on this thread take uncounted handles and are counted here
// instead; ChargeHandles(Count()) later, on the thread that owns the order, takes the counted
// handles they would have taken. So work on a helper thread leaves the handles of bitmaps
// made elsewhere independent of its timing.
class DeferredHandles {
 public:
  DeferredHandles();
  ~DeferredHandles();
  DeferredHandles(const DeferredHandles&) = delete;
  DeferredHandles& operator=(const DeferredHandles&) = delete;
  uint32_t Count() const { return count_; }

 private:
  uint32_t count_ = 0;
  uint32_t* saved_;
};
void ChargeHandles(uint32_t n);

// Whether this thread's stretch scratch exists: StretchBlt makes it (taking a handle) on the
// thread's first stretch that is not a plain block copy.
bool StretchScratchReady();
// While alive, StretchBlt on this thread uses scratch instead of the thread's own, so that
// work done here leaves the thread's scratch and the handle count as they were.
class ScratchScope {
 public:
  explicit ScratchScope(Bitmap& scratch);
  ~ScratchScope();
  ScratchScope(const ScratchScope&) = delete;
  ScratchScope& operator=(const ScratchScope&) = delete;

 private:
  Bitmap* saved_;
};

// Block and stretched copies (SRCCOPY).
void BitBlt(Bitmap& dst, int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap& src, int32_t sx,
            int32_t sy);
void StretchBlt(Bitmap& dst, int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap& src,
                int32_t sx, int32_t sy, int32_t sw, int32_t sh);
// Draws all of src at (x, y) at its size (a canvas Draw).
inline void Draw(Bitmap& dst, int32_t x, int32_t y, const Bitmap& src) {
  BitBlt(dst, x, y, src.Width(), src.Height(), src, 0, 0);
}
// Composites src over dst, the source's fourth byte being its opacity (0 transparent,
// 255 opaque); stretched like StretchBlt. dst keeps its own fourth byte.
void AlphaBlend(Bitmap& dst, int32_t x, int32_t y, int32_t w, int32_t h, const Bitmap& src,
                int32_t sx, int32_t sy, int32_t sw, int32_t sh);

int SetStretchBltMode(Bitmap& dc, int mode);  // returns the previous mode
int GetStretchBltMode(const Bitmap& dc);

void FillRect(Bitmap& dc, const Rect& r, Color c);
// The outline of r, penWidth pixels wide, drawn inside r (an inside-frame pen, clear brush).
void FrameRect(Bitmap& dc, const Rect& r, int32_t penWidth, Color c);

// Clipping. SelectClipRgn copies the region (device coordinates); null removes the clip.
int SelectClipRgn(Bitmap& dc, const Region* rgn);
inline int SelectClipRgn(Bitmap& dc, const Region& rgn) { return SelectClipRgn(dc, &rgn); }
int ExcludeClipRect(Bitmap& dc, int32_t l, int32_t t, int32_t r, int32_t b);
int IntersectClipRect(Bitmap& dc, int32_t l, int32_t t, int32_t r, int32_t b);
bool HasClip(const Bitmap& dc);
// The smallest rectangle around the drawable area, in logical coordinates.
int GetClipBox(const Bitmap& dc, Rect* r);
bool RectVisible(const Bitmap& dc, const Rect& r);

// Saved states. SaveDC returns the new depth (1, 2, ...); RestoreDC(-1) restores the latest,
// RestoreDC(n > 0) the state saved at depth n, dropping those above it.
int SaveDC(Bitmap& dc);
bool RestoreDC(Bitmap& dc, int saved);

// Saves dc's state and restores exactly that state when the scope ends, on every path
// (states saved inside the scope and left unrestored are dropped with it).
class SavedDC {
 public:
  explicit SavedDC(Bitmap& dc) : dc_(dc), depth_(SaveDC(dc)) {}
  ~SavedDC() { RestoreDC(dc_, depth_); }
  SavedDC(const SavedDC&) = delete;
  SavedDC& operator=(const SavedDC&) = delete;

 private:
  Bitmap& dc_;
  int depth_;
};
void SetViewportOrgEx(Bitmap& dc, int32_t x, int32_t y, Point* old = nullptr);
Point GetViewportOrg(const Bitmap& dc);

// Calls fn(Rect) for each part of the device rectangle r that lies inside the bitmap and its
// clip, as banded rectangles; the pixel effects use it to honour a clip.
template <class Fn>
void ForEachVisible(const Bitmap& dc, const Rect& deviceRect, Fn&& fn);

namespace detail {
void VisibleRects(const Bitmap& dc, const Rect& deviceRect, std::vector<Rect>& out);
}

template <class Fn>
void ForEachVisible(const Bitmap& dc, const Rect& deviceRect, Fn&& fn) {
  Rect r = Intersect(deviceRect, dc.BoundsRect());
  if (r.IsEmpty()) return;
  if (!dc.State().clip) {
    fn(r);
    return;
  }
  std::vector<Rect> rects;
  detail::VisibleRects(dc, r, rects);
  // Bottom band first: rows are stored bottom-up, so memory is walked forwards.
  for (auto it = rects.rbegin(); it != rects.rend(); ++it) fn(*it);
}

}  // namespace gdi
