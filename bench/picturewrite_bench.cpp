// Frames written as PNG at 2560 x 1600 (the size of a large transition), against Qt's PNG
// writer at its default level in the same run: our libpng setting (zlib level 1, run-length,
// the Up filter) on a photograph-like frame (gradients, edges and grain) and on pure noise,
// with the file size each gives. The ratio column is time against Qt's on the same frame.
#include <QImage>
#include <QImageWriter>

#include <unistd.h>
#include <cstdio>
#include <filesystem>

#include "app/picturefile.h"
#include "bench/ratio.h"

using namespace app;

namespace {
constexpr int W = 2560, H = 1600;

// Smooth light, hard edges and a little grain, as a photograph has.
gdi::Bitmap Photo() {
  gdi::Bitmap b(W, H);
  uint32_t s = 7;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      s = s * 1664525u + 1013904223u;
      const int grain = int(s >> 29) - 4;
      const int r = std::clamp(x * 255 / W + grain, 0, 255),
                g = std::clamp(y * 255 / H + grain, 0, 255);
      const int bl = ((x / 160 + y / 100) & 1 ? 200 : 40) + grain;
      b.Scanline(y)[x] = uint32_t(r << 16 | g << 8 | std::clamp(bl, 0, 255));
    }
  return b;
}

const std::string& Out() {
  static const std::string path = std::filesystem::temp_directory_path() /
                                  ("qifeng-bench-" + std::to_string(getpid()) + ".png");
  return path;
}

void Report(benchmark::State& st) {
  st.counters["bytes"] = double(std::filesystem::file_size(Out()));
  std::filesystem::remove(Out());
}

void Ours(benchmark::State& st, const gdi::Bitmap& b) {
  for (auto _ : st) app::WritePng(b, Out());
  Report(st);
}

void Qt(benchmark::State& st, const gdi::Bitmap& b) {
  QImage img(b.Width(), b.Height(), QImage::Format_RGB32);
  for (int y = 0; y < b.Height(); ++y)
    std::memcpy(img.scanLine(y), b.Scanline(y), size_t(b.Width()) * 4);
  for (auto _ : st) {
    QImageWriter w(QString::fromStdString(Out()), "PNG");
    w.write(img);
  }
  Report(st);
}

const gdi::Bitmap& PhotoFrame() {
  static const gdi::Bitmap b = Photo();
  return b;
}
const gdi::Bitmap& NoiseFrame() {
  static const gdi::Bitmap b = qfbench::Noise(W, H, 3);
  return b;
}

void BM_QtPhoto(benchmark::State& st) { Qt(st, PhotoFrame()); }
void BM_OursPhoto(benchmark::State& st) { Ours(st, PhotoFrame()); }
void BM_QtNoise(benchmark::State& st) { Qt(st, NoiseFrame()); }
void BM_OursNoise(benchmark::State& st) { Ours(st, NoiseFrame()); }
BENCHMARK(BM_QtPhoto)->Name("qt png, photo")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursPhoto)->Name("ours png, photo")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtNoise)->Name("qt png, noise")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursNoise)->Name("ours png, noise")->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return qfbench::RunWithRatios(argc, argv, "qt png, photo"); }
