// The Microsoft Video 1 encoder at 1920 x 1080 on one thread, against a memcpy of one frame:
// a held frame handed over again (found identical and written as the all-skip packet), one
// handed over as a repeat (no comparison at all), and a frame of a wipe (an eighth of the
// picture changes, the rest is compared block by block and skipped), and a frame of a fade
// (every block changes a little).
#include <cstring>
#include <vector>

#include "bench/ratio.h"
#include "platform/vfw/avirecording.h"
#include "platform/vfw/msvc_encoder.h"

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
BENCHMARK(BM_memcpy)->Name("memcpy");

// A smooth picture (what photos mostly are at 4 x 4), as a 32-bit top-down frame.
std::vector<uint8_t> Smooth(uint32_t seed) {
  std::vector<uint8_t> px(size_t(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &px[(size_t(y) * W + x) * 4];
      p[0] = uint8_t(x * 255 / W + seed), p[1] = uint8_t(y * 255 / H), p[2] = uint8_t((x + y) / 12);
    }
  return px;
}

struct Coder {
  msvc::Encoder enc;
  std::vector<uint8_t> packet;
  explicit Coder(const std::vector<uint8_t>& first) : enc(Settings()) {
    std::vector<uint8_t> dib = vfw::MakeDib(W, -H, 32);
    enc.SetInput(dib.data(), dib.size() - first.size());
    enc.Encode(first.data(), packet);
  }
  static msvc::Settings Settings() {
    msvc::Settings s;
    s.threads = 1;
    s.keyFrameEvery = 0;  // only the first frame is a key frame, so every case is a delta
    return s;
  }
};

void BM_HeldFrame(benchmark::State& st) {
  const std::vector<uint8_t> a = Smooth(0);
  Coder c(a);
  for (auto _ : st) c.enc.Encode(a.data(), c.packet);
  if (c.packet.size() != 2 * ((W / 4 * H / 4 + 1022) / 1023))
    st.SkipWithError("not the all-skip packet");
}
BENCHMARK(BM_HeldFrame)->Name("held frame, compared");

void BM_RepeatedFrame(benchmark::State& st) {
  const std::vector<uint8_t> a = Smooth(0);
  Coder c(a);
  for (auto _ : st) c.enc.EncodeRepeat(c.packet);
  if (c.packet.size() != 2 * ((W / 4 * H / 4 + 1022) / 1023))
    st.SkipWithError("not the all-skip packet");
}
BENCHMARK(BM_RepeatedFrame)->Name("held frame, as a repeat");

void BM_WipeFrame(benchmark::State& st) {
  const std::vector<uint8_t> a = Smooth(0), b = Smooth(128);
  // Two frames of a wipe a sixteenth of the picture apart, handed over in turn.
  std::vector<uint8_t> f[2] = {a, a};
  for (int y = 0; y < H; ++y) {
    const size_t row = size_t(y) * W * 4;
    std::memcpy(&f[0][row], &b[row], size_t(W / 2) * 4);
    std::memcpy(&f[1][row], &b[row], size_t(W / 2 + W / 16) * 4);
  }
  Coder c(a);
  int i = 0;
  for (auto _ : st) c.enc.Encode(f[i ^= 1].data(), c.packet);
}
BENCHMARK(BM_WipeFrame)->Name("wipe frame");

void BM_FadeFrame(benchmark::State& st) {
  // Every pixel a little lighter or darker than in the frame before, as in a fade.
  std::vector<uint8_t> f[2] = {Smooth(0), Smooth(0)};
  for (uint8_t& v : f[1]) v = uint8_t(v + 3);
  Coder c(f[0]);
  int i = 0;
  for (auto _ : st) c.enc.Encode(f[i ^= 1].data(), c.packet);
}
BENCHMARK(BM_FadeFrame)->Name("fade frame");

}  // namespace

int main(int argc, char** argv) { return qfbench::RunWithRatios(argc, argv, "memcpy"); }
