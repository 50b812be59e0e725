// SVG: pictures drawn by Qt SVG, at their own size or, when shown smaller, at that size.
// Metafiles are drawn through here too, once converted.
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include "platform/picture/decoders.h"

namespace picture::detail {

QImage RenderSvg(const std::string& name, const QByteArray& svgIn, int w, int h,
                 const std::function<QRectF(QSizeF)>& target) {
  QByteArray svg = svgIn;
  // Without a GUI application Qt has no fonts and may not touch text at all.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    svg = QString::fromUtf8(svg)
              .remove(QRegularExpression("<text\\b.*?</text>",
                                         QRegularExpression::DotMatchesEverythingOption))
              .toUtf8();
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) FailMemory(name, w, h);
  img.fill(Qt::transparent);
  // Qt SVG's notes, and those of the image readers of pictures embedded in the drawing, are
  // not for the terminal.
  WarningCapture capture;
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) Fail(name, "the metafile's drawing could not be made out");
  const QRectF to = target(renderer.viewBoxF().size());
  if (!renderer.viewBoxF().isEmpty() && !to.isEmpty()) {
    QPainter p(&img);
    renderer.render(&p, to);
  }
  QImage out = img.convertToFormat(QImage::Format_ARGB32);
  if (out.isNull()) FailMemory(name, w, h);
  return out;
}

std::shared_ptr<const TGraphic> DecodeSvg(const Input& in) {
  const std::string& name = in.name;
  QSize natural;
  {
    WarningCapture capture;
    QSvgRenderer renderer(in.bytes);
    if (!renderer.isValid()) {
      const std::string why =
          capture.list.isEmpty() ? "" : " (" + capture.list.first().trimmed().toStdString() + ")";
      Fail(name, "the SVG data is corrupt" + why);
    }
    natural = renderer.defaultSize();
  }
  if (natural.width() < 0 || natural.height() < 0) Fail(name, "the SVG gives a negative size");
  CheckSize(name, natural.width(), natural.height());
  if (natural.isEmpty()) return std::make_shared<TBitmapGraphic>(gdi::Bitmap(0, 0), true);
  const QSize size = ScaledSize(natural.width(), natural.height(), in.options);
  in.Check();
  const QImage img = RenderSvg(name, in.bytes, size.width(), size.height(),
                               [&](QSizeF) { return QRectF(0, 0, size.width(), size.height()); });
  return FromImage(img, name);
}

}  // namespace picture::detail
