// Pan and zoom: a picture shown through a window that moves by fractions of a pixel, eased
// in and out over the time the picture is on screen.
#pragma once
#include <cstdint>
#include <memory>

#include "compose/compose.h"

namespace compose {

enum class Motion { None, ZoomIn, ZoomOut, Pan, Random };

// One picture's movement: what it does, by how much, and over how long.
struct MotionPath {
  Motion kind = Motion::None;  // never Random: that is resolved per picture by PathFor
  double amount = 0.10;  // the zoom: the window is 1 / (1 + amount) of the picture at most
  int direction = 1;  // pan: +1 left to right (or top to bottom), -1 back
  bool vertical = false;  // pan along the height (portrait pictures)
  uint32_t durationMs = 1000;  // from the start of its transition to the start of the next

  // The window at time ms (fractions of the shown picture: x, y, w, h).
  struct Window {
    double x, y, w, h;
  };
  Window At(uint32_t ms) const;
};

// The path of picture number index: kind as asked, or for Random one of zoom in, zoom out
// and pan either way, drawn from (seed, index) alone (the show's generator is not touched),
// so the same options give the same show. Pans run along the longer side of the picture's
// place on the frame.
MotionPath PathFor(Motion kind, double amount, uint32_t seed, int index, const gdi::Rect& place,
                   uint32_t durationMs);

// A picture with its movement: its natural size is the frame's; drawn plainly it shows its
// first moment. RenderAt draws any moment.
class MotionPicture : public TGraphic {
 public:
  MotionPicture(std::shared_ptr<const Scene> scene, MotionPath path)
      : scene_(std::move(scene)), path_(path) {}
  int32_t Width() const override { return scene_->Width(); }
  int32_t Height() const override { return scene_->Height(); }
  void Draw(gdi::Bitmap& dc, const gdi::Rect& dest) const override;
  // out (the frame's size) := the picture ms after it began to show.
  void RenderAt(gdi::Bitmap& out, uint32_t ms) const;
  // The same along the path spread over durationMs in place of its own (the time the picture
  // turned out to be on screen).
  void RenderAt(gdi::Bitmap& out, uint32_t ms, uint32_t durationMs) const;
  const MotionPath& Path() const { return path_; }

 private:
  std::shared_ptr<const Scene> scene_;
  MotionPath path_;
};

}  // namespace compose
