/*
 * Sets white text over a soft dark shadow and lays it on a frame. The caption and title functions
 * pick a font size, break the text into lines and give each a baseline in frame coordinates.
 * Render then paints those lines into a premultiplied overlay, which Blend composites onto a
 * bitmap. Whether text was lost is known only to the layout step, so the cut flag is set on the
 * overlay after Render returns it.
 */
#include "compose/text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <vector>

namespace compose {
namespace {

QFont TextFont(int px) {
  QFont f;
  f.setFamilies({"Noto Sans CJK SC", "Noto Sans", "DejaVu Sans"});
  f.setPixelSize(std::max(px, 6));
  f.setWeight(QFont::DemiBold);
  return f;
}

// Box blur of the alpha of a premultiplied black image, radius r, twice each way.
void BlurAlpha(QImage& img, int r) {
  const int w = img.width(), h = img.height();
  std::vector<int> a(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) a[size_t(y) * size_t(w) + size_t(x)] = qAlpha(row[x]);
  }
  std::vector<int> tmp(size_t(std::max(w, h)));
  // Blurs count lines of n samples in place: stride separates samples, step separates lines. tmp
  // keeps the unblurred line, because the running sum still needs values that p has already
  // overwritten.
  auto pass = [&](int n, int stride, int count, int step) {
    for (int k = 0; k < count; ++k) {
      int* p = a.data() + size_t(k) * size_t(step);
      for (int i = 0; i < n; ++i) tmp[size_t(i)] = p[size_t(i) * size_t(stride)];
      int sum = 0;
      for (int i = -r; i <= r; ++i) sum += tmp[size_t(std::clamp(i, 0, n - 1))] * (i >= 0 && i < n);
      for (int i = 0; i < n; ++i) {
        p[size_t(i) * size_t(stride)] = sum / (2 * r + 1);
        if (i + r + 1 < n) sum += tmp[size_t(i + r + 1)];
        if (i - r >= 0) sum -= tmp[size_t(i - r)];
      }
    }
  };
  for (int k = 0; k < 2; ++k) {
    pass(w, 1, h, w);
    pass(h, w, w, 1);
  }
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgba(0, 0, 0, a[size_t(y) * size_t(w) + size_t(x)]);
  }
}

struct Line {
  QString text;
  double baseline;
};

// Lines each centred on cx at its baseline, over their shadow, into an overlay of the box
// (x, y, bw, bh) of the frame.
Overlay Render(const std::vector<Line>& lines, const QFont& font, int32_t x, int32_t y, int32_t bw,
               int32_t bh, double cx) {
  Overlay o;
  // Only the first line is tested for text. Without a QGuiApplication nothing is painted and the
  // default overlay is returned.
  if (lines.empty() || lines[0].text.isEmpty() || bw <= 0 || bh <= 0 ||
      !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return o;
  QPainterPath path;
  const QFontMetricsF fm(font);
  for (const Line& l : lines)
    path.addText(cx - x - fm.horizontalAdvance(l.text) / 2, l.baseline - y, font, l.text);
  const double off = std::max(1.0, font.pixelSize() / 16.0);
  QImage shadow(bw, bh, QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  {
    // The scope ends the painter before BlurAlpha reads and rewrites the pixels.
    QPainter p(&shadow);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(off, off);
    p.fillPath(path, QColor(0, 0, 0, 255));
    // The pen straddles the outline, so a width of 2 * off thickens the shadow by off on each
    // side: 3 pixels for a 48 pixel font.
    p.strokePath(path, QPen(QColor(0, 0, 0, 255), off * 2));
  }
  BlurAlpha(shadow, std::max(1, font.pixelSize() / 8));
  QImage img(bw, bh, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.85);
    p.drawImage(0, 0, shadow);
    p.setOpacity(1);
    p.fillPath(path, QColor(255, 255, 255));
  }
  o.x = x;
  o.y = y;
  o.px = gdi::Bitmap(bw, bh);
  // Copied row by row, since gdi rows lie bottom-up in memory and QImage's top-down.
  for (int j = 0; j < bh; ++j) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(img.constScanLine(j));
    std::copy(src, src + bw, o.px.Scanline(j));
  }
  return o;
}

}  // namespace

Overlay CaptionOverlay(const std::string& text, int32_t w, int32_t h) {
  const int px = std::max(12, int(h / 18));
  const QFont font = TextFont(px);
  const QFontMetricsF fm(font);
  const double width = w * 0.9;
  const QString all = QString::fromStdString(text);
  // The first line as far as it fits, broken where the script allows; the rest on the
  // second, cut with an ellipsis when that is too short too.
  QStringList texts;
  bool cut = false;
  if (fm.horizontalAdvance(all) <= width) {
    texts << all;
  } else {
    QTextLayout layout(all, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    // The width decides how many characters the line takes, so textLength is read only after this.
    first.setLineWidth(width);
    layout.endLayout();
    // At least one character goes on the first line, however narrow the frame.
    const int split = std::max(1, first.textLength());
    texts << all.left(split).trimmed();
    const QString rest = all.mid(split).trimmed();
    const QString second = fm.elidedText(rest, Qt::ElideRight, width);
    // elidedText returns text that fits unchanged, so a difference means something was dropped.
    cut = second != rest;
    if (!second.isEmpty()) texts << second;
  }
  // The extra px is padding, half of it above the first line; the baselines below start from the
  // same half. The box ends 0.6 px above the frame's bottom: at h = 1080, px is 60 and the gap 36.
  const int32_t bh = int32_t(fm.height() + (texts.size() - 1) * fm.lineSpacing() + px);
  const int32_t y = std::max(0, h - bh - int32_t(px * 0.6));
  std::vector<Line> lines;
  for (int i = 0; i < texts.size(); ++i)
    lines.push_back({texts[i], y + px * 0.5 + fm.ascent() + i * fm.lineSpacing()});
  Overlay o = Render(lines, font, 0, y, w, std::min(bh, h - y), w / 2.0);
  o.cut = cut;
  return o;
}

Overlay TitleOverlay(const std::string& text, int32_t w, int32_t h) {
  int px = std::max(14, int(h / 10));
  const int smallest = std::max(14, int(h / 20));
  const QString t = QString::fromStdString(text);
  QFont font = TextFont(px);
  const double width = w * 0.9;
  // Smaller until it fits the width, down to half the size; then on as many lines as the card
  // holds, broken where the script allows, the last cut with an ellipsis when they are too few.
  while (px > smallest && QFontMetricsF(font).horizontalAdvance(t) > width)
    font = TextFont(px = std::max(smallest, px * 9 / 10));
  const QFontMetricsF fm(font);
  QStringList texts;
  bool cut = false;
  if (fm.horizontalAdvance(t) <= width) {
    texts << t;
  } else {
    const int most = std::max(1, int(h * 0.8 / fm.lineSpacing()));
    QTextLayout layout(t, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      // The last line allowed takes all the remaining text, not just its own share, so the
      // ellipsis appears only if that remainder is too wide.
      if (texts.size() + 1 == most) {
        const QString rest = t.mid(line.textStart()).trimmed();
        texts << fm.elidedText(rest, Qt::ElideRight, width);
        cut = texts.back() != rest;
        break;
      }
      texts << t.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  // The last line's leading is not part of the visible block, hence the half leading added back
  // when centring.
  const double top = h / 2.0 - texts.size() * fm.lineSpacing() / 2 + fm.leading() / 2;
  std::vector<Line> lines;
  for (int i = 0; i < texts.size(); ++i)
    lines.push_back({texts[i], top + fm.ascent() + i * fm.lineSpacing()});
  // One line keeps the place it always had, centred on the card's middle.
  if (texts.size() == 1) lines[0].baseline = h / 2.0 + (fm.ascent() - fm.descent()) / 2;
  Overlay o = Render(lines, font, 0, 0, w, h, w / 2.0);
  o.cut = cut;
  return o;
}

void Blend(gdi::Bitmap& dst, const Overlay& o) {
  if (o.Empty()) return;
  // Cut to both bitmaps, so the row pointers below stay inside each even when the overlay hangs
  // over an edge.
  const gdi::Rect r =
      gdi::Intersect(gdi::Bounds(o.x, o.y, o.px.Width(), o.px.Height()), dst.BoundsRect());
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    const uint32_t* s = o.px.Scanline(y - o.y) + (r.Left - o.x);
    uint32_t* d = dst.Scanline(y) + r.Left;
    for (int32_t x = 0; x < r.Width(); ++x) {
      const uint32_t p = s[x], a = p >> 24;
      if (a == 0) continue;
      const uint32_t k = 255 - a, q = d[x];
      uint32_t out = q & 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) {
        // The overlay's colour is already multiplied by its alpha, so only dst is scaled: black at
        // alpha 128 over 200 gives (200 * 127 + 127) / 255 = 100. The min keeps a sum above 255
        // from spilling into the next channel; dst's fourth byte is left as it was.
        const uint32_t c =
            std::min<uint32_t>(255, ((p >> sh) & 0xFF) + (((q >> sh) & 0xFF) * k + 127) / 255);
        out |= c << sh;
      }
      d[x] = out;
    }
  }
}

}  // namespace compose
