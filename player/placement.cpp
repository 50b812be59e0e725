// The player's placement and painting: where the picture sits in the window (the view
// rectangle), the base frame's background, and painting the window from the frame, the frame
// border and the background (plain, tiled, stretched or centred).
#include <algorithm>

#include "platform/gdi/mathutil.h"
#include "player/slideplayer.h"

namespace player {

using gdi::Rect;

// --- Placement ---------------------------------------------------------------------------

void TCustomSlidePlayer::CalcViewRect() {
  std::lock_guard lk(FLock);
  const int32_t AW = FWindow.ClientWidth() - 2 * FFrameWidth;
  const int32_t AH = FWindow.ClientHeight() - 2 * FFrameWidth;
  int32_t w = FImageRect.Width(), h = FImageRect.Height();
  // A picture that does not fit is shrunk; one that fits is enlarged only with FStretch. Testing w
  // and h keeps the divisions below from a zero divisor.
  if (FProportional && w > 0 && h > 0 && (FStretch || AW < w || h > AH)) {
    // The tighter side decides. A 1024x768 picture in a 910x413 area: 413/768 is less than
    // 910/1024, so h = 413 and w = 1024 * 413 / 768, rounded to 551.
    if (double(AH) / h > double(AW) / w) {
      h = gdi::MulDiv(h, AW, w);
      w = AW;
    } else {
      w = gdi::MulDiv(w, AH, h);
      h = AH;
    }
  } else if (FStretch) {
    w = AW;
    h = AH;
  }
  Rect r{0, 0, w, h};
  // The offset is negative for a larger picture: 1000 wide in 910 with a frame of 1 starts at 1 -
  // 45 = -44 and is cut on both sides.
  if (FCenter) r = r.Offset(FFrameWidth + gdi::Div(AW - w, 2), FFrameWidth + gdi::Div(AH - h, 2));
  else r = r.Offset(FFrameWidth, FFrameWidth);
  FViewRect = r;
  if (FBaseIsBackground && FBase) UpdateBaseBackground();
}

void TCustomSlidePlayer::UpdateBaseBackground() {
  // CalcViewRect calls this with FLock held, and BuildFrame takes it once more, so the lock must
  // stay recursive.
  std::lock_guard lk(FLock);
  if (!FBase) return;
  gdi::Bitmap tmp(std::max(FViewRect.Width(), 0), std::max(FViewRect.Height(), 0));
  // The background is laid out in client coordinates; the shifted origin puts the view's top left
  // corner at 0,0 of tmp.
  gdi::SetViewportOrgEx(tmp, -FViewRect.Left, -FViewRect.Top);
  DrawBackground(tmp, {0, 0, FWindow.ClientWidth(), FWindow.ClientHeight()});
  gdi::SetViewportOrgEx(tmp, 0, 0);
  {
    std::lock_guard bl(FBase->CanvasLock());
    gdi::StretchBlt(*FBase, FImageRect.Left, FImageRect.Top, FImageRect.Width(),
                    FImageRect.Height(), tmp, 0, 0, tmp.Width(), tmp.Height());
  }
  // In manual mode no timer would bring a frame with the new base.
  if (FBusy && FManual && !FStopping) BuildFrame();
}

bool TCustomSlidePlayer::CanAutoSize(int32_t& NewWidth, int32_t& NewHeight) {
  if (!FPicture.HasGraphic() || FAlign == TAlign::alClient) return true;
  // An aligned side is left to the caller: alTop and alBottom keep the width, alLeft and alRight
  // the height. 640 wide with a frame of 2 needs 644, plus what the window has outside its client
  // area.
  if (FAlign != TAlign::alTop && FAlign != TAlign::alBottom)
    NewWidth = FPicture.Width() + 2 * FFrameWidth + (FWindow.Width() - FWindow.ClientWidth());
  if (FAlign != TAlign::alLeft && FAlign != TAlign::alRight)
    NewHeight = FPicture.Height() + 2 * FFrameWidth + (FWindow.Height() - FWindow.ClientHeight());
  return true;
}

void TCustomSlidePlayer::Resized() {
  CalcViewRect();
  if (!FDisplay.IsEmpty()) FWindow.InvalidateAll();
}

// --- Painting ----------------------------------------------------------------------------

void DrawTiled(gdi::Bitmap& canvas, const Rect& r, const TGraphic& graphic) {
  const int32_t GW = graphic.Width(), GH = graphic.Height();
  // A zero step would divide by zero below and never end the loops.
  if (GW <= 0 || GH <= 0) return;
  gdi::SavedDC saved(canvas);
  gdi::IntersectClipRect(canvas, r.Left, r.Top, r.Right, r.Bottom);
  Rect c;
  gdi::GetClipBox(canvas, &c);
  // Steps back to a tile edge counted from r's corner, so a partial repaint matches a full one:
  // with r.Left 0 and tiles 16 wide, a clip from 22 starts at 16.
  c.Left -= gdi::Mod(c.Left - r.Left, GW);
  c.Top -= gdi::Mod(c.Top - r.Top, GH);
  for (int32_t t = c.Top; t < c.Bottom; t += GH)
    for (int32_t l = c.Left; l < c.Right; l += GW) {
      const Rect tile{l, t, l + GW, t + GH};
      if (gdi::RectVisible(canvas, tile)) graphic.Draw(canvas, tile);
    }
}

void TCustomSlidePlayer::DrawBackground(gdi::Bitmap& canvas, const Rect& r) {
  if (!gdi::RectVisible(canvas, r)) return;
  auto g = FBgPicture.Graphic();
  // An empty picture could leave the area unpainted, so it counts as no picture.
  const TBackgroundMode mode = (g && !g->Empty()) ? FBgMode : bmNone;
  switch (mode) {
    case bmTiled: DrawTiled(canvas, r, *g); break;
    case bmStretched: g->Draw(canvas, r); break;
    case bmCentered: {
      // Placed from 0,0, not from r's corner: r has to start at the origin, as the client
      // rectangle does.
      const Rect G =
          gdi::Bounds(gdi::Div(r.Right - r.Left - g->Width(), 2),
                      gdi::Div(r.Bottom - r.Top - g->Height(), 2), g->Width(), g->Height());
      g->Draw(canvas, G);
      gdi::SavedDC saved(canvas);
      gdi::ExcludeClipRect(canvas, G.Left, G.Top, G.Right, G.Bottom);
      gdi::FillRect(canvas, r, FColor);
      break;
    }
    case bmNone: gdi::FillRect(canvas, r, FColor); break;
  }
}

void TCustomSlidePlayer::DrawContents(gdi::Bitmap& canvas) {
  const Rect client{0, 0, FWindow.ClientWidth(), FWindow.ClientHeight()};
  if (FDisplay.IsEmpty()) {
    DrawBackground(canvas, client);
    return;
  }
  if (gdi::RectVisible(canvas, FViewRect)) {
    std::lock_guard dl(FDisplay.CanvasLock());
    gdi::SetStretchBltMode(canvas, gdi::COLORONCOLOR);
    gdi::StretchBlt(canvas, FViewRect.Left, FViewRect.Top, FViewRect.Width(), FViewRect.Height(),
                    FDisplay, FImageRect.Left, FImageRect.Top, FImageRect.Width(),
                    FImageRect.Height());
  }
  Rect R = FViewRect;
  if (FFrameWidth != 0) {
    R = R.Inflate(FFrameWidth);
    if (gdi::RectVisible(canvas, R)) gdi::FrameRect(canvas, R, FFrameWidth, FFrameColor);
  }
  gdi::SavedDC saved(canvas);
  gdi::ExcludeClipRect(canvas, R.Left, R.Top, R.Right, R.Bottom);
  DrawBackground(canvas, client);
}

void TCustomSlidePlayer::Paint(const Rect& area) {
  std::lock_guard lk(FLock);
  // A frame still waiting to be built must be in Display before it is copied.
  FlushBuild();
  ++FSurfaceWrites;
  gdi::Bitmap& dc = FWindow.Surface();
  std::lock_guard sl(dc.CanvasLock());
  gdi::SavedDC saved(dc);
  gdi::IntersectClipRect(dc, area.Left, area.Top, area.Right, area.Bottom);
  // An area wholly inside the view needs neither frame nor background, so the picture alone is
  // copied; the clip limits it to the area.
  if (!FDisplay.IsEmpty() && FViewRect.Contains(area)) {
    std::lock_guard dl(FDisplay.CanvasLock());
    gdi::SetStretchBltMode(dc, gdi::COLORONCOLOR);
    gdi::StretchBlt(dc, FViewRect.Left, FViewRect.Top, FViewRect.Width(), FViewRect.Height(),
                    FDisplay, 0, 0, FImageRect.Width(), FImageRect.Height());
  } else {
    DrawContents(dc);
  }
}

}  // namespace player
