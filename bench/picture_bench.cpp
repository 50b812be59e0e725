// Loading a 4000 x 3000 JPEG: our loader against Qt's own reader plus the plainest conversion
// of its image into our bitmap, measured in the same run. Prints the ratio.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <cstdio>
#include <map>

#include "bench/ratio.h"
#include "platform/picture/picture.h"

namespace {

// Encodes the picture in memory on the first call and returns the same bytes afterwards, so every
// benchmark decodes identical data and no disk is involved. The fixed seed gives the same pixels
// in each run.
const QByteArray& Photo() {
  static const QByteArray bytes = [] {
    QImage img(4000, 3000, QImage::Format_RGB32);
    uint32_t s = 1;
    for (int y = 0; y < img.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        s = s * 1664525u + 1013904223u;
        // The top four bits give grain from 0 to 15. Red reaches 3999 / 16 = 249 before grain, so
        // a sum such as 264 wraps to 8 under the mask.
        const int n = int(s >> 28);
        row[x] = qRgb((x / 16 + n) & 0xFF, (y / 12 + n) & 0xFF, ((x + y) / 28) & 0xFF);
      }
    }
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "jpeg");
    w.setQuality(90);
    w.write(img);
    return out;
  }();
  return bytes;
}

void QtReadAndConvert(benchmark::State& st) {
  for (auto _ : st) {
    // Shares the bytes rather than copying them; QBuffer needs a pointer to a non-const array.
    QByteArray data = Photo();
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, "jpeg");
    // Zero turns off Qt's limit on image memory; this picture takes 48 MB at four bytes a pixel.
    r.setAllocationLimit(0);
    const QImage img = r.read().convertToFormat(QImage::Format_RGB32);
    gdi::Bitmap b(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
      const auto* s = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
      uint32_t* d = b.Scanline(y);
      // Format_RGB32 keeps 0xFF in the top byte, and the mask clears it: 0xFF102030 becomes
      // 0x00102030.
      for (int x = 0; x < img.width(); ++x) d[x] = s[x] & 0xFFFFFF;
    }
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(QtReadAndConvert)->Name("qt reader + conversion")->Unit(benchmark::kMillisecond);

// Decoding without the copy into a bitmap, so that the cost of the conversion can be read off
// against the case above.
void QtReadOnly(benchmark::State& st) {
  for (auto _ : st) {
    QByteArray data = Photo();
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, "jpeg");
    r.setAllocationLimit(0);
    QImage img = r.read();
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(QtReadOnly)->Name("qt reader alone")->Unit(benchmark::kMillisecond);

void Loader(benchmark::State& st) {
  for (auto _ : st) {
    auto g = DecodeGraphic("photo.jpg", Photo().constData(), size_t(Photo().size()));
    benchmark::DoNotOptimize(g.get());
  }
}
BENCHMARK(Loader)->Name("LoadGraphic (ours)")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Times are kept in each benchmark's registered unit. The table prints them as ms without
  // scaling, so each registration here must keep kMillisecond.
  qfbench::TimesReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // If a filter leaves this benchmark out, the lookup inserts a zero entry; the table then shows
  // it as 0.0 ms, and every ratio as 0.00.
  const double base = rep.times["qt reader + conversion"];
  std::printf("\n4000 x 3000 JPEG, %lld bytes\n", (long long)Photo().size());
  for (const auto& [name, t] : rep.times)
    std::printf("%-28s %9.1f ms  %5.2f x (qt reader + conversion)\n", name.c_str(), t,
                base > 0 ? t / base : 0.0);
  benchmark::Shutdown();
  return 0;
}
