// Composition at 1920 x 1080, against a memcpy of one frame: the blurred backdrop of a
// frame-sized picture (aim: well under 10 ms), and whole scenes made from a 12-megapixel
// photo (once per picture), and one frame of pan and zoom.
#include <cstring>

#include "bench/ratio.h"
#include "compose/blur.h"
#include "compose/compose.h"
#include "compose/panzoom.h"

namespace {
constexpr int W = 1920, H = 1080;

void BM_memcpy(benchmark::State& st) {
  gdi::Bitmap a = qfbench::Noise(W, H, 1), b(W, H);
  for (auto _ : st) {
    std::memcpy(b.Bits(), a.Bits(), a.ByteSize());
    benchmark::DoNotOptimize(b.Bits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_memcpy)->Name("memcpy")->Unit(benchmark::kMillisecond);

void BM_Blur(benchmark::State& st) {
  gdi::Bitmap src = qfbench::Noise(W, H, 2), out(W, H);
  for (auto _ : st) {
    compose::BlurredBackdrop(src, out);
    benchmark::DoNotOptimize(out.Bits());
  }
}
BENCHMARK(BM_Blur)->Name("blur backdrop 1920x1080")->Unit(benchmark::kMillisecond);

void BM_Scene(benchmark::State& st) {
  const TBitmapGraphic photo(qfbench::Noise(4000, 3000, 3), false);
  compose::Options o;
  o.background = compose::Background(st.range(0));
  o.resize = compose::Resize(st.range(1));
  for (auto _ : st) {
    const compose::Scene s(photo, o, W, H);
    benchmark::DoNotOptimize(s.Frame().Bits());
  }
}
BENCHMARK(BM_Scene)
    ->Name("scene from 4000x3000, contain, blur")
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scene)
    ->Name("scene from 4000x3000, cover, colour")
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// One frame of pan and zoom from a picture already composed (the per-frame cost of motion).
void BM_Motion(benchmark::State& st) {
  const TBitmapGraphic photo(qfbench::Noise(4000, 3000, 4), false);
  compose::Options o;
  o.resize = compose::Resize(st.range(1));
  o.background = compose::Background::Blur;
  auto scene = std::make_shared<const compose::Scene>(photo, o, W, H, 1.1);
  compose::MotionPath path;
  path.kind = compose::Motion(st.range(0));
  path.durationMs = 4000;
  const compose::MotionPicture moving(scene, path);
  gdi::Bitmap out(W, H);
  uint32_t ms = 0;
  for (auto _ : st) {
    moving.RenderAt(out, ms);
    ms = (ms + 37) % 4000;
    benchmark::DoNotOptimize(out.Bits());
  }
}
BENCHMARK(BM_Motion)->Name("pan frame, cover")->Args({3, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Motion)
    ->Name("zoom frame, contain over blur")
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qfbench::RunWithRatios(argc, argv, "memcpy"); }
