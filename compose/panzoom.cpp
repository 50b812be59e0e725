/*
 * Turns a time into a window, in fractions of the picture, and has the scene render that part.
 * PathFor settles kind, direction and axis once. After that the window depends only on the path
 * and the time, so moments may be asked for in any order.
 */
#include "compose/panzoom.h"

#include <algorithm>

namespace compose {

MotionPath::Window MotionPath::At(uint32_t ms) const {
  // A zero duration counts as finished, which also avoids dividing by zero; later times hold the
  // last window.
  const double t = durationMs ? std::clamp(double(ms) / durationMs, 0.0, 1.0) : 1.0;
  const double p = t * t * (3 - 2 * t);  // eased in and out
  const double z = 1.0 / (1.0 + std::max(amount, 0.0));
  switch (kind) {
    case Motion::ZoomIn:
    case Motion::ZoomOut: {
      const double w = kind == Motion::ZoomIn ? 1 + (z - 1) * p : z + (1 - z) * p;
      return {(1 - w) / 2, (1 - w) / 2, w, w};
    }
    case Motion::Pan: {
      // The slack 1 - z is the whole travel: with amount 0.25, z is 0.8, so the window starts
      // between 0 and 0.2 and its far edge stays within 1.
      const double along = direction >= 0 ? (1 - z) * p : (1 - z) * (1 - p), across = (1 - z) / 2;
      return vertical ? Window{across, along, z, z} : Window{along, across, z, z};
    }
    default: return {0, 0, 1, 1};
  }
}

MotionPath PathFor(Motion kind, double amount, uint32_t seed, int index, const gdi::Rect& place,
                   uint32_t durationMs) {
  MotionPath m;
  m.amount = amount;
  m.durationMs = durationMs;
  m.vertical = place.Height() > place.Width();
  // A hash of (seed, index): every picture its own draw, the same on every run.
  uint32_t h = seed * 0x9E3779B1u ^ uint32_t(index) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  m.kind = kind;
  // A pan asked for by name alternates by index; a random one overwrites this.
  m.direction = index % 2 == 0 ? 1 : -1;
  if (kind == Motion::Random) {
    switch (h % 4) {
      case 0: m.kind = Motion::ZoomIn; break;
      case 1: m.kind = Motion::ZoomOut; break;
      case 2: m.kind = Motion::Pan, m.direction = 1; break;
      default: m.kind = Motion::Pan, m.direction = -1; break;
    }
  }
  return m;
}

void MotionPicture::RenderAt(gdi::Bitmap& out, uint32_t ms) const {
  const MotionPath::Window w = path_.At(ms);
  scene_->Render(out, w.x, w.y, w.w, w.h);
}

void MotionPicture::RenderAt(gdi::Bitmap& out, uint32_t ms, uint32_t durationMs) const {
  MotionPath p = path_;
  p.durationMs = durationMs;
  const MotionPath::Window w = p.At(ms);
  scene_->Render(out, w.x, w.y, w.w, w.h);
}

void MotionPicture::Draw(gdi::Bitmap& dc, const gdi::Rect& dest) const {
  // RenderAt takes no destination rectangle, so it draws straight into dc only when dest is all of
  // dc at natural size, unclipped and unshifted; otherwise StretchBlt places a finished frame.
  if (dest == dc.BoundsRect() && dest.Width() == Width() && dest.Height() == Height() &&
      !dc.State().clip && dc.State().viewport == gdi::Point{}) {
    RenderAt(dc, 0);
    return;
  }
  gdi::Bitmap frame(Width(), Height());
  RenderAt(frame, 0);
  gdi::StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), frame, 0, 0, Width(),
                  Height());
}

}  // namespace compose
