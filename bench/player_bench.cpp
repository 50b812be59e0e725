// The player at 1920 x 1080: what building a frame costs beyond the effect (style 0, no
// handler: the copy of the base frame and the events), against a memcpy of one frame; the
// progress setter's whole step (frame plus copy to the surface); and, under the real clock,
// the delay from a timer tick to the frame being on the surface.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "bench/ratio.h"
#include "platform/clock/realclock.h"
#include "platform/clock/virtualclock.h"
#include "player/headless.h"
#include "player/slideplayer.h"

namespace {
constexpr int W = 1920, H = 1080;
using steady = std::chrono::steady_clock;

struct BenchPlayer : player::TCustomSlidePlayer {
  using TCustomSlidePlayer::BuildFrame;
  using TCustomSlidePlayer::TCustomSlidePlayer;
};

gdi::Bitmap Noise(uint32_t seed) { return qfbench::Noise(W, H, seed); }

std::shared_ptr<const TGraphic> Picture(uint32_t seed) { return GraphicFromBitmap(Noise(seed)); }

void BM_memcpy(benchmark::State& st) {
  gdi::Bitmap a = Noise(1), b(W, H);
  for (auto _ : st) {
    std::memcpy(b.Bits(), a.Bits(), a.ByteSize());
    benchmark::DoNotOptimize(b.Bits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_memcpy)->Name("memcpy");

// A manual transition from one picture to another, ready at progress 50.
struct Manual {
  qclock::VirtualClock clock;
  player::HeadlessWindow win{clock, W, H};
  BenchPlayer p{win, clock};
  explicit Manual(int style) {
    p.SetManual(true);
    p.SetStyle(style);
    p.Picture().SetGraphic(Picture(1));
    p.Execute();
    p.SetProgress(100);
    p.Stop();
    p.Picture().SetGraphic(Picture(2));
    p.Execute();
    p.SetProgress(50);
  }
  ~Manual() { p.Stop(); }
};

void BM_BuildFrameStyle0(benchmark::State& st) {
  Manual m(0);
  for (auto _ : st) {
    m.p.BuildFrame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildFrameStyle0)->Name("BuildFrame style 0");

void BM_ProgressStepStyle0(benchmark::State& st) {
  Manual m(0);
  int v = 50;
  for (auto _ : st) {
    m.p.SetProgress(v = (v == 50 ? 51 : 50));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProgressStepStyle0)->Name("progress step style 0 (frame + surface)");

// The real clock, noting when each tick starts.
class TimingClock : public qclock::RealClock {
 public:
  std::atomic<int64_t> tickStart{0};
  qclock::TimerId SetTimer(uint32_t period, uint32_t res, qclock::Task cb) override {
    return RealClock::SetTimer(period, res, [this, cb = std::move(cb)] {
      tickStart = steady::now().time_since_epoch().count();
      cb();
    });
  }
};

// The frame is on the surface when the core validates its rectangle.
class TimingWindow : public player::HeadlessWindow {
 public:
  TimingWindow(TimingClock& c) : HeadlessWindow(c, W, H), clock_(c) {}
  void Validate(const gdi::Rect& r) override {
    const int64_t ns = steady::now().time_since_epoch().count() - clock_.tickStart;
    {
      std::lock_guard lk(m);
      delays.push_back(ns);
    }
    HeadlessWindow::Validate(r);
  }
  std::mutex m;
  std::vector<int64_t> delays;

 private:
  TimingClock& clock_;
};

void BM_TickToSurface(benchmark::State& st) {
  const int style = int(st.range(0));
  std::vector<int64_t> all;
  for (auto _ : st) {
    TimingClock clock;
    TimingWindow win(clock);
    player::TCustomSlidePlayer p(win, clock);
    p.SetStyle(style);
    p.SetDelay(10);
    p.SetStep(2);
    p.Picture().SetGraphic(Picture(3));
    p.Execute();
    clock.RunUntil([&] { return !p.Busy(); }, 60000);
    std::lock_guard lk(win.m);
    all.insert(all.end(), win.delays.begin(), win.delays.end());
  }
  std::sort(all.begin(), all.end());
  if (all.empty()) return;
  double sum = 0;
  for (int64_t d : all) sum += double(d);
  st.counters["mean_ms"] = sum / double(all.size()) / 1e6;
  st.counters["median_ms"] = double(all[all.size() / 2]) / 1e6;
  st.counters["max_ms"] = double(all.back()) / 1e6;
}
BENCHMARK(BM_TickToSurface)
    ->Name("tick to surface")
    ->Arg(0)
    ->Arg(5)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qfbench::RunWithRatios(argc, argv, "memcpy"); }
