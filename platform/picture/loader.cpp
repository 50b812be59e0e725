// LoadGraphic: the file's extension picks the decoder; the contents must agree with it.
// PNG, JPEG, BMP and ICO go through Qt's image reader, after checks of our own that the file
// is whole (Qt returns a partly decoded picture for some truncated files).
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringList>
#include <cstring>
#include <mutex>

#include "platform/picture/decoders.h"

namespace picture_detail {

void Fail(const std::string& name, const std::string& what) { throw PictureError(name + ": " + what); }

void CheckSize(const std::string& name, int64_t w, int64_t h) {
  if (w < 0 || h < 0) Fail(name, "the picture gives a negative size");
  const std::string dims = std::to_string(w) + " \u00D7 " + std::to_string(h) + " pixels";
  if (w > kMaxPictureSide || h > kMaxPictureSide)
    Fail(name, dims + " is larger than the " + std::to_string(kMaxPictureSide) + "-pixel limit");
  if (w * h > kMaxPicturePixels)
    Fail(name, dims + " is more than the limit of " + std::to_string(kMaxPicturePixels / 1000000) +
                   " million pixels");
}

std::shared_ptr<const TGraphic> FromImage(const QImage& src) {
  const bool alpha = src.hasAlphaChannel();
  const QImage::Format want = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  const QImage img = src.format() == want ? src : src.convertToFormat(want);
  if (img.isNull() && !src.isNull()) throw std::bad_alloc();
  const int w = img.width(), h = img.height();
  gdi::Bitmap b(w, h);
  const uint32_t mask = alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    uint32_t* d = b.Scanline(y);
    for (int x = 0; x < w; ++x) d[x] = s[x] & mask;
  }
  return std::make_shared<TBitmapGraphic>(std::move(b), alpha);
}

}  // namespace picture_detail

std::shared_ptr<const TGraphic> GraphicFromImage(const QImage& img) { return picture_detail::FromImage(img); }

using namespace picture_detail;

namespace {

enum class Kind { Unknown, Png, Jpeg, Bmp, Ico, Wmf, Emf, Gif, Other };

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Png: return "PNG";
    case Kind::Jpeg: return "JPEG";
    case Kind::Bmp: return "Windows bitmap";
    case Kind::Ico: return "icon";
    case Kind::Wmf: return "WMF metafile";
    case Kind::Emf: return "EMF metafile";
    case Kind::Gif: return "GIF";
    default: return "";
  }
}
std::string Article(Kind k) { return k == Kind::Ico || k == Kind::Emf ? "an " : "a "; }

uint32_t U16(const QByteArray& b, qsizetype at) {
  return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t U32(const QByteArray& b, qsizetype at) { return U16(b, at) | U16(b, at + 2) << 16; }
uint32_t U32BE(const QByteArray& b, qsizetype at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
         uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

Kind FromExtension(const QString& name) {
  const QString ext = QFileInfo(name).suffix().toLower();
  if (ext == "png") return Kind::Png;
  if (ext == "jpg" || ext == "jpeg") return Kind::Jpeg;
  if (ext == "bmp") return Kind::Bmp;
  if (ext == "ico") return Kind::Ico;
  if (ext == "wmf") return Kind::Wmf;
  if (ext == "emf") return Kind::Emf;
  return Kind::Unknown;
}

// What the first bytes say the file is.
Kind Sniff(const QByteArray& b) {
  const auto starts = [&](const char* sig, int n) { return b.size() >= n && std::memcmp(b.constData(), sig, n) == 0; };
  if (starts("\x89PNG\r\n\x1A\n", 8)) return Kind::Png;
  if (starts("\xFF\xD8\xFF", 3)) return Kind::Jpeg;
  if (starts("BM", 2) && b.size() >= 18) return Kind::Bmp;
  if (starts("GIF8", 4)) return Kind::Gif;
  if (starts("\0\0\1\0", 4) && b.size() >= 6 && U16(b, 4) > 0) return Kind::Ico;
  if (starts("\xD7\xCD\xC6\x9A", 4)) return Kind::Wmf;
  if (b.size() >= 6 && (U16(b, 0) == 1 || U16(b, 0) == 2) && U16(b, 2) == 9 &&
      (U16(b, 4) == 0x0100 || U16(b, 4) == 0x0300))
    return Kind::Wmf;
  if (b.size() >= 44 && U32(b, 0) == 1 && std::memcmp(b.constData() + 40, " EMF", 4) == 0) return Kind::Emf;
  if (starts("RIFF", 4) || starts("II*\0", 4) || starts("MM\0*", 4) || starts("%PDF", 4) ||
      starts("<svg", 4) || starts("<?xml", 5))
    return Kind::Other;
  return Kind::Unknown;
}

const char* kCutShort = "the file is cut short";

// A PNG is whole when its chunks run, each within the file, up to IEND.
void CheckPngWhole(const std::string& name, const QByteArray& b) {
  qsizetype at = 8;
  while (true) {
    if (at + 12 > b.size()) Fail(name, kCutShort);
    const uint32_t len = U32BE(b, at);
    for (int i = 4; i < 8; ++i) {
      const char c = b[at + i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        Fail(name, "the PNG data is corrupt (a chunk at byte " + std::to_string(at) + " is malformed)");
    }
    if (len > 0x7FFFFFFFu) Fail(name, "the PNG data is corrupt (a chunk length is out of range)");
    if (std::memcmp(b.constData() + at + 4, "IEND", 4) == 0) return;
    at += 12 + qsizetype(len);
  }
}

// A bitmap is whole when its pixel rows (or its run-length codes up to the end code) fit.
void CheckBmpWhole(const std::string& name, const QByteArray& b) {
  if (b.size() < 26) Fail(name, kCutShort);
  const uint32_t off = U32(b, 10), hdr = U32(b, 14);
  int64_t w, h;
  uint32_t bpp, compression = 0;
  if (hdr == 12) {
    w = U16(b, 18), h = U16(b, 20), bpp = U16(b, 24);
  } else {
    if (b.size() < 34) Fail(name, kCutShort);
    w = int32_t(U32(b, 18)), h = int32_t(U32(b, 22)), bpp = U16(b, 28), compression = U32(b, 30);
  }
  if (h < 0) h = -h;
  if (w <= 0 || h <= 0) Fail(name, "the bitmap gives no size (" + std::to_string(w) + " \u00D7 " + std::to_string(h) + ")");
  CheckSize(name, w, h);
  if (bpp == 0 || bpp > 32) Fail(name, "the bitmap data is corrupt (" + std::to_string(bpp) + " bits per pixel)");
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
      if (value == 1) return;                // end of bitmap
      if (value == 0) continue;              // end of line
      if (value == 2) { at += 2; continue; }  // delta
      const qsizetype bytes = compression == 1 ? value : (value + 1) / 2;
      at += (bytes + 1) & ~qsizetype(1);
    }
  }
}

// Whether a JPEG ends with its end-of-image marker (padding after it is allowed).
bool JpegHasEnd(const QByteArray& b) {
  qsizetype end = b.size();
  while (end > 2 && (b[end - 1] == '\0' || b[end - 1] == '\n' || b[end - 1] == '\r' || b[end - 1] == ' ')) --end;
  if (end >= 4 && uint8_t(b[end - 2]) == 0xFF && uint8_t(b[end - 1]) == 0xD9) return true;
  return b.lastIndexOf(QByteArray("\xFF\xD9", 2)) > 2;
}

// Collects the messages (warnings, notes) Qt's image plugins give while this thread decodes.
thread_local QStringList* tWarnings = nullptr;
QtMessageHandler gPrevious = nullptr;

void CaptureHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (tWarnings && type != QtFatalMsg) {
    tWarnings->append(msg);
    return;
  }
  if (gPrevious) gPrevious(type, ctx, msg);
}

class WarningCapture {
 public:
  WarningCapture() {
    static std::once_flag once;
    std::call_once(once, [] { gPrevious = qInstallMessageHandler(CaptureHandler); });
    tWarnings = &list;
  }
  ~WarningCapture() { tWarnings = nullptr; }
  QStringList list;
};

std::string Plain(const QString& s) { return s.trimmed().toStdString(); }

std::shared_ptr<const TGraphic> DecodeRaster(const std::string& name, const QByteArray& bytes, Kind kind) {
  if (kind == Kind::Png) CheckPngWhole(name, bytes);
  if (kind == Kind::Bmp) CheckBmpWhole(name, bytes);
  if (kind == Kind::Jpeg && !JpegHasEnd(bytes)) Fail(name, kCutShort);

  QByteArray data = bytes;  // shares, no copy
  QBuffer buf(&data);
  buf.open(QIODevice::ReadOnly);
  const char* fmt = kind == Kind::Png ? "png" : kind == Kind::Jpeg ? "jpeg" : kind == Kind::Bmp ? "bmp" : "ico";
  // Warnings come while the header is read too, so capture over the reader's whole life.
  WarningCapture capture;
  QImageReader reader(&buf, fmt);
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(kind == Kind::Jpeg);
  if (!reader.canRead()) {
    if (kind == Kind::Ico && !QImageReader::supportedImageFormats().contains("ico"))
      Fail(name, "icons cannot be read here (Qt's icon plugin is not installed)");
    Fail(name, std::string("the ") + KindName(kind) + " header is corrupt");
  }

  if (kind == Kind::Ico) {
    // The largest image of the directory; ties go to the deeper colour.
    const uint32_t count = U16(bytes, 4);
    if (bytes.size() < 6 + 16 * qsizetype(count)) Fail(name, kCutShort);
    int best = -1;
    int64_t bestArea = -1;
    uint32_t bestBits = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const qsizetype e = 6 + 16 * qsizetype(i);
      const int64_t w = uint8_t(bytes[e]) ? uint8_t(bytes[e]) : 256, h = uint8_t(bytes[e + 1]) ? uint8_t(bytes[e + 1]) : 256;
      const uint32_t bits = U16(bytes, e + 6), size = U32(bytes, e + 8), offset = U32(bytes, e + 12);
      if (int64_t(offset) + size > bytes.size()) Fail(name, kCutShort);
      if (w * h > bestArea || (w * h == bestArea && bits > bestBits)) best = int(i), bestArea = w * h, bestBits = bits;
    }
    if (best < 0 || !reader.jumpToImage(best)) Fail(name, "the icon holds no readable image");
  }

  const QSize size = reader.size();
  if (size.isValid()) CheckSize(name, size.width(), size.height());
  if (kind != Kind::Ico) reader.setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 16);

  QImage img;
  const bool ok = reader.read(&img) && !img.isNull();
  // libjpeg reports recoverable damage (a picture partly grey) only as warnings. libpng's
  // warnings are about ancillary chunks; its pixel data is checked by CRC and zlib and fails
  // the read when damaged.
  const QStringList warnings = kind == Kind::Jpeg ? capture.list : QStringList();
  if (!ok || !warnings.isEmpty()) {
    if (!warnings.isEmpty() && warnings.join(' ').contains("Premature end")) Fail(name, kCutShort);
    const std::string why = warnings.isEmpty() ? Plain(reader.errorString()) : Plain(warnings.first());
    Fail(name, std::string("the ") + KindName(kind) + " data is corrupt (" + why + ")");
  }
  CheckSize(name, img.width(), img.height());
  return FromImage(img);
}

std::shared_ptr<const TGraphic> Decode(const std::string& name, const QByteArray& bytes) {
  const Kind want = FromExtension(QString::fromStdString(name));
  if (want == Kind::Unknown) {
    const std::string ext = QFileInfo(QString::fromStdString(name)).suffix().toStdString();
    Fail(name, ext.empty() ? "the file has no extension, so its picture format is unknown"
                           : "\"" + ext + "\" is not a picture format that can be loaded");
  }
  if (bytes.isEmpty()) Fail(name, "the file is empty");
  const Kind got = Sniff(bytes);
  if (got != want) {
    std::string what = std::string("not ") + Article(want) + KindName(want) + " file";
    if (got == Kind::Unknown || got == Kind::Other)
      what += " (its contents are of no picture format known here)";
    else
      what += std::string(" (it looks like ") + Article(got) + KindName(got) + ")";
    Fail(name, what);
  }
  switch (want) {
    case Kind::Wmf: return DecodeWmf(name, bytes);
    case Kind::Emf: return DecodeEmf(name, bytes);
    default: return DecodeRaster(name, bytes, want);
  }
}

}  // namespace

std::shared_ptr<const TGraphic> DecodeGraphic(const std::string& name, const void* data, size_t size) {
  if (size > size_t(1) << 30) Fail(name, "the file is larger than 1 GB");
  const QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size));
  return Decode(name, bytes);
}

std::shared_ptr<const TGraphic> LoadGraphic(const std::string& path) {
  const QString file = QString::fromStdString(path);
  const std::string name = QFileInfo(file).fileName().toStdString();
  if (FromExtension(file) == Kind::Unknown) return Decode(name, QByteArray());
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) Fail(name, "the file cannot be opened (" + Plain(f.errorString()) + ")");
  if (f.size() > qint64(1) << 30) Fail(name, "the file is larger than 1 GB");
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) Fail(name, "the file cannot be read (" + Plain(f.errorString()) + ")");
  return Decode(name, bytes);
}
