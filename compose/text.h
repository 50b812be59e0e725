// Text on frames, with Qt's text rendering: a caption along the bottom with a soft shadow
// (it reads on any photo), and title cards. Chinese needs the CJK font (fonts-noto-cjk).
// Drawing text needs a QGuiApplication (the command line makes one on the offscreen platform).
#pragma once
#include <string>

#include "platform/gdi/bitmap.h"

namespace compose {

// An overlay: premultiplied pixels (the fourth byte is the coverage) to lay at (x, y).
struct Overlay {
  int32_t x = 0, y = 0;
  gdi::Bitmap px;
  bool cut = false;  // the text did not fit and ends in an ellipsis
  bool Empty() const { return px.IsEmpty(); }
};

// The caption of a frame of w x h: white text, centred near the bottom, over a blurred dark
// shadow; on two lines when one is too short (broken between words, or between characters
// where the script has no spaces), the second cut with an ellipsis when that is too short.
Overlay CaptionOverlay(const std::string& text, int32_t w, int32_t h);
// A title's text, large and centred, for a title card of w x h: smaller when it is too wide,
// down to half the size, then on more lines, the last cut with an ellipsis when the card holds
// too few.
Overlay TitleOverlay(const std::string& text, int32_t w, int32_t h);
// Lays the overlay over dst.
void Blend(gdi::Bitmap& dst, const Overlay& o);

}  // namespace compose
