// The picture loader: one table of formats, each with its extensions, how its contents are
// recognised and how it is decoded. The contents decide the decoder; the extension only
// admits the file. The raster formats Qt reads (PNG, JPEG, BMP, ICO, GIF, WebP, TIFF) go
// through its image reader after checks of our own that the file is whole and within the
// limits (Qt returns a partly decoded picture for some truncated files).
#include <tiffio.h>

#include <QImageReader>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "platform/picture/decoders.h"
#include "platform/picture/fileio.h"

namespace picture::detail {
namespace {

enum class Kind { Png, Jpeg, Bmp, Ico, Gif, Webp, Tiff, Heif, Avif, Svg, Wmf, Emf };

struct Format;
using Decoder = std::shared_ptr<const TGraphic> (*)(const Input&, const Format&);

// How Qt's image reader reads a format.
struct QtRead {
  const char* format = nullptr;
  // Our own checks that the file is whole and within the limits; returns the bytes to decode.
  QByteArray (*check)(const std::string& name, const QByteArray& bytes) = nullptr;
  // Settings of the reader before it reads (the image of a directory to read, ...).
  void (*prepare)(QImageReader& reader, const Input& in) = nullptr;
  bool exif = false;  // turned upright by its EXIF orientation
  bool scaled = true;  // decoded at the size shown when larger
  bool warningsAreDamage = false;  // the library reports recoverable damage only as warnings
};

struct Format {
  Kind kind;
  const char* name;  // in errors: "the PNG data is corrupt"
  const char* article;  // "not a PNG file"
  std::vector<std::string> extensions;
  bool (*sniff)(const QByteArray&);
  Decoder decode;
  QtRead qt = {};
};

bool Starts(const QByteArray& b, const char* sig, int n) {
  return b.size() >= n && std::memcmp(b.constData(), sig, size_t(n)) == 0;
}

bool SniffPng(const QByteArray& b) { return Starts(b, "\x89PNG\r\n\x1A\n", 8); }
bool SniffJpeg(const QByteArray& b) { return Starts(b, "\xFF\xD8\xFF", 3); }
bool SniffBmp(const QByteArray& b) { return Starts(b, "BM", 2) && b.size() >= 18; }
bool SniffIco(const QByteArray& b) {
  return Starts(b, "\0\0\1\0", 4) && b.size() >= 6 && Le16(b, 4) > 0;
}
bool SniffGif(const QByteArray& b) { return Starts(b, "GIF87a", 6) || Starts(b, "GIF89a", 6); }
bool SniffWebp(const QByteArray& b) {
  return Starts(b, "RIFF", 4) && b.size() >= 16 && std::memcmp(b.constData() + 8, "WEBP", 4) == 0;
}
bool SniffTiff(const QByteArray& b) { return Starts(b, "II*\0", 4) || Starts(b, "MM\0*", 4); }
bool SniffWmf(const QByteArray& b) {
  if (Starts(b, "\xD7\xCD\xC6\x9A", 4)) return true;
  return b.size() >= 6 && (Le16(b, 0) == 1 || Le16(b, 0) == 2) && Le16(b, 2) == 9 &&
         (Le16(b, 4) == 0x0100 || Le16(b, 4) == 0x0300);
}
bool SniffEmf(const QByteArray& b) {
  return b.size() >= 44 && Le32(b, 0) == 1 && std::memcmp(b.constData() + 40, " EMF", 4) == 0;
}

// HEIF and AVIF share the ISO box format; the file-type box's brands tell them apart.
enum class Brand { None, Heif, Avif };
Brand IsoBrand(const QByteArray& b) {
  if (b.size() < 16 || std::memcmp(b.constData() + 4, "ftyp", 4) != 0) return Brand::None;
  const qsizetype box = std::min<qsizetype>(Be32(b, 0), b.size());
  if (box < 16) return Brand::None;
  const auto brand = [&](qsizetype at) { return QByteArray(b.constData() + at, 4); };
  const auto heif = [](const QByteArray& x) {
    return x == "heic" || x == "heix" || x == "hevc" || x == "hevx" || x == "heim" || x == "heis";
  };
  const QByteArray major = brand(8);
  if (major == "avif" || major == "avis") return Brand::Avif;
  if (heif(major)) return Brand::Heif;
  bool avif = false, mif = major == "mif1" || major == "msf1";
  for (qsizetype at = 16; at + 4 <= box; at += 4) {
    const QByteArray c = brand(at);
    if (heif(c)) return Brand::Heif;
    avif = avif || c == "avif" || c == "avis";
    mif = mif || c == "mif1" || c == "msf1";
  }
  return avif ? Brand::Avif : mif ? Brand::Heif : Brand::None;
}
bool SniffHeif(const QByteArray& b) { return IsoBrand(b) == Brand::Heif; }
bool SniffAvif(const QByteArray& b) { return IsoBrand(b) == Brand::Avif; }

bool SniffSvg(const QByteArray& b) {
  qsizetype at = Starts(b, "\xEF\xBB\xBF", 3) ? 3 : 0;
  while (at < b.size() && std::isspace(static_cast<unsigned char>(b[at]))) ++at;
  if (at >= b.size() || b[at] != '<') return false;
  const QByteArray head = b.mid(at, 4096);
  return !head.contains('\0') && head.contains("<svg");
}

const char* kCutShort = "the file is cut short";

// A PNG is whole when its chunks run, each within the file, up to IEND. Its text chunks are
// left out before decoding (they are never shown, and compressed ones expand a thousandfold);
// the other ancillary chunks count against the metadata limit.
QByteArray CheckPng(const std::string& name, const QByteArray& b) {
  qsizetype at = 8, ancillary = 0;
  std::vector<std::pair<qsizetype, qsizetype>> dropped;
  bool first = true;
  while (true) {
    if (at + 12 > b.size()) Fail(name, kCutShort);
    const uint32_t len = Be32(b, at);
    for (int i = 4; i < 8; ++i) {
      const char c = b[at + i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        Fail(name,
             "the PNG data is corrupt (a chunk at byte " + std::to_string(at) + " is malformed)");
    }
    if (len > 0x7FFFFFFFu) Fail(name, "the PNG data is corrupt (a chunk length is out of range)");
    const QByteArray type(b.constData() + at + 4, 4);
    if (first) {
      if (type != "IHDR" || len != 13 || at + 8 + 13 > b.size())
        Fail(name, "the PNG header is corrupt");
      const uint32_t w = Be32(b, at + 8), h = Be32(b, at + 12);
      if (w == 0 || h == 0)
        Fail(name, "the PNG header is corrupt (it gives " + Dims(w, h) + " pixels)");
      CheckSize(name, w, h);
      first = false;
    }
    if (type == "IEND") break;
    if (type == "tEXt" || type == "zTXt" || type == "iTXt")
      dropped.emplace_back(at, 12 + qsizetype(len));
    else if (type[0] >= 'a' && type[0] <= 'z' && type != "tRNS") {
      ancillary += qsizetype(len);
      if (ancillary > kMaxMetadataBytes)
        Fail(name, "its metadata is more than the limit of " +
                       std::to_string(kMaxMetadataBytes >> 20) + " MB");
    }
    at += 12 + qsizetype(len);
  }
  if (dropped.empty()) return b;
  QByteArray out;
  qsizetype from = 0;
  for (const auto& [start, n] : dropped) {
    out.append(b.constData() + from, start - from);
    from = start + n;
  }
  out.append(b.constData() + from, b.size() - from);
  return out;
}

// A bitmap is whole when its pixel rows (or its run-length codes up to the end code) fit.
QByteArray CheckBmp(const std::string& name, const QByteArray& b) {
  if (b.size() < 26) Fail(name, kCutShort);
  const uint32_t off = Le32(b, 10), hdr = Le32(b, 14);
  int64_t w, h;
  uint32_t bpp, compression = 0;
  if (hdr == 12) {
    w = Le16(b, 18), h = Le16(b, 20), bpp = Le16(b, 24);
  } else {
    if (b.size() < 34) Fail(name, kCutShort);
    w = int32_t(Le32(b, 18)), h = int32_t(Le32(b, 22)), bpp = Le16(b, 28),
    compression = Le32(b, 30);
  }
  if (h < 0) h = -h;
  if (w <= 0 || h <= 0) Fail(name, "the bitmap gives no size (" + Dims(w, h) + ")");
  CheckSize(name, w, h);
  if (bpp == 0 || bpp > 32)
    Fail(name, "the bitmap data is corrupt (" + std::to_string(bpp) + " bits per pixel)");
  if (off >= uint32_t(b.size())) Fail(name, kCutShort);
  if (compression == 0 || compression == 3 || compression == 6) {
    const int64_t stride = (w * bpp + 31) / 32 * 4;
    if (int64_t(off) + stride * h > b.size()) Fail(name, kCutShort);
  } else if (compression == 1 || compression == 2) {
    qsizetype at = off;
    while (true) {
      if (at + 2 > b.size()) Fail(name, kCutShort);
      const uint32_t count = uint8_t(b[at]), value = uint8_t(b[at + 1]);
      at += 2;
      if (count != 0) continue;
      if (value == 1) return b;  // end of bitmap
      if (value == 0) continue;  // end of line
      if (value == 2) {
        at += 2;
        continue;
      }  // delta
      const qsizetype bytes = compression == 1 ? value : (value + 1) / 2;
      at += (bytes + 1) & ~qsizetype(1);
    }
  }
  return b;
}

// A JPEG must end with its end-of-image marker (padding after it is allowed), have at most
// kMaxJpegScans scans and at most kMaxMetadataBytes in application and comment segments.
QByteArray CheckJpeg(const std::string& name, const QByteArray& b) {
  qsizetype end = b.size();
  while (end > 2 &&
         (b[end - 1] == '\0' || b[end - 1] == '\n' || b[end - 1] == '\r' || b[end - 1] == ' '))
    --end;
  const bool ends = (end >= 4 && uint8_t(b[end - 2]) == 0xFF && uint8_t(b[end - 1]) == 0xD9) ||
                    b.lastIndexOf(QByteArray("\xFF\xD9", 2)) > 2;
  if (!ends) Fail(name, kCutShort);
  int scans = 0;
  qsizetype meta = 0, at = 2;
  const char* p = b.constData();
  while (at + 4 <= b.size()) {
    if (uint8_t(p[at]) != 0xFF) {  // entropy-coded data: on to the next marker
      const void* ff = std::memchr(p + at, 0xFF, size_t(b.size() - at));
      if (!ff) break;
      at = static_cast<const char*>(ff) - p;
      continue;
    }
    const uint8_t m = uint8_t(p[at + 1]);
    if (m == 0xFF || m == 0x00 || (m >= 0xD0 && m <= 0xD7) ||
        m == 0x01) {  // fill, stuffing, restarts
      at += m == 0xFF ? 1 : 2;
      continue;
    }
    if (m == 0xD9) break;
    const qsizetype len = Be16(b, at + 2);
    if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) {
      meta += len;
      if (meta > kMaxMetadataBytes)
        Fail(name, "its metadata is more than the limit of " +
                       std::to_string(kMaxMetadataBytes >> 20) + " MB");
    }
    if (m == 0xDA && ++scans > kMaxJpegScans)
      Fail(name, "the JPEG has more than " + std::to_string(kMaxJpegScans) + " scans (the limit)");
    at += 2 + len;
  }
  return b;
}

// A GIF is whole when its first image's data ends within the file.
QByteArray CheckGif(const std::string& name, const QByteArray& b) {
  if (b.size() < 13) Fail(name, kCutShort);
  qsizetype at = 13;
  if (uint8_t(b[10]) & 0x80) at += 3 * (qsizetype(2) << (uint8_t(b[10]) & 7));
  const auto skipBlocks = [&] {
    while (true) {
      if (at >= b.size()) Fail(name, kCutShort);
      const uint8_t n = uint8_t(b[at++]);
      if (n == 0) return;
      at += n;
    }
  };
  while (true) {
    if (at >= b.size()) Fail(name, kCutShort);
    const uint8_t block = uint8_t(b[at]);
    if (block == 0x21) {
      at += 2;
      skipBlocks();
    } else if (block == 0x2C) {
      if (at + 10 > b.size()) Fail(name, kCutShort);
      const uint8_t flags = uint8_t(b[at + 9]);
      at += 10;
      if (flags & 0x80) at += 3 * (qsizetype(2) << (flags & 7));
      at += 1;  // LZW minimum code size
      skipBlocks();
      return b;
    } else if (block == 0x3B) {
      Fail(name, "the GIF holds no image");
    } else {
      Fail(name, "the GIF data is corrupt (an unknown block at byte " + std::to_string(at) + ")");
    }
  }
}

QByteArray CheckWebp(const std::string& name, const QByteArray& b) {
  if (qsizetype(Le32(b, 4)) + 8 > b.size()) Fail(name, kCutShort);
  return b;
}

std::string Plain(const QString& s) { return s.trimmed().toStdString(); }

// libtiff's messages, which Qt's plugin leaves on stderr, go where Qt's own do: to the
// decode's warning capture.
void TiffMessage(const char* module, const char* fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  qWarning("%s: %s", module ? module : "tiff", buf);
}

void PrepareTiff(QImageReader&, const Input&) {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(TiffMessage);
    TIFFSetWarningHandler(TiffMessage);
  });
}

// An icon shows the largest image of its directory; ties go to the deeper colour.
void PrepareIco(QImageReader& reader, const Input& in) {
  const std::string& name = in.name;
  const QByteArray& bytes = in.bytes;
  const uint32_t count = Le16(bytes, 4);
  if (bytes.size() < 6 + 16 * qsizetype(count)) Fail(name, kCutShort);
  int best = -1;
  int64_t bestArea = -1;
  uint32_t bestBits = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const qsizetype e = 6 + 16 * qsizetype(i);
    const int64_t w = uint8_t(bytes[e]) ? uint8_t(bytes[e]) : 256,
                  h = uint8_t(bytes[e + 1]) ? uint8_t(bytes[e + 1]) : 256;
    const uint32_t bits = Le16(bytes, e + 6), size = Le32(bytes, e + 8),
                   offset = Le32(bytes, e + 12);
    if (int64_t(offset) + size > bytes.size()) Fail(name, kCutShort);
    if (w * h > bestArea || (w * h == bestArea && bits > bestBits))
      best = int(i), bestArea = w * h, bestBits = bits;
  }
  if (best < 0 || !reader.jumpToImage(best)) Fail(name, "the icon holds no readable image");
}

std::shared_ptr<const TGraphic> DecodeQt(const Input& in, const Format& f) {
  const std::string& name = in.name;
  const QByteArray& bytes = in.bytes;
  const QtRead& q = f.qt;
  const QByteArray data = q.check ? q.check(name, bytes) : bytes;
  const int orientation = q.exif ? ExifOrientation(FindExif(bytes)) : 1;
  if (!QImageReader::supportedImageFormats().contains(q.format))
    Fail(name, std::string(f.name) + " pictures cannot be read here (Qt's " + q.format +
                   " plugin is not installed)");

  GuardedBuffer buf(in, data);
  // Warnings come while the header is read too, so capture over the reader's whole life.
  WarningCapture capture;
  QImageReader reader(&buf, q.format);
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(false);
  if (!reader.canRead()) in.Fail(std::string("the ") + f.name + " header is corrupt");
  if (q.prepare) q.prepare(reader, in);

  const QSize size = reader.size();
  QSize target;
  if (size.isValid()) {
    if (size.isEmpty())
      Fail(name, std::string("the ") + f.name + " header is corrupt (it gives " +
                     Dims(size.width(), size.height()) + " pixels)");
    CheckSize(name, size.width(), size.height());
    const QSize upright = Transposes(orientation) ? size.transposed() : size;
    target = ScaledSize(upright.width(), upright.height(), in.options);
    if (q.scaled && target != upright)
      reader.setScaledSize(Transposes(orientation) ? target.transposed() : target);
    else target = QSize();
  }
  if (q.scaled) reader.setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 16);

  // The decoded picture (turned upright in a copy), its reduction and the graphic.
  const int64_t full = size.isValid() ? int64_t(size.width()) * size.height() * 4 : 0,
                shown = target.isValid() ? int64_t(target.width()) * target.height() * 4 : full;
  const Reservation memory(in, data.size() + full * (orientation == 1 ? 1 : 2) + 2 * shown,
                           size.width(), size.height());
  QImage img;
  const bool ok = reader.read(&img) && !img.isNull();
  in.Check();
  // libjpeg reports recoverable damage (a picture partly grey) only as warnings. libpng's
  // warnings are about ancillary chunks; its pixel data is checked by CRC and zlib and fails
  // the read when damaged.
  const QStringList warnings = q.warningsAreDamage ? capture.list : QStringList();
  if (!ok || !warnings.isEmpty()) {
    // Memory that ran out is said as such, never as damage: the reader's own words, or a
    // failure at a moment the decoded picture would not fit.
    const QString said = capture.list.join(' ');
    if (size.isValid() &&
        (said.contains("allocat", Qt::CaseInsensitive) ||
         said.contains("out of memory", Qt::CaseInsensitive) || (!ok && !Fits(full))))
      FailMemory(name, size.width(), size.height());
    if (!warnings.isEmpty() && warnings.join(' ').contains("Premature end")) Fail(name, kCutShort);
    const std::string why =
        warnings.isEmpty() ? Plain(reader.errorString()) : Plain(warnings.first());
    Fail(name, std::string("the ") + f.name + " data is corrupt (" + why + ")");
  }
  img = Oriented(img, orientation);
  if (img.isNull()) FailMemory(name, size.width(), size.height());
  if (target.isValid() && img.size() != target)
    img = img.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  CheckSize(name, img.width(), img.height());
  return FromImage(img, name);
}

std::shared_ptr<const TGraphic> DecodePng(const Input& in, const Format&) {
  const QByteArray data = CheckPng(in.name, in.bytes);
  const int orientation = ExifOrientation(FindExif(in.bytes));
  const int64_t w = Be32(in.bytes, 16), h = Be32(in.bytes, 20);
  const Reservation memory(in, w * h * 4 * (orientation == 1 ? 2 : 3), w, h);
  bool alpha = false;
  QImage img = ReadPng(in, data, alpha);
  const QSize size = img.size();
  img = Oriented(img, orientation);
  if (img.isNull()) FailMemory(in.name, size.width(), size.height());
  const QSize target = ScaledSize(img.width(), img.height(), in.options);
  if (target != img.size()) {
    img = img.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (img.isNull()) FailMemory(in.name, size.width(), size.height());
  }
  return FromImage(img, in.name);
}

template <std::shared_ptr<const TGraphic> (*Fn)(const Input&)>
std::shared_ptr<const TGraphic> Own(const Input& in, const Format&) {
  return Fn(in);
}

// In the order contents are tried.
const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {Kind::Png, "PNG", "a PNG", {"png"}, SniffPng, DecodePng},
      {Kind::Jpeg,
       "JPEG",
       "a JPEG",
       {"jpg", "jpeg", "jpe", "jfif"},
       SniffJpeg,
       DecodeQt,
       {"jpeg", CheckJpeg, nullptr, true, true, true}},
      {Kind::Bmp,
       "Windows bitmap",
       "a Windows bitmap",
       {"bmp", "dib"},
       SniffBmp,
       DecodeQt,
       {"bmp", CheckBmp}},
      {Kind::Gif, "GIF", "a GIF", {"gif"}, SniffGif, DecodeQt, {"gif", CheckGif}},
      {Kind::Webp,
       "WebP",
       "a WebP",
       {"webp"},
       SniffWebp,
       DecodeQt,
       {"webp", CheckWebp, nullptr, true}},
      {Kind::Tiff,
       "TIFF",
       "a TIFF",
       {"tif", "tiff"},
       SniffTiff,
       DecodeQt,
       {"tiff", nullptr, PrepareTiff, true}},
      {Kind::Heif, "HEIF", "a HEIF", {"heic", "heif", "hif"}, SniffHeif, Own<DecodeHeif>},
      {Kind::Avif, "AVIF", "an AVIF", {"avif"}, SniffAvif, Own<DecodeAvif>},
      {Kind::Ico,
       "icon",
       "an icon",
       {"ico"},
       SniffIco,
       DecodeQt,
       {"ico", nullptr, PrepareIco, false, false}},
      {Kind::Wmf, "WMF metafile", "a WMF metafile", {"wmf"}, SniffWmf, Own<DecodeWmf>},
      {Kind::Emf, "EMF metafile", "an EMF metafile", {"emf"}, SniffEmf, Own<DecodeEmf>},
      {Kind::Svg, "SVG", "an SVG", {"svg"}, SniffSvg, Own<DecodeSvg>},
  };
  return formats;
}

std::string Extension(const std::string& name) {
  const std::string base = BaseName(name);
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = base.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

const Format* ByExtension(const std::string& name) {
  const std::string ext = Extension(name);
  for (const Format& f : Formats())
    for (const std::string& e : f.extensions)
      if (e == ext) return &f;
  return nullptr;
}

// Refuses a name whose extension is no picture format's.
const Format& Admit(const std::string& name) {
  const Format* f = ByExtension(name);
  if (!f) {
    const std::string base = BaseName(name);
    const size_t dot = base.rfind('.');
    Fail(name, dot == std::string::npos || dot == 0
                   ? "the file has no extension, so its picture format is unknown"
                   : "\"" + base.substr(dot + 1) + "\" is not a picture format that can be loaded");
  }
  return *f;
}

std::shared_ptr<const TGraphic> Decode(const Input& in, const Format& named) {
  if (in.bytes.isEmpty()) Fail(in.name, "the file is empty");
  for (const Format& f : Formats()) {
    if (!f.sniff(in.bytes)) continue;
    try {
      return f.decode(in, f);
    } catch (const std::bad_alloc&) {  // where the size was not known yet
      Fail(in.name, "not enough memory for " + in.name);
    }
  }
  Fail(in.name, std::string("not ") + named.article +
                    " file (its contents are of no picture format known here)");
}

}  // namespace
}  // namespace picture::detail

namespace picture {

using namespace detail;

const std::vector<std::string>& PictureExtensions() {
  static const std::vector<std::string> exts = [] {
    std::vector<std::string> v;
    for (const Format& f : Formats()) v.insert(v.end(), f.extensions.begin(), f.extensions.end());
    return v;
  }();
  return exts;
}

bool HasPictureExtension(const std::string& name) { return ByExtension(name) != nullptr; }

std::shared_ptr<const TGraphic> DecodeGraphic(const std::string& name, const void* data,
                                              size_t size, const DecodeOptions& options) {
  const Format& named = Admit(name);
  if (size > size_t(kMaxFileBytes)) Fail(name, "the file is larger than 1 GB");
  const Input in(name, QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size)),
                 options);
  return Decode(in, named);
}

std::shared_ptr<const TGraphic> LoadGraphic(const std::string& path, const DecodeOptions& options) {
  const std::string name = BaseName(path);
  const Format& named = Admit(name);
  const Input in(name, ReadFile(path, options.cancel), options);
  return Decode(in, named);
}

}  // namespace picture
