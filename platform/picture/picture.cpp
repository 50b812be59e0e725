/*
 * Draws pixel graphics onto a bitmap and swaps the graphic a picture holds. Loading goes through
 * the same setter, so a change is announced only once a new graphic exists.
 */
#include "platform/picture/picture.h"

#include "platform/picture/decoders.h"

namespace picture {

void TBitmapGraphic::Draw(gdi::Bitmap& dc, const gdi::Rect& d) const {
  if (px_.IsEmpty()) return;
  if (alpha_)
    gdi::AlphaBlend(dc, d.Left, d.Top, d.Width(), d.Height(), px_, 0, 0, px_.Width(), px_.Height());
  else
    gdi::StretchBlt(dc, d.Left, d.Top, d.Width(), d.Height(), px_, 0, 0, px_.Width(), px_.Height());
}

void TPicture::SetGraphic(std::shared_ptr<const TGraphic> g) {
  graphic_ = std::move(g);
  if (OnChange) OnChange();
}

void TPicture::LoadFromFile(const std::string& path, const DecodeOptions& options) {
  // LoadGraphic finishes before SetGraphic is entered, so when it throws neither graphic_ nor
  // OnChange is touched.
  SetGraphic(LoadGraphic(path, options));
}

std::shared_ptr<const TGraphic> GraphicFromBitmap(const gdi::Bitmap& bmp) {
  return std::make_shared<TBitmapGraphic>(bmp.Clone(), false);
}

std::shared_ptr<const TGraphic> GraphicFromImage(const QImage& img) {
  return detail::FromImage(img);
}

}  // namespace picture
