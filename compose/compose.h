// A picture made ready for the player: placed on a frame of the player's size, over a
// background (the tiled texture, a plain colour, or the picture itself blurred), contained
// or covering. A Scene is made once per picture (on any thread) and renders its frames.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "compose/text.h"
#include "platform/gdi/bitmap.h"
#include "platform/picture/picture.h"

namespace compose {

enum class Background { Texture, Color, Blur };
enum class Resize { Contain, Cover };

struct Options {
  Background background = Background::Texture;
  Resize resize = Resize::Contain;
  // Contain places the picture as the player would: Proportional shrinks a picture that
  // does not fit; with Stretch it also enlarges; Stretch alone fills and distorts.
  bool center = true, stretch = false, proportional = true;
  gdi::Color color = gdi::clBlack;  // the Color background, and behind transparent parts
  std::string caption;  // drawn along the bottom of every frame (UTF-8); none when empty
};

// The rectangle a picture of pw x ph takes on a frame of w x h (may reach outside it: cover
// crops, a large picture shown at its size is cut).
gdi::Rect PlacePicture(int32_t pw, int32_t ph, int32_t w, int32_t h, const Options& o);

class Scene {
 public:
  // margin >= 1: the picture is kept at margin times the size it is shown at, so a window
  // that zooms in by up to that factor still has a source pixel for every frame pixel.
  Scene(const TGraphic& picture, const Options& o, int32_t w, int32_t h, double margin = 1.0);

  int32_t Width() const { return back_.Width(); }
  int32_t Height() const { return back_.Height(); }
  // Where the visible part of the picture lies on the frame.
  const gdi::Rect& Place() const { return place_; }
  // The caption was too long for its two lines and ends in an ellipsis.
  bool CaptionCut() const { return caption_.cut; }
  // The frame with the whole picture in its place.
  gdi::Bitmap Frame() const;
  // The frame with the picture seen through a window (x, y, w, h as fractions of the shown
  // picture: (0, 0, 1, 1) is all of it), resampled to the sub-pixel.
  void Render(gdi::Bitmap& out, double x, double y, double w, double h) const;

 private:
  gdi::Bitmap back_;  // the background, frame size
  gdi::Bitmap fore_;  // the visible part of the picture at margin times its shown size, opaque
  gdi::Rect place_;  // where the visible part lies on the frame
  Overlay caption_;
};

// A title card of w x h: the text, large and centred, on the background (a blur background,
// having no picture, is the colour); cut, when given, says whether the text was cut short.
std::shared_ptr<const TGraphic> TitleCard(const std::string& text, const Options& o, int32_t w,
                                          int32_t h, bool* cut = nullptr);

// The frame of a picture on w x h, as a graphic for the player.
std::shared_ptr<const TGraphic> ComposeGraphic(const TGraphic& picture, const Options& o, int32_t w,
                                               int32_t h);

}  // namespace compose
