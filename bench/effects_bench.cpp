// The frame time of every registered effect at 1920 x 1080, progress 50, against a memcpy of
// one frame among the same three frames (base, Image, Display). Display is reset to the base
// frame outside the timed part, as the player does before each call.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "effects/registry.h"

namespace {
constexpr int W = 1920, H = 1080, kProgress = 50;

gdi::Bitmap Noise(uint32_t seed) { return qfbench::Noise(W, H, seed); }

struct Frames {
  gdi::Bitmap base = Noise(1), image = Noise(2), display{W, H};
};
Frames& Shared() {
  static Frames f;
  return f;
}

// The baseline: the cheapest effect there is, a cut (Image copied whole onto Display), run
// like every effect below on the same three frames (Display reset from the base outside the
// timed part), so that a ratio compares like with like in cache and memory.
void BM_memcpy(benchmark::State& st) {
  Frames& f = Shared();
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(f.display.Bits(), f.base.Bits(), f.base.ByteSize());
    st.ResumeTiming();
    std::memcpy(f.display.Bits(), f.image.Bits(), f.image.ByteSize());
    benchmark::DoNotOptimize(f.display.Bits());
    benchmark::ClobberMemory();
  }
}

void BM_Effect(benchmark::State& st, int style) {
  Frames& f = Shared();
  const effects::TEffectProc proc = effects::Effects[style - 1].Proc;
  const effects::ProgressShare xy = effects::ComputeShare(W, H, kProgress);
  gdi::SetStretchBltMode(f.display, gdi::COLORONCOLOR);
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(f.display.Bits(), f.base.Bits(), f.base.ByteSize());
    st.ResumeTiming();
    proc(f.display, f.image, W, H, xy.X, xy.Y, kProgress);
    benchmark::ClobberMemory();
  }
}
}  // namespace

int main(int argc, char** argv) {
  // A short minimum time keeps the whole table under two minutes; a flag given wins.
  std::vector<char*> args(argv, argv + argc);
  std::string minTime = "--benchmark_min_time=0.05";
  bool given = false;
  for (int i = 1; i < argc; ++i) given |= std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
  if (!given) args.insert(args.begin() + 1, minTime.data());
  int n = int(args.size());

  benchmark::RegisterBenchmark("memcpy", BM_memcpy)->Unit(benchmark::kMillisecond);
  for (int style = 1; style <= effects::kEffectCount; ++style) {
    char name[96];
    std::snprintf(name, sizeof name, "%3d %s", style, effects::Effects[style - 1].Name);
    benchmark::RegisterBenchmark(name, BM_Effect, style)->Unit(benchmark::kMillisecond);
  }
  return qfbench::RunWithRatios(n, args.data(), "memcpy");
}
