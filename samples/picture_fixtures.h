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

// An EXIF block (little-endian TIFF) with an orientation tag (1..8; 0 for none) and, when
// given, a DateTimeOriginal ("YYYY:MM:DD HH:MM:SS").
QByteArray ExifBlock(int orientation, const std::string& dateTaken = "");
// The JPEG (APP1), PNG (eXIf) or WebP (extended, EXIF chunk) with that block added.
QByteArray WithExif(const QByteArray& file, const QByteArray& exif);
// The JPEG with an EXIF block holding one orientation tag (1..8).
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation);
// A GIF of img (at most 256 colours), which Qt cannot write.
QByteArray Gif(const QImage& img);
// A PNG chunk of the type and data, with its length and CRC.
QByteArray PngChunk(const char* type, const QByteArray& data);
// A TIFF of img's pixels as stored, tagged with the orientation (1..8).
QByteArray TiffOriented(const QImage& img, int orientation);
// A HEIF (HEVC) or AVIF (AV1) file of img, lossless where the encoder allows, with an
// orientation (1..8) its decoder must apply.
QByteArray Heif(const QImage& img, bool avif, int orientation = 1);

// An icon file holding the images as 32-bit DIB entries (colour and mask), in the given order.
QByteArray Icon(const std::vector<QImage>& images);

// A filled rectangle of a metafile: logical coordinates, right and bottom exclusive.
struct MetaRect {
  int left, top, right, bottom;
  QRgb color;
};

// An SVG document of w x h pixels with the rectangles filled.
QByteArray Svg(int w, int h, const std::vector<MetaRect>& rects);

// A WMF whose logical window is w x h at (ox, oy); with inch > 0 it carries a placeable
// header giving that box at `inch` units per inch. Rectangles are drawn with a null pen.
QByteArray Wmf(int w, int h, const std::vector<MetaRect>& rects, int inch = 96, int ox = 0,
               int oy = 0);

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
