// One frame from 32-bit BGRX to BT.709 YUV 4:2:0 in limited range: our converter against
// libswscale set up as the encoders used it (bilinear, same size), on the same photo-like
// frame at 1080p and 4K. Prints how many times faster ours is.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "platform/media/yuv.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// Planes are tightly packed, so a row takes w * 4 bytes of BGRX, w of luma and w / 2 of each
// chroma plane. The halves are integer divisions, so w and h must be even, as both sizes below
// are.
struct Frame {
  int w, h;
  std::vector<uint32_t> bgrx;
  std::vector<uint8_t> y, u, v;
};

// Smooth gradients with a little grain, as a photo shrunk to the frame's size.
Frame MakeFrame(int w, int h) {
  Frame f{w,
          h,
          std::vector<uint32_t>(size_t(w) * size_t(h)),
          std::vector<uint8_t>(size_t(w) * h),
          std::vector<uint8_t>(size_t(w / 2) * (h / 2)),
          std::vector<uint8_t>(size_t(w / 2) * (h / 2))};
  // The fixed seed gives every run the same grain, so timings from different runs compare.
  uint32_t s = 7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The top three bits of the generator's state give a grain of 0 to 7; the low bits of such a
      // generator repeat too soon to serve.
      s = s * 1664525u + 1013904223u;
      const int n = int(s >> 29);
      // The masks hold each channel to its byte, so that it cannot spill into its neighbour when
      // packed.
      const uint32_t r = uint32_t((x * 255 / w + n) & 0xFF), g = uint32_t((y * 255 / h + n) & 0xFF),
                     b = uint32_t(((x + y) * 128 / (w + h) + 64 + n) & 0xFF);
      f.bgrx[size_t(y) * size_t(w) + size_t(x)] = r << 16 | g << 8 | b;
    }
  return f;
}

// The key is the width alone, so the sizes in kSizes must differ in width. References into a
// std::map survive later insertions, and both benchmarks read and overwrite the same cached frame.
Frame& FrameOf(int w, int h) {
  static std::map<int, Frame> frames;
  auto it = frames.find(w);
  if (it == frames.end()) it = frames.emplace(w, MakeFrame(w, h)).first;
  return it->second;
}

// The frame and the converter are made before the loop, which keeps their cost out of the timing.
void Ours(benchmark::State& st) {
  Frame& f = FrameOf(int(st.range(0)), int(st.range(1)));
  media::YuvConverter c;
  const media::BgrImage in{reinterpret_cast<const uint8_t*>(f.bgrx.data()), ptrdiff_t(f.w) * 4, f.w,
                           f.h, 4};
  const media::Yuv420Image out{f.y.data(), f.u.data(), f.v.data(), f.w, f.w / 2, f.w / 2};
  for (auto _ : st) {
    c.Convert(in, 0, out);
    // These two calls make the compiler treat the planes as read, so it cannot drop the
    // conversion.
    benchmark::DoNotOptimize(f.y.data());
    benchmark::ClobberMemory();
  }
}

void Swscale(benchmark::State& st) {
  Frame& f = FrameOf(int(st.range(0)), int(st.range(1)));
  SwsContext* sws = sws_getContext(f.w, f.h, AV_PIX_FMT_BGR0, f.w, f.h, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
  // The source is full range (1) and the output limited (0), with neutral brightness, contrast and
  // saturation (1 << 16 is 1.0). Without this call the matrix would not be BT.709 and the
  // comparison would be uneven.
  sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 1,
                           sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(f.bgrx.data())};
  const int srcStride[1] = {f.w * 4};
  uint8_t* dst[3] = {f.y.data(), f.u.data(), f.v.data()};
  const int dstStride[3] = {f.w, f.w / 2, f.w / 2};
  for (auto _ : st) {
    sws_scale(sws, src, srcStride, 0, f.h, dst, dstStride);
    benchmark::DoNotOptimize(f.y.data());
    benchmark::ClobberMemory();
  }
  sws_freeContext(sws);
}

const struct Size {
  const char* name;
  int w, h;
} kSizes[] = {{"1080p", 1920, 1080}, {"4K", 3840, 2160}};

}  // namespace

int main(int argc, char** argv) {
  for (const Size& s : kSizes) {
    benchmark::RegisterBenchmark((std::string("ours/") + s.name).c_str(), Ours)
        ->Args({s.w, s.h})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("libswscale/") + s.name).c_str(), Swscale)
        ->Args({s.w, s.h})
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  qfbench::TimesReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nBGRX to YUV 4:2:0, one thread\n");
  for (const Size& s : kSizes) {
    // The library appends the arguments to the registered name, so results are looked up as
    // "ours/1080p/1920/1080".
    const std::string args = "/" + std::to_string(s.w) + "/" + std::to_string(s.h);
    const double ours = rep.times["ours/" + std::string(s.name) + args],
                 sws = rep.times["libswscale/" + std::string(s.name) + args];
    // Both times must be above zero, which also keeps the division valid; 2 ms against 10 ms
    // prints 5.0 x.
    if (ours > 0 && sws > 0)
      std::printf("%-6s ours %7.2f ms  libswscale %7.2f ms  %5.1f x faster\n", s.name, ours, sws,
                  sws / ours);
  }
  benchmark::Shutdown();
  return 0;
}
