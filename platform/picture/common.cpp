// What the decoders share: errors and limits, the decode guard, orientation, scaling and the
// conversion of a decoded image into a graphic.
#include <QTransform>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/gdi/mathutil.h"
#include "platform/picture/decoders.h"

namespace picture::detail {

void Fail(const std::string& name, const std::string& what) {
  throw PictureError(name + ": " + what);
}

std::string Dims(int64_t w, int64_t h) {
  return std::to_string(w) + " \u00D7 " + std::to_string(h);
}

void CheckSize(const std::string& name, int64_t w, int64_t h) {
  if (w < 0 || h < 0) Fail(name, "the picture gives a negative size");
  const std::string dims = Dims(w, h) + " pixels";
  if (w > kMaxPictureSide || h > kMaxPictureSide)
    Fail(name, dims + " is larger than the " + std::to_string(kMaxPictureSide) + "-pixel limit");
  if (w * h > kMaxPicturePixels)
    Fail(name, dims + " is more than the limit of " + std::to_string(kMaxPicturePixels / 1000000) +
                   " million pixels");
}

void FailMemory(const std::string& name, int64_t w, int64_t h) {
  Fail(name, "not enough memory for " + name + " (" + Dims(w, h) + ")");
}

uint32_t Le16(const QByteArray& b, qsizetype at) {
  return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t Le32(const QByteArray& b, qsizetype at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
uint32_t Be16(const QByteArray& b, qsizetype at) {
  return uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]);
}
uint32_t Be32(const QByteArray& b, qsizetype at) { return Be16(b, at) << 16 | Be16(b, at + 2); }

namespace {

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, s >= 1 ? "%.0f" : "%.3g", s);
  return buf;
}

}  // namespace

Input::Input(std::string n, QByteArray b, const DecodeOptions& o)
    : name(std::move(n)), bytes(std::move(b)), options(o), cpuStart_(ThreadCpuSeconds()) {}

bool Input::Stopped() const {
  if (options.cancel && options.cancel->load(std::memory_order_relaxed)) return true;
  return ThreadCpuSeconds() - cpuStart_ > options.cpuSeconds;
}

void Input::Check() const {
  if (options.cancel && options.cancel->load(std::memory_order_relaxed))
    throw DecodeCancelled(name + ": decoding interrupted");
  if (ThreadCpuSeconds() - cpuStart_ > options.cpuSeconds)
    picture::detail::Fail(name, "decoding took more than the limit of " +
                                    Seconds(options.cpuSeconds) + " s of processor time");
}

void Input::Fail(const std::string& what) const {
  Check();
  picture::detail::Fail(name, what);
}

GuardedBuffer::GuardedBuffer(const Input& in, QByteArray data) : in_(in), data_(std::move(data)) {
  open(QIODevice::ReadOnly);
}

bool GuardedBuffer::seek(qint64 pos) {
  if (pos < 0 || pos > data_.size()) return false;
  return QIODevice::seek(pos);
}

qint64 GuardedBuffer::readData(char* data, qint64 max) {
  if (in_.Stopped()) return -1;
  const qint64 at = pos();
  const qint64 n = std::min<qint64>(max, data_.size() - at);
  if (n <= 0) return 0;
  std::memcpy(data, data_.constData() + at, size_t(n));
  return n;
}

namespace {

thread_local QStringList* tWarnings = nullptr;
QtMessageHandler gPrevious = nullptr;

void CaptureHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (tWarnings && type != QtFatalMsg) {
    tWarnings->append(msg);
    return;
  }
  if (gPrevious) gPrevious(type, ctx, msg);
}

}  // namespace

WarningCapture::WarningCapture() : outer_(tWarnings) {
  static std::once_flag once;
  std::call_once(once, [] { gPrevious = qInstallMessageHandler(CaptureHandler); });
  tWarnings = &list;
}
WarningCapture::~WarningCapture() { tWarnings = outer_; }

QSize ScaledSize(int w, int h, const DecodeOptions& o) {
  const int bw = o.boundWidth, bh = o.boundHeight;
  if (bw <= 0 || bh <= 0 || w <= 0 || h <= 0) return {w, h};
  // The player's own rule for a picture fitted into its view, so that the decoded size is
  // the one it would have shown.
  const bool wide = double(bh) / h > double(bw) / w;
  if (!o.cover) {
    if (w <= bw && h <= bh) return {w, h};
    return wide ? QSize(bw, std::max(1, gdi::MulDiv(h, bw, w)))
                : QSize(std::max(1, gdi::MulDiv(w, bh, h)), bh);
  }
  if (w <= bw || h <= bh) return {w, h};
  return wide ? QSize(std::max(1, gdi::MulDiv(w, bh, h)), bh)
              : QSize(bw, std::max(1, gdi::MulDiv(h, bw, w)));
}

QImage Oriented(const QImage& img, int o) {
  switch (o) {
    case 2: return img.mirrored(true, false);
    case 3: return img.mirrored(true, true);
    case 4: return img.mirrored(false, true);
    case 5: return img.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return img.transformed(QTransform().rotate(90));
    case 7: return img.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8: return img.transformed(QTransform().rotate(270));
    default: return img;
  }
}

std::shared_ptr<const TGraphic> FromImage(const QImage& src, const std::string& name) {
  const bool alpha = src.hasAlphaChannel();
  const QImage::Format want = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  const int w = src.width(), h = src.height();
  try {
    gdi::Bitmap b(w, h);
    const uint32_t mask = alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    // Other formats are converted a band at a time, so a large picture is never held twice
    // at 32 bits besides the graphic.
    constexpr int kBand = 64;
    for (int y0 = 0; y0 < h; y0 += kBand) {
      const int n = std::min(kBand, h - y0);
      QImage band;
      const QImage* rows = &src;
      int first = y0;
      if (src.format() != want) {
        band = src.copy(0, y0, w, n).convertToFormat(want);
        if (band.isNull()) throw std::bad_alloc();
        rows = &band, first = 0;
      }
      for (int y = 0; y < n; ++y) {
        const uint32_t* s = reinterpret_cast<const uint32_t*>(rows->constScanLine(first + y));
        uint32_t* d = b.Scanline(y0 + y);
        for (int x = 0; x < w; ++x) d[x] = s[x] & mask;
      }
    }
    return std::make_shared<TBitmapGraphic>(std::move(b), alpha);
  } catch (const std::bad_alloc&) {
    FailMemory(name, w, h);
  }
}

}  // namespace picture::detail
