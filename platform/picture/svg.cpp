// SVG: pictures drawn by Qt SVG, at their own size or, when shown smaller, at that size.
// Metafiles are drawn through here too, once converted.
#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cstring>

#include "platform/picture/decoders.h"

namespace picture::detail {

namespace {

// Names are cut in notes: an attribute can be as long as the file.
std::string Cut(const QString& s) {
  const QString t = s.size() > 80 ? s.left(77) + "..." : s;
  return t.toStdString();
}

// An embedded picture (a data: URI's bytes) decoded by our own loader, with its limits, the
// decode's cancel and at most the size the drawing is made at; re-embedded as a PNG of that.
// Returns the new URI, or empty after a note saying why it is left out.
QString Embedded(const Input& in, const QByteArray& bytes, QSize bound,
                 std::vector<std::string>& notes) {
  const auto has = [&](const char* sig, int n) {
    return bytes.size() >= n && std::memcmp(bytes.constData(), sig, size_t(n)) == 0;
  };
  const char* ext = has("\x89PNG", 4)                                                   ? "png"
                    : has("\xFF\xD8\xFF", 3)                                            ? "jpg"
                    : has("GIF8", 4)                                                    ? "gif"
                    : has("BM", 2)                                                      ? "bmp"
                    : has("RIFF", 4) && bytes.size() >= 12 && bytes.mid(8, 4) == "WEBP" ? "webp"
                                                                                        : nullptr;
  if (!ext) {
    notes.push_back(in.name +
                    ": an embedded picture of a kind not drawn inside an SVG (PNG, JPEG, GIF, "
                    "BMP and WebP are) is left out");
    return {};
  }
  DecodeOptions o = in.options;
  o.boundWidth = bound.width(), o.boundHeight = bound.height(), o.cover = false;
  // The SVG's time limits hold for what it embeds: the picture has what is left of them.
  o.cpuSeconds = std::max(0.0, in.CpuLeft()), o.wallSeconds = std::max(0.0, in.WallLeft());
  std::shared_ptr<const TGraphic> g;
  try {
    g = DecodeGraphic(in.name + " (embedded picture)." + ext, bytes.constData(),
                      size_t(bytes.size()), o);
  } catch (const DecodeCancelled&) {
    throw;
  } catch (const PictureError& e) {
    in.Check();
    notes.push_back(std::string(e.what()) + "; it is left out");
    return {};
  }
  const auto* b = dynamic_cast<const TBitmapGraphic*>(g.get());
  if (!b || b->Empty()) return {};
  const gdi::Bitmap& px = b->Pixels();
  QImage img(px.Width(), px.Height(), b->HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (img.isNull()) FailMemory(in.name, px.Width(), px.Height());
  for (int y = 0; y < px.Height(); ++y)
    std::memcpy(img.scanLine(y), px.Scanline(y), size_t(px.Width()) * 4);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, "png");
  w.setCompression(1);
  if (!w.write(img)) FailMemory(in.name, px.Width(), px.Height());
  return "data:image/png;base64," + QString::fromLatin1(png.toBase64());
}

}  // namespace

// The document as Qt SVG is given it: only what the file holds. Every reference to another
// file or address (an image, a use of another document, a style sheet, an external entity)
// is left out with a note, so nothing outside the file is ever opened; embedded pictures
// are decoded by our loader under its limits; gradients keep to kMaxSvgStops stops.
QByteArray SelfContainedSvg(const Input& in, QSize bound, std::vector<std::string>& notes) {
  QXmlStreamReader r(in.bytes);
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(false);
  w.writeStartDocument();
  int64_t stops = 0, tokens = 0, skipDepth = 0;
  bool external = false;
  const auto note = [&](const std::string& what) {
    if (notes.size() < 20) notes.push_back(in.name + ": " + what);
  };
  while (!r.atEnd()) {
    const QXmlStreamReader::TokenType t = r.readNext();
    if (++tokens % 1024 == 0) in.Check();
    if (skipDepth > 0) {  // inside an element left out
      if (t == QXmlStreamReader::StartElement) ++skipDepth;
      if (t == QXmlStreamReader::EndElement) --skipDepth;
      continue;
    }
    switch (t) {
      case QXmlStreamReader::StartElement: {
        const QStringView name = r.name();
        if (name == u"stop" && ++stops > kMaxSvgStops)
          Fail(in.name, "its gradients have more than " + std::to_string(kMaxSvgStops) +
                            " stops (the limit)");
        QXmlStreamAttributes kept;
        bool drop = false;
        for (const QXmlStreamAttribute& a : r.attributes()) {
          const QString v = a.value().toString().trimmed();
          if (a.name() == u"href") {
            if (v.startsWith('#')) {
              kept.append(a);
            } else if (name == u"image" && v.startsWith("data:", Qt::CaseInsensitive)) {
              const qsizetype comma = v.indexOf(',');
              const QByteArray payload = comma < 0 ? QByteArray() : v.mid(comma + 1).toLatin1();
              const bool b64 = comma > 0 && v.left(comma).endsWith(";base64", Qt::CaseInsensitive);
              const QByteArray bytes =
                  b64 ? QByteArray::fromBase64(payload) : QByteArray::fromPercentEncoding(payload);
              const QString uri = Embedded(in, bytes, bound, notes);
              if (uri.isEmpty()) drop = true;
              else kept.append(a.namespaceUri().toString(), a.name().toString(), uri);
            } else {
              note("a reference to '" + Cut(v) +
                   "' outside the SVG is not followed (only what the file holds is drawn)");
              drop = name == u"image" || name == u"use" || name == u"feImage";
            }
          } else {
            kept.append(a);
          }
        }
        if (drop || name == u"script" || name == u"foreignObject") {
          skipDepth = 1;
          continue;
        }
        for (const QXmlStreamNamespaceDeclaration& d : r.namespaceDeclarations()) {
          if (d.prefix().isEmpty()) w.writeDefaultNamespace(d.namespaceUri().toString());
          else w.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
        }
        w.writeStartElement(r.namespaceUri().toString(), name.toString());
        w.writeAttributes(kept);
        break;
      }
      case QXmlStreamReader::EndElement: w.writeEndElement(); break;
      case QXmlStreamReader::Characters:
        if (r.text().contains(u"@import")) {
          note("a style sheet outside the SVG is not read");
          break;
        }
        if (r.isCDATA()) w.writeCDATA(r.text().toString());
        else w.writeCharacters(r.text().toString());
        break;
      case QXmlStreamReader::EntityReference:  // an entity of another file: never read
        if (!external) note("an entity defined outside the SVG is not read");
        external = true;
        break;
      default: break;  // the declaration, comments, processing instructions
    }
  }
  in.Check();
  if (r.hasError())
    Fail(in.name, "the SVG data is corrupt (" + r.errorString().toStdString() + " at line " +
                      std::to_string(r.lineNumber()) + ")");
  w.writeEndDocument();
  return out;
}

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
  std::vector<std::string> notes;
  // Read once for the size it gives, without what it would fetch or embed; then made
  // self-contained for that size.
  const QByteArray bare = SelfContainedSvg(in, QSize(1, 1), notes);
  notes.clear();
  QSize natural;
  {
    WarningCapture capture;
    QSvgRenderer renderer(bare);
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
  // Embedded pictures take their own memory first, then the drawing.
  const QByteArray svg = SelfContainedSvg(in, size, notes);
  const Reservation memory(in, int64_t(size.width()) * size.height() * 4 * 3, size.width(),
                           size.height());
  if (in.options.warn)
    for (const std::string& n : notes) in.options.warn(n);
  const QImage img = RenderSvg(name, svg, size.width(), size.height(),
                               [&](QSizeF) { return QRectF(0, 0, size.width(), size.height()); });
  return FromImage(img, name);
}

}  // namespace picture::detail
