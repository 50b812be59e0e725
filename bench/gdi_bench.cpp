// Drawing primitives at 1920 x 1080 against a memcpy of one frame.
#include <cstring>

#include "bench/ratio.h"
#include "effects/complexregion.h"
#include "platform/gdi/bitmap.h"

namespace {
constexpr int W = 1920, H = 1080;

gdi::Bitmap Noise(uint32_t seed) { return qfbench::Noise(W, H, seed); }

// The baseline, and the plainest way to move one frame. The 1080p copies below move up to the same
// number of bytes through the drawing calls, so their ratios show what those calls add.
void BM_memcpy(benchmark::State& st) {
  gdi::Bitmap a = Noise(1), b(W, H);
  for (auto _ : st) {
    std::memcpy(b.Bits(), a.Bits(), a.ByteSize());
    // Marks the destination as used; together with the memory clobber it keeps the compiler from
    // dropping a copy whose result nobody reads.
    benchmark::DoNotOptimize(b.Bits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_memcpy)->Name("memcpy");

void BM_BitBlt(benchmark::State& st) {
  gdi::Bitmap a = Noise(1), b(W, H);
  for (auto _ : st) {
    gdi::BitBlt(b, 0, 0, W, H, a, 0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BitBlt)->Name("BitBlt full frame");

void BM_Stretch2x(benchmark::State& st) {
  gdi::Bitmap a = Noise(1), b(W, H);
  for (auto _ : st) {
    // The source is the middle 960 x 540 of the picture, starting at (480, 270), so both axes
    // double to fill the frame.
    gdi::StretchBlt(b, 0, 0, W, H, a, W / 4, H / 4, W / 2, H / 2);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Stretch2x)->Name("StretchBlt 2x enlarging");

void BM_ClipRects(benchmark::State& st) {
  gdi::Bitmap a = Noise(1), b(W, H);
  for (auto _ : st) {
    // 500 horizontal strips of varying length, built and clipped every frame like an effect.
    effects::TComplexRegion cr;
    for (int i = 0; i < 500; ++i) {
      const int y = i * H / 500;
      // Strip 1 runs from x 37 to 1867 at y 2. The left edge stays below 400 and the right edge
      // above 1520, so no strip is empty. Tops advance by 2 or 3 rows while the height is 3, so
      // neighbours touch or overlap; the last strip, at 1077, ends at 1080.
      cr.AddRect((i * 37) % 400, y, W - (i * 53) % 400, y + 3);
    }
    gdi::Region r = cr.CreateRegion();
    gdi::SelectClipRgn(b, r);
    gdi::BitBlt(b, 0, 0, W, H, a, 0, 0);
    gdi::SelectClipRgn(b, nullptr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClipRects)->Name("clip-and-copy 500 rectangles");

// The same strips as in the clip-and-copy case but without selecting or copying, so the gap
// between the two results is the cost of clipping and drawing.
void BM_Rects500Build(benchmark::State& st) {
  for (auto _ : st) {
    effects::TComplexRegion cr;
    for (int i = 0; i < 500; ++i) {
      const int y = i * H / 500;
      cr.AddRect((i * 37) % 400, y, W - (i * 53) % 400, y + 3);
    }
    gdi::Region r = cr.CreateRegion();
    benchmark::DoNotOptimize(r.RectCount());
  }
}
BENCHMARK(BM_Rects500Build)->Name("region of 500 strips (build only)");

void BM_ClipPolygon(benchmark::State& st) {
  gdi::Bitmap a = Noise(1), b(W, H);
  for (auto _ : st) {
    // The first vertex, at the centre, lies between two on the left edge, which makes the shape
    // concave, with a notch reaching from the left side to the middle.
    const gdi::Point pts[] = {{W / 2, H / 2}, {0, 0}, {W, 300}, {W - 300, H}, {0, H - 100}};
    gdi::Region r = gdi::CreatePolygonRgn(pts);
    gdi::SelectClipRgn(b, r);
    gdi::BitBlt(b, 0, 0, W, H, a, 0, 0);
    gdi::SelectClipRgn(b, nullptr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClipPolygon)->Name("clip-and-copy polygon");

void BM_Region1000Overlapping(benchmark::State& st) {
  for (auto _ : st) {
    effects::TComplexRegion cr;
    // Only 50 different rectangles occur, each added 20 times: i = 0 and i = 50 both give (0, 0,
    // 800, 600). Each differs from the next by one pixel diagonally, so nearly all the area is
    // shared.
    for (int i = 0; i < 1000; ++i) cr.AddRect(i % 50, i % 50, i % 50 + 800, i % 50 + 600);
    gdi::Region r = cr.CreateRegion();
    benchmark::DoNotOptimize(r.RectCount());
  }
}
BENCHMARK(BM_Region1000Overlapping)->Name("region of 1000 overlapping rectangles");
}  // namespace

// The name must equal the one the baseline is registered under; without a match the ratio column
// prints 0.00.
int main(int argc, char** argv) { return qfbench::RunWithRatios(argc, argv, "memcpy"); }
