#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "platform/picture/picture.h"

namespace {

gdi::Bitmap FromImage(const QImage& src, bool* hasAlpha) {
  *hasAlpha = src.hasAlphaChannel();
  const QImage img = src.convertToFormat(*hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  gdi::Bitmap b(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    uint32_t* d = b.Scanline(y);
    for (int x = 0; x < img.width(); ++x) d[x] = *hasAlpha ? s[x] : (s[x] & 0xFFFFFFu);
  }
  return b;
}

}  // namespace

std::shared_ptr<const TGraphic> LoadGraphic(const std::string& path) {
  const QString file = QString::fromStdString(path);
  QImageReader reader(file);
  reader.setDecideFormatFromContent(false);
  QImage img = reader.read();
  if (img.isNull())
    throw PictureError(path + ": " + reader.errorString().toStdString());
  bool alpha = false;
  gdi::Bitmap b = FromImage(img, &alpha);
  return std::make_shared<TBitmapGraphic>(std::move(b), alpha);
}
