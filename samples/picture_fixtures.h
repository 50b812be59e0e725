// Picture files made by our own code for the demo, the loader's tests, benchmark and fuzz
// corpus: each format through a small writer (Qt's where it has one), and broken variants.
#pragma once
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// A w x h picture with a distinct colour in each quadrant (top-left red, top-right green,
// bottom-left blue, bottom-right white), so orientation and size show in four pixels.
QImage Quadrants(int w, int h);

// Qt's writers: "PNG", "JPEG", "BMP", "ICO".
QByteArray Encode(const QImage& img, const char* format, int quality = -1);

// The JPEG with an EXIF block (APP1, little-endian TIFF) holding one orientation tag (1..8).
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation);

// An icon file holding the images as 32-bit DIB entries (colour and mask), in the given order.
QByteArray Icon(const std::vector<QImage>& images);

// A filled rectangle of a metafile: logical coordinates, right and bottom exclusive.
struct MetaRect {
  int left, top, right, bottom;
  QRgb color;
};

// A WMF whose logical window is w x h at (ox, oy); with inch > 0 it carries a placeable
// header giving that box at `inch` units per inch. Rectangles are drawn with a null pen.
QByteArray Wmf(int w, int h, const std::vector<MetaRect>& rects, int inch = 96, int ox = 0, int oy = 0);

// An EMF of w x h pixels at 96 dots per inch (frame and bounds set to match).
QByteArray Emf(int w, int h, const std::vector<MetaRect>& rects);

// Broken variants.
QByteArray CutShort(const QByteArray& bytes, double keep);  // the first `keep` share
QByteArray RandomBytes(int n, uint32_t seed);
// Flips bytes from `from` (a share of the length) on, every `step` bytes.
QByteArray Corrupt(const QByteArray& bytes, double from, int step, uint32_t seed);

// Writes bytes to path; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const QByteArray& bytes);

}  // namespace fixtures
