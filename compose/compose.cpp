/*
 * Turns a picture or a text into a finished frame in layers: background, picture, caption. The
 * Scene constructor does the costly part, filling the background, placing the picture and
 * resampling its visible part; Render then only reads those layers and stacks them into the
 * caller's bitmap. ComposeGraphic is a Scene rendered once, while TitleCard needs no Scene and
 * blends its text straight onto a background.
 */
#include "compose/compose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compose/blur.h"
#include "compose/resample.h"
#include "platform/gdi/mathutil.h"
#include "platform/picture/bgtile.h"

namespace compose {
namespace {

void Tile(gdi::Bitmap& dst, const gdi::Bitmap& tile) {
  // An empty tile would also give the loops a step of zero, and they would never end.
  if (tile.IsEmpty()) return;
  for (int32_t y = 0; y < dst.Height(); y += tile.Height())
    for (int32_t x = 0; x < dst.Width(); x += tile.Width()) gdi::Draw(dst, x, y, tile);
}

// The picture's pixels at about the frame's size: bitmaps as they are, other graphics drawn
// at their natural size over the colour.
const gdi::Bitmap* PixelsOf(const TGraphic& g, gdi::Bitmap& holder, gdi::Color color) {
  // The result points into g or into holder, so both must outlive its use. A bitmap with alpha
  // takes the drawn path too.
  if (auto* b = dynamic_cast<const TBitmapGraphic*>(&g); b && !b->HasAlpha()) return &b->Pixels();
  holder.SetSize(std::max(g.Width(), 1), std::max(g.Height(), 1), color);
  g.Draw(holder, 0, 0);
  return &holder;
}

}  // namespace

gdi::Rect PlacePicture(int32_t pw, int32_t ph, int32_t W, int32_t H, const Options& o) {
  int32_t w = pw, h = ph;
  if (o.resize == Resize::Cover && w > 0 && h > 0) {
    // Scale to fill, the longer side cut, centred.
    if (int64_t(W) * h > int64_t(H) * w) {
      h = gdi::MulDiv(h, W, w);
      w = W;
    } else {
      w = gdi::MulDiv(w, H, h);
      h = H;
    }
    return gdi::Bounds((W - w) / 2, (H - h) / 2, w, h);
  }
  if (o.proportional && w > 0 && h > 0 && (o.stretch || W < w || h > H)) {
    // The smaller ratio decides, so that both sides fit.
    if (double(H) / h > double(W) / w) {
      h = gdi::MulDiv(h, W, w);
      w = W;
    } else {
      w = gdi::MulDiv(w, H, h);
      h = H;
    }
  } else if (o.stretch) {
    w = W;
    h = H;
  }
  if (o.center) return gdi::Bounds((W - w) / 2, (H - h) / 2, w, h);
  return gdi::Bounds(0, 0, w, h);
}

Scene::Scene(const TGraphic& picture, const Options& o, int32_t W, int32_t H, double margin) {
  W = std::max(W, 1);
  H = std::max(H, 1);
  margin = std::max(margin, 1.0);
  back_ = gdi::Bitmap(W, H);
  gdi::Bitmap holder;
  switch (o.background) {
    case Background::Texture: Tile(back_, MakeBackgroundTile()); break;
    case Background::Color: back_.Fill(o.color); break;
    case Background::Blur: BlurredBackdrop(*PixelsOf(picture, holder, o.color), back_); break;
  }

  if (!o.caption.empty()) caption_ = CaptionOverlay(o.caption, W, H);
  const gdi::Rect P = PlacePicture(picture.Width(), picture.Height(), W, H, o);
  // P may reach outside the frame; only the part inside is kept. If nothing is, fore_ stays empty
  // and Render draws just background and caption.
  place_ = gdi::Intersect(P, back_.BoundsRect());
  if (place_.IsEmpty()) return;
  const int32_t fw = std::max(1, int32_t(std::lround(place_.Width() * margin)));
  const int32_t fh = std::max(1, int32_t(std::lround(place_.Height() * margin)));
  // Rounding fw and fh shifts the true scale, so it is taken again for each axis: 33 pixels at
  // margin 1.5 give 50, a factor of about 1.515.
  const double mx = double(fw) / place_.Width(), my = double(fh) / place_.Height();
  // The whole picture's rectangle in fore_'s pixels.
  const gdi::Rect F{int32_t(std::lround((P.Left - place_.Left) * mx)),
                    int32_t(std::lround((P.Top - place_.Top) * my)),
                    int32_t(std::lround((P.Right - place_.Left) * mx)),
                    int32_t(std::lround((P.Bottom - place_.Top) * my))};
  fore_ = gdi::Bitmap(fw, fh);
  auto* bmp = dynamic_cast<const TBitmapGraphic*>(&picture);
  // An opaque picture covers all of fore_, so no background is needed under it.
  if (bmp && !bmp->HasAlpha()) {
    ScaleInto(bmp->Pixels(), fore_, F);
    return;
  }
  // Transparent parts show the background behind them.
  ScaleRect(back_, place_.Left, place_.Top, place_.Width(), place_.Height(), fore_,
            fore_.BoundsRect());
  if (bmp) {
    // Holds the whole picture at its final size, cropped parts included, so the blend below runs
    // pixel for pixel.
    gdi::Bitmap scaled(F.Width(), F.Height());
    ScaleInto(bmp->Pixels(), scaled, scaled.BoundsRect());
    gdi::AlphaBlend(fore_, F.Left, F.Top, F.Width(), F.Height(), scaled, 0, 0, F.Width(),
                    F.Height());
  } else {
    picture.Draw(fore_, F);
  }
}

gdi::Bitmap Scene::Frame() const {
  gdi::Bitmap out(Width(), Height());
  Render(out, 0, 0, 1, 1);
  return out;
}

void Scene::Render(gdi::Bitmap& out, double x, double y, double w, double h) const {
  if (out.Width() != Width() || out.Height() != Height()) out.SetSize(Width(), Height());
  // The copy is skipped when the picture fills the frame, since fore_ is opaque and overwrites
  // every pixel.
  if (place_ != back_.BoundsRect()) std::memcpy(out.Bits(), back_.Bits(), back_.ByteSize());
  if (!place_.IsEmpty() && !fore_.IsEmpty()) {
    const int32_t fw = fore_.Width(), fh = fore_.Height();
    // The plain copy needs the full window and a fore_ of exactly the shown size; a larger margin
    // or any other window is resampled, its fractions turned into fore_ pixels (0.25 of 800 is
    // 200).
    if (x == 0 && y == 0 && w == 1 && h == 1 && fw == place_.Width() && fh == place_.Height())
      gdi::BitBlt(out, place_.Left, place_.Top, fw, fh, fore_, 0, 0);
    else ScaleRect(fore_, x * fw, y * fh, w * fw, h * fh, out, place_, true);
  }
  // Blended last and in frame coordinates, so the caption stays still while the window moves.
  Blend(out, caption_);
}

std::shared_ptr<const TGraphic> TitleCard(const std::string& text, const Options& o, int32_t W,
                                          int32_t H, bool* cut) {
  W = std::max(W, 1);
  H = std::max(H, 1);
  gdi::Bitmap card(W, H);
  if (o.background == Background::Texture) Tile(card, MakeBackgroundTile());
  else card.Fill(o.color);
  const Overlay title = TitleOverlay(text, W, H);
  if (cut) *cut = title.cut;
  Blend(card, title);
  return std::make_shared<TBitmapGraphic>(std::move(card), false);
}

std::shared_ptr<const TGraphic> ComposeGraphic(const TGraphic& picture, const Options& o, int32_t w,
                                               int32_t h) {
  // With the default margin of 1, Frame takes the plain copy and the picture is resampled only
  // once.
  const Scene scene(picture, o, w, h);
  return std::make_shared<TBitmapGraphic>(scene.Frame(), false);
}

}  // namespace compose
