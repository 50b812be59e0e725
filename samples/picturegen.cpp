/*
 * Draws numbered pictures and saves them in the format their file name asks for. The number picks
 * the key colour and is shown in seven-segment digits on a light plate, so a picture can be told
 * by eye. Write sends raster formats through a painted image and metafiles through a list of flat
 * rectangles with a similar layout. Both follow from size and number alone, without a random
 * source.
 */
#include "samples/picturegen.h"

#include "samples/picture_fixtures.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <stdexcept>

namespace picturegen {

// 137 and 360 share no factor, so hues repeat only after 360 numbers: 1, 2 and 3 give 137, 274 and
// 51.
QRgb KeyColor(int n) {
  const int hue = (n * 137) % 360;  // golden-angle steps keep neighbours apart
  return QColor::fromHsv(hue, 200, 220).rgb();
}

namespace {
// Seven-segment digits, so no font is needed.
void DrawDigit(QPainter& p, int d, QRectF r) {
  // Bit s of an entry lights segs[s], so the order of the rectangles below must match the table. d
  // must be 0 to 9.
  static const int kSeg[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  // t is the thickness of a stroke. An upright starts t below the top and is h / 2 - 1.5 * t long,
  // so it ends just where the middle bar begins.
  const qreal w = r.width(), h = r.height(), t = w * 0.18;
  const QRectF segs[7] = {
      {r.left() + t, r.top(), w - 2 * t, t},  // a: top
      {r.right() - t, r.top() + t, t, h / 2 - 1.5 * t},  // b
      {r.right() - t, r.top() + h / 2 + 0.5 * t, t, h / 2 - 1.5 * t},  // c
      {r.left() + t, r.bottom() - t, w - 2 * t, t},  // d: bottom
      {r.left(), r.top() + h / 2 + 0.5 * t, t, h / 2 - 1.5 * t},  // e
      {r.left(), r.top() + t, t, h / 2 - 1.5 * t},  // f
      {r.left() + t, r.top() + h / 2 - t / 2, w - 2 * t, t},  // g: middle
  };
  for (int s = 0; s < 7; ++s)
    if (kSeg[d] & (1 << s)) p.fillRect(segs[s], p.brush());
}
}  // namespace

QImage Make(int w, int h, int n) {
  QImage img(w, h, QImage::Format_RGB32);
  const QColor key = QColor::fromRgb(KeyColor(n));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, key.lighter(130));
  g.setColorAt(1, key.darker(140));
  p.fillRect(img.rect(), g);
  // A few soft shapes, as in a photo's out-of-focus background.
  for (int k = 0; k < 6; ++k) {
    // fmod keeps the fraction below 1, so centres stay between 15% and 85% of the side: k = 0, n =
    // 1 gives 0.15 + 0.7 * 0.37, about 41% of the width.
    const qreal cx = w * (0.15 + 0.7 * std::fmod(0.37 * (k + n), 1.0));
    const qreal cy = h * (0.15 + 0.7 * std::fmod(0.61 * (k + 2 * n), 1.0));
    const qreal r = std::min(w, h) * (0.08 + 0.04 * k);
    QRadialGradient rg(cx, cy, r);
    QColor c = QColor::fromHsv((key.hue() + 40 * k) % 360, 120, 240, 150);
    rg.setColorAt(0, c);
    // Same colour, no opacity: the shape fades out at its rim without a visible edge.
    c.setAlpha(0);
    rg.setColorAt(1, c);
    p.setBrush(rg);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(cx, cy), r, r);
  }
  // The number, dark on a light plate.
  const qreal dh = std::min(w, h) * 0.35, dw = dh * 0.55;
  const QString digits = QString::number(n);
  const qreal total = digits.size() * dw * 1.25;
  QRectF plate(w / 2.0 - total / 2 - dw * 0.3, h / 2.0 - dh / 2 - dw * 0.3, total + dw * 0.6,
               dh + dw * 0.6);
  p.setBrush(QColor(255, 255, 255, 190));
  p.drawRoundedRect(plate, dw * 0.2, dw * 0.2);
  p.setBrush(QColor(30, 30, 30));
  for (int i = 0; i < digits.size(); ++i)
    DrawDigit(p, digits[i].digitValue(),
              QRectF(w / 2.0 - total / 2 + i * dw * 1.25, h / 2.0 - dh / 2, dw, dh));
  // The painter must let go of the image before it is returned.
  p.end();
  return img;
}

// Each name starts with the sample's place in the list, which the caller passes as the number to
// draw; the extension chooses the format. The icon stays at 256, the largest side an icon entry
// can state.
std::vector<Sample> DemoSet() {
  return {{"01.png", 1280, 720},  {"02.jpg", 1600, 1200}, {"03.bmp", 800, 600},
          {"04.png", 720, 1280},  {"05.jpeg", 1024, 768}, {"06.ico", 256, 256},
          {"07.jpg", 1200, 1600}, {"08.wmf", 960, 540},   {"09.bmp", 640, 480},
          {"10.jpg", 2000, 1000}, {"11.emf", 600, 900},   {"12.jpg", 1280, 960}};
}

std::vector<fixtures::MetaRect> MetafileRects(int w, int h, int n) {
  // Flat shapes only (a metafile of filled rectangles): bands of the key colour's shades, a
  // light plate and the number's segments.
  std::vector<fixtures::MetaRect> r;
  const QColor key = QColor::fromRgb(KeyColor(n));
  // Later rectangles cover earlier ones, so the order is background, bands, plate, digits.
  r.push_back({0, 0, w, h, key.rgb()});
  for (int k = 0; k < 6; ++k) {
    const QColor c = k % 2 ? key.lighter(115 + 5 * k) : key.darker(110 + 5 * k);
    r.push_back({0, h * k / 6, w, h * k / 6 + h / 24, c.rgb()});
  }
  // Whole-number shares, rounded down at each step: 960 x 540 gives dh 189, dw 103 and t 18.
  const int dh = std::min(w, h) * 35 / 100, dw = dh * 55 / 100, t = dw * 18 / 100;
  const std::string digits = std::to_string(n);
  const int total = int(digits.size()) * dw * 125 / 100;
  const int x0 = w / 2 - total / 2, y0 = h / 2 - dh / 2;
  r.push_back({x0 - dw * 3 / 10, y0 - dw * 3 / 10, x0 + total + dw * 3 / 10, y0 + dh + dw * 3 / 10,
               qRgb(235, 235, 235)});
  static const int kSeg[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  for (size_t i = 0; i < digits.size(); ++i) {
    const int x = x0 + int(i) * dw * 125 / 100, d = digits[i] - '0';
    const fixtures::MetaRect seg[7] = {
        {x + t, y0, x + dw - t, y0 + t, 0},  // top
        {x + dw - t, y0 + t, x + dw, y0 + dh / 2, 0},  // upper right
        {x + dw - t, y0 + dh / 2, x + dw, y0 + dh - t, 0},  // lower right
        {x + t, y0 + dh - t, x + dw - t, y0 + dh, 0},  // bottom
        {x, y0 + dh / 2, x + t, y0 + dh - t, 0},  // lower left
        {x, y0 + t, x + t, y0 + dh / 2, 0},  // upper left
        {x + t, y0 + dh / 2 - t / 2, x + dw - t, y0 + dh / 2 + t / 2, 0},  // middle
    };
    // The segments carry colour 0 as a filler; the dark grey is set here as the lit ones are
    // copied.
    for (int s = 0; s < 7; ++s)
      if (kSeg[d] & (1 << s))
        r.push_back({seg[s].left, seg[s].top, seg[s].right, seg[s].bottom, qRgb(30, 30, 30)});
  }
  return r;
}

std::string Write(const std::string& folder, const Sample& s, int n) {
  const std::string path = folder + "/" + s.name;
  // The part after the last dot, in lower case, so "13-02.JPG" is still a JPEG.
  const QString ext = QString::fromStdString(s.name).section('.', -1).toLower();
  if (ext == "wmf" || ext == "emf") {
    const auto rects = MetafileRects(s.w, s.h, n);
    fixtures::WriteFile(
        path, ext == "wmf" ? fixtures::Wmf(s.w, s.h, rects) : fixtures::Emf(s.w, s.h, rects));
    return path;
  }
  const QByteArray fmt = ext == "jpg" || ext == "jpeg" ? "JPEG" : ext.toUpper().toLatin1();
  QImage img = Make(s.w, s.h, n);
  // JPEG gets quality 90; -1 leaves the others at Qt's default.
  if (!img.save(QString::fromStdString(path), fmt.constData(), fmt == "JPEG" ? 90 : -1))
    throw std::runtime_error("cannot write " + path);
  return path;
}

}  // namespace picturegen
