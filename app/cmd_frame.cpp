#include <QFile>
#include <QImage>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/commands.h"
#include "app/tempoutput.h"
#include "effects/registry.h"
#include "platform/gdi/random.h"
#include "platform/picture/picture.h"
#include "player/offline.h"

namespace {

uint32_t ParseNumber(const std::string& opt, const std::string& v, uint64_t max, int base = 10) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(v.c_str(), &end, base);
  if (v.empty() || v[0] == '-' || *end || errno || n > max)
    throw UsageError(opt + " takes a number from 0 to " + std::to_string(max) + ", not '" + v + "'");
  return uint32_t(n);
}

}  // namespace

// Qt's PNG writer reports a failed write on stderr itself; the command says it in one line
// of its own, so such messages are dropped while this thread writes.
namespace {
thread_local bool tQuietWrite = false;
QtMessageHandler gPreviousHandler = nullptr;

void QuietWriteHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (tQuietWrite && type != QtFatalMsg) return;
  if (gPreviousHandler) gPreviousHandler(type, ctx, msg);
}
}  // namespace

bool WritePng(const gdi::Bitmap& b, const std::string& path) {
  static std::once_flag once;
  std::call_once(once, [] { gPreviousHandler = qInstallMessageHandler(QuietWriteHandler); });
  QImage img(b.Width(), b.Height(), QImage::Format_RGB32);
  for (int32_t y = 0; y < b.Height(); ++y) {
    const uint32_t* src = b.Scanline(y);
    auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int32_t x = 0; x < b.Width(); ++x) dst[x] = src[x] | 0xFF000000u;
  }
  // Written through a file of our own, so that an error of the last buffered bytes (a full
  // disk) is seen.
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  tQuietWrite = true;
  const bool ok = img.save(&f, "PNG") && f.flush();
  tQuietWrite = false;
  f.close();
  return ok && f.error() == QFileDevice::NoError;
}

void WritePngFile(const gdi::Bitmap& b, const std::string& path, const std::vector<std::string>& inputs) {
  app::TempOutput tmp(path, inputs, app::TempOutput::Devices::WriteThrough);
  if (!WritePng(b, tmp.OpenPath())) throw std::runtime_error("cannot write " + path);
  tmp.Commit();
}

void RemovePartialOutput(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

TransitionArgs ParseTransitionArgs(const Args& args, bool frame) {
  TransitionArgs a;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& o = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(o + " needs a value");
      return args[++i];
    };
    if (o == "--style") {
      a.style = int(ParseNumber(o, value(), 100000));
      if (a.style > effects::kMaxStyle)
        throw UsageError("--style " + std::to_string(a.style) + " is above " +
                         std::to_string(effects::kMaxStyle));
    } else if (o == "--from") {
      a.from = value();
    } else if (o == "--to") {
      a.to = value();
    } else if (o == "-o") {
      a.out = value();
    } else if (o == "--color") {
      const std::string& v = value();
      if (v.size() != 6) throw UsageError("--color takes RRGGBB, not '" + v + "'");
      a.color = ParseNumber(o, v, 0xFFFFFF, 16);
    } else if (frame && o == "--progress") {
      a.progress = int(ParseNumber(o, value(), 100000));
      if (a.progress > 100)
        throw UsageError("--progress " + std::to_string(a.progress) + " is above 100");
    } else if (frame && o == "--handle") {
      a.handle = ParseNumber(o, value(), 0xFFFFFFFFu);
    } else if (frame && o == "--randseed") {
      a.randSeed = ParseNumber(o, value(), 0xFFFFFFFFu);
    } else if (!frame && o == "--step") {
      a.step = int(ParseNumber(o, value(), 100000));
      if (a.step < 1 || a.step > 100) throw UsageError("--step takes 1 to 100");
    } else {
      throw UsageError("unknown option '" + o + "'");
    }
  }
  if (a.style < 0) throw UsageError("--style is required");
  if (a.from.empty() || a.to.empty()) throw UsageError("--from and --to are required");
  if (a.out.empty()) throw UsageError("-o is required");
  if (frame && a.progress < 0) throw UsageError("--progress is required");
  return a;
}

player::OfflineTransition LoadTransition(const TransitionArgs& a) {
  player::OfflineTransition t;
  t.base = LoadGraphic(a.from);
  t.image = LoadGraphic(a.to);
  if (t.base->Width() != t.image->Width() || t.base->Height() != t.image->Height())
    throw std::runtime_error("the pictures differ in size: " + a.from + " is " +
                             std::to_string(t.base->Width()) + "x" +
                             std::to_string(t.base->Height()) + ", " + a.to + " is " +
                             std::to_string(t.image->Width()) + "x" +
                             std::to_string(t.image->Height()));
  t.style = a.style;
  t.color = a.color;
  if (a.handle) t.handle = *a.handle;
  return t;
}

// qifeng frame: one frame of a transition as PNG.
int CmdFrame(const Args& args) {
  TransitionArgs a;
  try {
    a = ParseTransitionArgs(args, true);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "qifeng frame: %s\n", e.what());
    return 2;
  }
  const player::OfflineTransition t = LoadTransition(a);
  if (a.randSeed) gdi::SetRandSeed(*a.randSeed);
  const gdi::Bitmap frame = player::RenderFrame(t, a.progress);
  WritePngFile(frame, a.out, {a.from, a.to});
  return 0;
}
