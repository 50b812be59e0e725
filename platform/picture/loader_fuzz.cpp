// libFuzzer target for the picture loader. The first byte picks the extension, the rest is
// the file; any outcome but a graphic or a PictureError is a finding.
#include <QGuiApplication>
#include <cstdlib>
#include <new>

#include "platform/picture/picture.h"
#include "samples/picture_fixtures.h"

namespace {

const char* const kNames[] = {"f.png", "f.jpg", "f.bmp", "f.ico", "f.wmf", "f.emf"};

// With QIFENG_FUZZ_SEEDS=<dir> the target writes its seed corpus there and exits.
void WriteSeeds(const std::string& dir) {
  using namespace fixtures;
  const QImage q = Quadrants(24, 16);
  QImage alpha(12, 10, QImage::Format_ARGB32);
  alpha.fill(qRgba(200, 30, 90, 120));
  const std::vector<MetaRect> rects = {{2, 2, 20, 12, qRgb(255, 0, 0)}, {10, 5, 30, 25, qRgb(0, 0, 255)}};
  const std::pair<int, QByteArray> seeds[] = {
      {0, Encode(q, "PNG")},
      {0, Encode(alpha, "PNG")},
      {1, Encode(q, "JPEG", 80)},
      {1, WithExifOrientation(Encode(q, "JPEG", 50), 6)},
      {2, Encode(q, "BMP")},
      {2, Encode(alpha.convertToFormat(QImage::Format_Indexed8), "BMP")},
      {3, Encode(alpha, "ICO")},
      {3, Icon({q, alpha})},
      {4, Wmf(40, 30, rects)},
      {4, Wmf(40, 30, rects, 0)},
      {5, Emf(40, 30, rects)},
  };
  int n = 0;
  for (const auto& [kind, bytes] : seeds)
    WriteFile(dir + "/seed" + std::to_string(n++), QByteArray(1, char(kind)) + bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  if (const char* dir = getenv("QIFENG_FUZZ_SEEDS")) {
    WriteSeeds(dir);
    exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string name = kNames[data[0] % 6];
  try {
    auto g = DecodeGraphic(name, data + 1, size - 1);
    if (g->Width() < 0 || g->Height() < 0 || g->Width() > kMaxPictureSide || g->Height() > kMaxPictureSide)
      abort();
    if (!g->Empty()) {
      gdi::Bitmap b(std::min(g->Width(), 64), std::min(g->Height(), 64));
      g->Draw(b, 0, 0);
    }
  } catch (const PictureError&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
