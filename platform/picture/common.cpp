// What the decoders share: errors and limits, the decode guard, orientation, scaling and the
// conversion of a decoded image into a graphic.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTransform>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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
  // The sides are tested before the pixel count, so the product below is taken of bounded numbers
  // only.
  if (w > kMaxPictureSide || h > kMaxPictureSide)
    Fail(name, dims + " is larger than the " + std::to_string(kMaxPictureSide) + "-pixel limit");
  if (w * h > kMaxPicturePixels)
    Fail(name, dims + " is more than the limit of " + std::to_string(kMaxPicturePixels / 1000000) +
                   " million pixels");
}

void FailMemory(const std::string& name, int64_t w, int64_t h) {
  Fail(name, "not enough memory for " + name + " (" + Dims(w, h) + ")");
}

// Both at and at + 1 must lie inside b. The casts to uint8_t stop a byte such as 0x80 from being
// sign-extended into the upper bits.
uint32_t Le16(const QByteArray& b, qsizetype at) {
  return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t Le32(const QByteArray& b, qsizetype at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
uint32_t Be16(const QByteArray& b, qsizetype at) {
  return uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]);
}
uint32_t Be32(const QByteArray& b, qsizetype at) { return Be16(b, at) << 16 | Be16(b, at + 2); }

namespace {

// Counts the calling thread alone, so an Input's processor time means something only on the thread
// that constructed it.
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

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Input::Input(std::string n, QByteArray b, const DecodeOptions& o)
    : name(std::move(n)),
      bytes(std::move(b)),
      options(o),
      cpuStart_(ThreadCpuSeconds()),
      wallStart_(WallSeconds()) {}

double Input::CpuLeft() const { return options.cpuSeconds - (ThreadCpuSeconds() - cpuStart_); }
// Waiting is taken out of the elapsed time: with a limit of 10 s, 7 s since the start and 3 s of
// them waited, 6 s are left.
double Input::WallLeft() const {
  return options.wallSeconds - (WallSeconds() - wallStart_ - waited_);
}

bool Input::Stopped() const {
  if (options.cancel && options.cancel->load(std::memory_order_relaxed)) return true;
  return CpuLeft() < 0 || WallLeft() < 0;
}

// Cancellation is tested first, so a decode that was cancelled and is also out of time ends as
// DecodeCancelled and not as a picture error.
void Input::Check() const {
  if (options.cancel && options.cancel->load(std::memory_order_relaxed))
    throw DecodeCancelled(name + ": decoding interrupted");
  if (CpuLeft() < 0)
    picture::detail::Fail(name, "decoding took more than the limit of " +
                                    Seconds(options.cpuSeconds) + " s of processor time");
  // Time the decoder spends on threads of its own, or blocked, shows in wall time.
  if (WallLeft() < 0)
    picture::detail::Fail(
        name, "decoding took more than the limit of " + Seconds(options.wallSeconds) + " s");
}

// A decoder whose reads were cut off by GuardedBuffer tends to report a damaged file. Running
// Check first lets the real cause be thrown in its place.
void Input::Fail(const std::string& what) const {
  Check();
  picture::detail::Fail(name, what);
}

namespace {

// What a limit leaves, in bytes: the address-space limit less the addresses in use, the data
// limit less the data in use (the smaller when both are set); 0 without a limit.
int64_t LeftUnderLimit() {
  long pages[7] = {};
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    for (long& p : pages)
      if (std::fscanf(f, "%ld", &p) != 1) break;
    std::fclose(f);
  }
  const int64_t page = sysconf(_SC_PAGESIZE);
  int64_t left = 0;
  // statm counts in pages: the first field is the whole address space, the sixth data and stack.
  // If the file cannot be read, the counts stay 0 and the entire limit is taken as left.
  const std::pair<int, int64_t> limits[] = {{RLIMIT_AS, pages[0] * page},
                                            {RLIMIT_DATA, pages[5] * page}};
  for (const auto& [r, used] : limits) {
    rlimit l{};
    if (getrlimit(r, &l) != 0 || l.rlim_cur == RLIM_INFINITY) continue;
    const int64_t room = std::max<int64_t>(0, int64_t(l.rlim_cur) - used);
    left = left ? std::min(left, room) : std::max<int64_t>(room, 1);
  }
  return left;
}

// The limits in force, to see when they change.
std::pair<uint64_t, uint64_t> Limits() {
  rlimit as{}, data{};
  getrlimit(RLIMIT_AS, &as);
  getrlimit(RLIMIT_DATA, &data);
  return {as.rlim_cur, data.rlim_cur};
}

// m guards the other fields. A total of 0 means that no limit is in force and reservations are
// granted uncounted; used is the sum of the live reservations that were counted.
struct Budget {
  std::mutex m;
  std::condition_variable cv;
  std::pair<uint64_t, uint64_t> limits{0, 0};
  bool set = false;
  int64_t total = 0, used = 0;
};

// The budget of the limits in force (made again when they change, as in a child process
// that lowers them).
Budget& TheBudget() {
  // Never deleted, so a Reservation that ends during static destruction still finds its budget.
  static Budget* b = new Budget;
  const auto limits = Limits();
  std::lock_guard lk(b->m);
  if (!b->set || limits != b->limits) {
    b->set = true;
    b->limits = limits;
    // used is left as it is: reservations made under the earlier limits are still alive and will
    // subtract themselves later.
    b->total = 0;
    if (const int64_t left = LeftUnderLimit()) {
      // Each glibc arena reserves address space of its own, which would eat into the limit as
      // decoding threads are added.
      mallopt(M_ARENA_MAX, 2);
      // Half of what is left goes to decodes, but at least 64 MiB: 1 GiB left gives 512 MiB, 100
      // MiB left gives 64.
      b->total = std::max<int64_t>(int64_t(64) << 20, left / 2);
    }
  }
  return *b;
}

}  // namespace

bool Fits(int64_t bytes) {
  void* p = bytes > 0 ? std::malloc(size_t(bytes)) : nullptr;
  std::free(p);
  return p != nullptr;
}

Reservation::Reservation(const Input& in, int64_t bytes, int64_t w, int64_t h) {
  Budget& b = TheBudget();
  std::unique_lock lk(b.m);
  // bytes_ stays 0 on this path, which tells the destructor that there is nothing to give back.
  if (b.total == 0 || bytes <= 0) return;
  if (bytes > b.total) {
    lk.unlock();
    FailMemory(in.name, w, h);
  }
  // The wait counts against neither time limit.
  const auto from = std::chrono::steady_clock::now();
  const auto waited = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  };
  while (b.used + bytes > b.total) {
    // The lock is dropped so that other decodes can release memory meanwhile. The wait so far is
    // credited only for the length of the check and then taken back, because waited() counts from
    // the start and the whole wait is added once after the loop.
    lk.unlock();
    in.Waited(waited());
    in.Check();
    in.Waited(-waited());
    lk.lock();
    // The timeout bounds how long a cancellation goes unnoticed when no other decode releases
    // anything.
    b.cv.wait_for(lk, std::chrono::milliseconds(20));
  }
  in.Waited(waited());
  // Nothing is added to used before this point, so an exception from Check leaves the budget as it
  // was.
  b.used += bytes;
  bytes_ = bytes;
}

Reservation::~Reservation() {
  if (!bytes_) return;
  Budget& b = TheBudget();
  {
    std::lock_guard lk(b.m);
    b.used -= bytes_;
  }
  // All waiters are woken because their needs differ: a release too small for one may be enough
  // for another.
  b.cv.notify_all();
}

// Only a reference to the Input is kept, so it must outlive the device.
GuardedBuffer::GuardedBuffer(const Input& in, QByteArray data) : in_(in), data_(std::move(data)) {
  open(QIODevice::ReadOnly);
}

// The position just past the last byte is allowed and reads there give 0; anything beyond it is
// refused.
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

// Installed for the whole process, so messages from threads without a capture are passed on to the
// earlier handler, as are fatal ones from any thread.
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
  // Installed once only: a second installation would return CaptureHandler itself as the previous
  // handler, and passing a message on would then recurse without end.
  std::call_once(once, [] { gPrevious = qInstallMessageHandler(CaptureHandler); });
  tWarnings = &list;
}
// Puts back the list that was active before, so captures must end in the reverse order of their
// start and on the same thread.
WarningCapture::~WarningCapture() { tWarnings = outer_; }

QSize ScaledSize(int w, int h, const DecodeOptions& o) {
  const int bw = o.boundWidth, bh = o.boundHeight;
  if (bw <= 0 || bh <= 0 || w <= 0 || h <= 0) return {w, h};
  // The player's own rule for a picture fitted into its view, so that the decoded size is
  // the one it would have shown.
  const bool wide = double(bh) / h > double(bw) / w;
  // Fitting makes the tighter side decide: 4000 x 2000 in 800 x 800 is wide and becomes 800 x 400.
  // The floor of 1 keeps a very thin picture from vanishing.
  if (!o.cover) {
    if (w <= bw && h <= bh) return {w, h};
    return wide ? QSize(bw, std::max(1, gdi::MulDiv(h, bw, w)))
                : QSize(std::max(1, gdi::MulDiv(w, bh, h)), bh);
  }
  // Covering lets the other side decide, so the same picture becomes 1600 x 800. If either side is
  // already within the bound, covering it would not shrink the picture.
  if (w <= bw || h <= bh) return {w, h};
  return wide ? QSize(std::max(1, gdi::MulDiv(w, bh, h)), bh)
              : QSize(bw, std::max(1, gdi::MulDiv(h, bw, w)));
}

QImage Oriented(const QImage& img, int o) {
  switch (o) {
    case 2: return img.mirrored(true, false);
    case 3: return img.mirrored(true, true);
    case 4: return img.mirrored(false, true);
    // A clockwise quarter turn takes (x, y) to (h - 1 - y, x), and the mirroring then gives (y,
    // x), a flip across the main diagonal. Mirroring before the turn would give orientation 7.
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
    // Qt keeps 0xFF in the fourth byte of RGB32, so the mask clears it for opaque graphics.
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
        // Qt reports a failed allocation as a null image. Throwing here sends it to the same
        // handler as a failure of the bitmap itself.
        if (band.isNull()) throw std::bad_alloc();
        // The band has its own rows counted from 0, while an image used in place is read from row
        // y0.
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

namespace picture {

// Gives 0 when no limit is in force. TheBudget has released the lock by the time it returns, so it
// is taken again to read total.
int64_t DecodeMemoryBudget() {
  detail::Budget& b = detail::TheBudget();
  std::lock_guard lk(b.m);
  return b.total;
}

}  // namespace picture
