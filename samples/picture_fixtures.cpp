/*
 * Builds picture files in memory, mostly byte by byte, so tests control each header field, and
 * then damages or saves them. The hand-written formats go through one little-endian writer; sizes
 * known only at the end are first written as zero and patched afterwards. PNG chunks and the JPEG
 * segment length are big-endian and have their own code. An encoder or writer that fails throws
 * std::runtime_error. The pseudo-random helpers depend on the seed alone, so a broken file can be
 * made again exactly.
 */
#include "samples/picture_fixtures.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImageWriter>
#include <algorithm>
#include <stdexcept>

namespace fixtures {
namespace {

// Little-endian byte writer.
struct Le {
  QByteArray b;
  void u8(uint32_t v) { b.append(char(v & 0xFF)); }
  void u16(uint32_t v) { u8(v), u8(v >> 8); }
  void u32(uint32_t v) { u16(v), u16(v >> 16); }
  // Keeps the low 16 bits in two's complement: -1 becomes FF FF.
  void s16(int v) { u16(uint32_t(uint16_t(int16_t(v)))); }
  void s32(int v) { u32(uint32_t(v)); }
  // Overwrites four bytes already written, for sizes and counts that are known only once the rest
  // is there.
  void put32(int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
  }
};

// Metafiles store red in the low byte, the reverse of QRgb: qRgb(255, 128, 0) gives 0x000080FF.
uint32_t ColorRef(QRgb c) {
  return uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16;
}

// A linear congruential step, wrapping modulo 2^32. The low bits of such a generator repeat soon,
// so the lowest eight are dropped.
uint32_t Next(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

}  // namespace

QImage Quadrants(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // With an odd size the middle column or row goes to the right or bottom: width 5 splits into
      // 2 and 3.
      const bool right = x >= w / 2, bottom = y >= h / 2;
      img.setPixel(x, y,
                   !bottom ? (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0))
                           : (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255)));
    }
  return img;
}

QByteArray Encode(const QImage& img, const char* format, int quality) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, format);
  w.setQuality(quality);
  if (!w.write(img)) throw std::runtime_error(std::string("cannot encode ") + format);
  return out;
}

QByteArray ExifBlock(int orientation, const std::string& dateTaken) {
  Le t;  // a little-endian TIFF block: IFD0 (orientation, Exif directory), Exif IFD (date)
  const bool date = !dateTaken.empty();
  const uint32_t n0 = (orientation > 0 ? 1 : 0) + (date ? 1 : 0);
  t.b.append("II", 2);
  t.u16(42);
  t.u32(8);  // first IFD
  t.u16(n0);
  // The Exif directory follows the 8-byte header, the entry count, 12 bytes per entry and the
  // next-IFD link: with both entries 8 + 2 + 24 + 4 = 38.
  const uint32_t exifIfd = 8 + 2 + 12 * n0 + 4;
  // Tags must ascend within a directory, so orientation comes before the Exif pointer. Its 16-bit
  // value sits first in a four-byte field, and the last zero fills that up.
  if (orientation > 0) t.u16(0x0112), t.u16(3), t.u32(1), t.u16(uint32_t(orientation)), t.u16(0);
  if (date) t.u16(0x8769), t.u16(4), t.u32(1), t.u32(exifIfd);
  t.u32(0);  // no next IFD
  if (date) {
    t.u16(1);
    // The count of 20 is fixed, so the date must be 19 characters plus the closing NUL. The text
    // lies right after this one-entry directory: at 38 + 18 = 56 when both tags are present.
    t.u16(0x9003), t.u16(2), t.u32(20), t.u32(exifIfd + 2 + 12 + 4);
    t.u32(0);
    t.b.append(dateTaken.c_str(), int(dateTaken.size())).append('\0');
  }
  return t.b;
}

namespace {

QByteArray Be32(uint32_t v) {
  QByteArray o(4, 0);
  for (int i = 0; i < 4; ++i) o[i] = char(v >> (24 - 8 * i));
  return o;
}

uint32_t Crc32(const QByteArray& b) {
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : b) {
    c ^= uint8_t(ch);
    // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

}  // namespace

// The CRC covers type and data but not the length, and the length counts the data alone. The type
// must have four characters.
QByteArray PngChunk(const char* type, const QByteArray& data) {
  const QByteArray body = QByteArray(type, 4) + data;
  return Be32(uint32_t(data.size())) + body + Be32(Crc32(body));
}

QByteArray WithExif(const QByteArray& file, const QByteArray& exif) {
  if (file.startsWith("\xFF\xD8")) {
    QByteArray app1("\xFF\xE1", 2);
    // The segment length counts its own two bytes and the "Exif" prefix, but not the marker: a
    // 26-byte block gives 34. It has 16 bits, so the block may be at most 65527 bytes.
    const int len = 2 + 6 + int(exif.size());
    app1.append(char(len >> 8)).append(char(len & 0xFF));
    app1.append("Exif\0\0", 6).append(exif);
    return file.left(2) + app1 + file.mid(2);
  }
  if (file.startsWith("\x89PNG"))
    return file.left(33) + PngChunk("eXIf", exif) + file.mid(33);  // after IHDR
  if (file.startsWith("RIFF")) {
    // The extended form: a VP8X header announcing EXIF, the image, the EXIF chunk.
    const QImage img = QImage::fromData(file, "WEBP");
    Le x;
    x.b.append("VP8X", 4);
    x.u32(10);
    x.u8(0x08), x.u8(0), x.u8(0), x.u8(0);
    // The canvas size is stored less one, in 24 bits, low byte first: width 640 is 639, written 7F
    // 02 00. The picture was decoded just for these two numbers.
    const uint32_t w = uint32_t(img.width() - 1), h = uint32_t(img.height() - 1);
    x.u8(w & 0xFF), x.u8(w >> 8 & 0xFF), x.u8(w >> 16 & 0xFF), x.u8(h & 0xFF), x.u8(h >> 8 & 0xFF),
        x.u8(h >> 16 & 0xFF);
    x.b.append(file.mid(12));  // the image chunk
    // RIFF chunks start at even offsets; the padding byte is not counted in the chunk's own size.
    if (x.b.size() % 2) x.u8(0);
    x.b.append("EXIF", 4);
    x.u32(uint32_t(exif.size()));
    x.b.append(exif);
    if (exif.size() % 2) x.u8(0);
    Le r;
    r.b.append("RIFF", 4);
    // Counts all that follows this field: the four bytes of "WEBP" and the chunks.
    r.u32(uint32_t(4 + x.b.size()));
    r.b.append("WEBP", 4).append(x.b);
    return r.b;
  }
  throw std::runtime_error("WithExif: not a JPEG, PNG or WebP");
}

QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation) {
  return WithExif(jpeg, ExifBlock(orientation));
}

QByteArray TiffOriented(const QImage& img, int orientation) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, "tiff");
  static const QImageIOHandler::Transformations kBy[] = {
      QImageIOHandler::TransformationNone,     QImageIOHandler::TransformationNone,
      QImageIOHandler::TransformationMirror,   QImageIOHandler::TransformationRotate180,
      QImageIOHandler::TransformationFlip,     QImageIOHandler::TransformationFlipAndRotate90,
      QImageIOHandler::TransformationRotate90, QImageIOHandler::TransformationMirrorAndRotate90,
      QImageIOHandler::TransformationRotate270};
  // The orientation is the index into the table, where 0 and 1 both mean none; values out of range
  // take the nearest end.
  w.setTransformation(kBy[std::clamp(orientation, 0, 8)]);
  if (!w.write(img)) throw std::runtime_error("cannot encode tiff");
  return out;
}

QByteArray Gif(const QImage& src) {
  const QImage img = src.convertToFormat(QImage::Format_RGB32);
  std::vector<QRgb> palette;
  std::vector<uint8_t> index;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y) | 0xFF000000u;
      auto it = std::find(palette.begin(), palette.end(), c);
      if (it == palette.end()) {
        // Indexes are one byte, so 256 colours fit and the next new one throws.
        if (palette.size() == 256) throw std::runtime_error("Gif: more than 256 colours");
        palette.push_back(c);
        it = palette.end() - 1;
      }
      index.push_back(uint8_t(it - palette.begin()));
    }
  // The header announces 256 entries, so a shorter palette is filled up with black.
  palette.resize(256, 0xFF000000u);
  Le g;
  g.b.append("GIF89a", 6);
  g.u16(uint32_t(img.width())), g.u16(uint32_t(img.height()));
  g.u8(0xF7), g.u8(0), g.u8(0);  // a global table of 256 colours
  for (QRgb c : palette)
    g.u8(uint32_t(qRed(c))), g.u8(uint32_t(qGreen(c))), g.u8(uint32_t(qBlue(c)));
  g.u8(0x2C), g.u16(0), g.u16(0), g.u16(uint32_t(img.width())), g.u16(uint32_t(img.height())),
      g.u8(0);
  // LZW without compression: every pixel a literal 9-bit code, a clear code before the table
  // would grow a code wider.
  g.u8(8);
  QByteArray codes;
  uint32_t acc = 0;
  int bits = 0;
  // Codes are packed low bit first. At most 7 bits are left over from before, so acc holds 16 at
  // the most: the first code, 256, emits 00 and leaves one bit set.
  const auto put = [&](uint32_t code) {
    acc |= code << bits;
    bits += 9;
    while (bits >= 8) codes.append(char(acc & 0xFF)), acc >>= 8, bits -= 8;
  };
  put(256);
  for (size_t i = 0; i < index.size(); ++i) {
    // A decoder adds an entry for each code after the first, from 258 on. 250 codes reach 506,
    // short of the 512 at which codes would become 10 bits wide.
    if (i && i % 250 == 0) put(256);
    put(index[i]);
  }
  put(257);
  if (bits > 0) codes.append(char(acc & 0xFF));
  // A length byte limits each data block to 255 bytes; the zero length after the loop ends the
  // picture data.
  for (qsizetype at = 0; at < codes.size(); at += 255) {
    const qsizetype n = std::min<qsizetype>(255, codes.size() - at);
    g.u8(uint32_t(n));
    g.b.append(codes.constData() + at, n);
  }
  g.u8(0);
  g.u8(0x3B);
  return g.b;
}

QByteArray Svg(int w, int h, const std::vector<MetaRect>& rects) {
  QByteArray s = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                 QByteArray::number(w) + "\" height=\"" + QByteArray::number(h) +
                 "\" viewBox=\"0 0 " + QByteArray::number(w) + " " + QByteArray::number(h) +
                 "\">\n";
  for (const MetaRect& r : rects)
    s += "<rect x=\"" + QByteArray::number(r.left) + "\" y=\"" + QByteArray::number(r.top) +
         "\" width=\"" + QByteArray::number(r.right - r.left) + "\" height=\"" +
         QByteArray::number(r.bottom - r.top) + "\" fill=\"" + QColor(r.color).name().toLatin1() +
         "\"/>\n";
  return s + "</svg>\n";
}

QByteArray Icon(const std::vector<QImage>& images) {
  Le f;
  f.u16(0), f.u16(1), f.u16(uint32_t(images.size()));
  std::vector<QByteArray> dibs;
  for (const QImage& src : images) {
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    Le d;
    // The header's height covers the colour rows and the mask rows together, so it is twice the
    // picture's: 512 for a 256-pixel icon.
    d.u32(40), d.s32(img.width()), d.s32(img.height() * 2), d.u16(1), d.u16(32);
    for (int i = 0; i < 6; ++i) d.u32(0);
    for (int y = img.height() - 1; y >= 0; --y)
      d.b.append(reinterpret_cast<const char*>(img.constScanLine(y)), img.width() * 4);
    // Mask rows have one bit per pixel, rounded up to whole 32-bit words: 48 pixels take 8 bytes.
    // All zero, the mask hides nothing.
    const int maskRow = (img.width() + 31) / 32 * 4;
    d.b.append(QByteArray(maskRow * img.height(), '\0'));
    dibs.push_back(d.b);
  }
  // The pictures start after the 6-byte header and one 16-byte entry each: at 38 for two images.
  uint32_t offset = 6 + 16 * uint32_t(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // A size of 256 doesn't fit the byte and becomes 0, which is how the format writes 256.
    f.u8(images[i].width() & 0xFF), f.u8(images[i].height() & 0xFF), f.u8(0), f.u8(0);
    f.u16(1), f.u16(32), f.u32(uint32_t(dibs[i].size())), f.u32(offset);
    offset += uint32_t(dibs[i].size());
  }
  for (const QByteArray& d : dibs) f.b.append(d);
  return f.b;
}

QByteArray Wmf(int w, int h, const std::vector<MetaRect>& rects, int inch, int ox, int oy) {
  Le f;
  if (inch > 0) {
    f.u32(0x9AC6CDD7), f.u16(0);
    f.s16(ox), f.s16(oy), f.s16(ox + w), f.s16(oy + h);
    f.u16(uint32_t(inch)), f.u32(0);
    uint16_t sum = 0;
    // The checksum is the XOR of the ten 16-bit words before it.
    for (int i = 0; i < 20; i += 2) sum ^= uint16_t(uint8_t(f.b[i]) | uint8_t(f.b[i + 1]) << 8);
    f.u16(sum);
  }
  // 22 after a placeable header, 0 without one; the patches below count from here.
  const int headerAt = int(f.b.size());
  f.u16(1), f.u16(9), f.u16(0x0300), f.u32(0), f.u16(2), f.u32(0), f.u16(0);
  uint32_t maxRecord = 0;
  auto record = [&](uint16_t fn, std::initializer_list<int> words) {
    // Record sizes are in 16-bit words: two for the size itself, one for the function, then the
    // parameters. RECTANGLE has 3 + 4 = 7.
    const uint32_t size = 3 + uint32_t(words.size());
    maxRecord = std::max(maxRecord, size);
    f.u32(size), f.u16(fn);
    for (int v : words) f.s16(v);
  };
  record(0x020B, {oy, ox});  // SETWINDOWORG y, x
  record(0x020C, {h, w});  // SETWINDOWEXT y, x
  record(0x02FA, {5, 0, 0, 0, 0});  // CREATEPENINDIRECT: null pen
  record(0x012D, {0});  // SELECTOBJECT pen
  for (const MetaRect& r : rects) {
    const uint32_t c = ColorRef(r.color);
    // New objects take the lowest free slot. The pen holds 0, and as each brush is deleted before
    // the next is made, each gets 1; the header's two objects suffice.
    record(0x02FC, {0, int(c & 0xFFFF), int(c >> 16), 0});  // CREATEBRUSHINDIRECT solid
    record(0x012D, {1});  // SELECTOBJECT brush
    record(0x041B, {r.bottom, r.right, r.top, r.left});  // RECTANGLE b, r, t, l
    record(0x01F0, {1});  // DELETEOBJECT brush
  }
  record(0x0000, {});  // EOF
  // The size in words leaves out the placeable header, so it is measured from headerAt and after
  // the EOF record.
  const uint32_t words = uint32_t(f.b.size() - headerAt) / 2;
  f.put32(headerAt + 6, words);
  f.b[headerAt + 12] = char(maxRecord & 0xFF);
  f.b[headerAt + 13] = char((maxRecord >> 8) & 0xFF);
  return f.b;
}

QByteArray Emf(int w, int h, const std::vector<MetaRect>& rects) {
  Le f;
  // 96 dots per inch make a pixel 254/960 mm; adding 480 rounds to nearest, so 600 pixels give
  // 159. The minimum of 1 keeps a tiny picture's device size from being zero.
  const int mmW = std::max(1, (w * 254 + 480) / 960), mmH = std::max(1, (h * 254 + 480) / 960);
  f.u32(1), f.u32(108);
  f.s32(0), f.s32(0), f.s32(w - 1), f.s32(h - 1);  // bounds
  f.s32(0), f.s32(0), f.s32(w * 2540 / 96), f.s32(h * 2540 / 96);  // frame, 0.01 mm
  f.u32(0x464D4520), f.u32(0x10000), f.u32(0), f.u32(0), f.u16(2),
      f.u16(0);  // bytes, records later
  f.u32(0), f.u32(0), f.u32(0);  // description, palette
  f.s32(w), f.s32(h), f.s32(mmW), f.s32(mmH);  // device, millimetres
  f.u32(0), f.u32(0), f.u32(0);  // pixel format, OpenGL
  f.s32(mmW * 1000), f.s32(mmH * 1000);  // micrometres
  // Starts at 1 because the header counts as a record. Three rectangles make 1 + 1 + 3 * 5 + 1 =
  // 18.
  uint32_t records = 1;
  f.u32(37), f.u32(12), f.u32(0x80000008);  // SELECTOBJECT stock null pen
  ++records;
  for (const MetaRect& r : rects) {
    f.u32(39), f.u32(24), f.u32(1), f.u32(0), f.u32(ColorRef(r.color)), f.u32(0);  // brush 1
    f.u32(37), f.u32(12), f.u32(1);
    f.u32(43), f.u32(24), f.s32(r.left), f.s32(r.top), f.s32(r.right), f.s32(r.bottom);
    // The brush is deselected before the next record deletes it, which frees handle 1 for the next
    // rectangle.
    f.u32(37), f.u32(12), f.u32(0x80000000);  // stock white brush, releasing ours
    f.u32(40), f.u32(12), f.u32(1);
    records += 5;
  }
  f.u32(14), f.u32(20), f.u32(0), f.u32(16), f.u32(20);  // EOF
  ++records;
  f.put32(48, uint32_t(f.b.size()));
  f.put32(52, records);
  return f.b;
}

QByteArray CutShort(const QByteArray& bytes, double keep) {
  return bytes.left(qsizetype(double(bytes.size()) * keep));
}

QByteArray RandomBytes(int n, uint32_t seed) {
  QByteArray out(n, '\0');
  for (int i = 0; i < n; ++i) out[i] = char(Next(seed) & 0xFF);
  return out;
}

// XOR with a value from 1 to 255 changes every byte it touches. step must be positive; 100 bytes
// with from 0.5 and step 10 change at 50, 60 and so on to 90.
QByteArray Corrupt(const QByteArray& bytes, double from, int step, uint32_t seed) {
  QByteArray out = bytes;
  for (qsizetype i = qsizetype(double(out.size()) * from); i < out.size(); i += step)
    out[i] = char(out[i] ^ char(1 + Next(seed) % 255));
  return out;
}

// A short write counts as a failure too. The folder must exist already.
void WriteFile(const std::string& path, const QByteArray& bytes) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path);
}

}  // namespace fixtures
