// Properties every registered effect keeps, at random sizes and progresses in any order:
// it stays inside the bitmaps (the sanitizer build checks), leaves Display's clip, viewport and
// saved states as it found them, never writes Image, and - unless it draws from the process
// generator - leaves that generator alone and gives the same frame for the same progress
// whatever came before. With the stretch scratch given, no effect takes a bitmap handle, so
// a frame left unbuilt changes no later handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "effects/registry.h"
#include "effects/rundeps.h"
#include "platform/gdi/random.h"
#include "tests/support/testsupport.h"

namespace effects {

namespace {

struct Size {
  int32_t w, h;
};

// The degenerate and odd sizes every style is run at, then random ones from a fixed seed.
std::vector<Size> TestSizes() {
  std::vector<Size> sizes = {{0, 0},  {0, 7}, {7, 0}, {1, 1}, {1, 2}, {2, 1},    {1, 57},
                             {57, 1}, {2, 3}, {3, 3}, {4, 5}, {5, 4}, {101, 37}, {37, 101}};
  std::mt19937 rng(20240611u);
  std::uniform_int_distribution<int32_t> side(1, 300);
  for (int i = 0; i < 3; ++i) {
    Size s{side(rng), side(rng)};
    // Keep the run short: at most about 25 000 pixels per frame.
    while (int64_t(s.w) * s.h > 25000) s.w = std::max(1, s.w / 2);
    sizes.push_back(s);
  }
  sizes.push_back({299, 80});
  sizes.push_back({91, 301});
  return sizes;
}

size_t FrameHash(const gdi::Bitmap& b) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(b.Bits()), b.ByteSize()));
}

std::string Where(int style, Size s, int progress) {
  return "style " + std::to_string(style) + " \"" + std::string(StyleNameOf(style)) + "\" at " +
         std::to_string(s.w) + " x " + std::to_string(s.h) + ", progress " +
         std::to_string(progress);
}

class EffectProperty : public ::testing::TestWithParam<int> {};

TEST_P(EffectProperty, KeepsTheContract) {
  const int style = GetParam();
  const TEffectProc proc = Effects[style - 1].Proc;
  const bool deterministic = !DrawsFromProcessGenerator(style);

  gdi::Bitmap scratch{gdi::Bitmap::Uncounted{}};
  const gdi::ScratchScope scope(scratch);
  std::mt19937 rng(uint32_t(style) * 7919u);
  for (const Size s : TestSizes()) {
    const gdi::Bitmap base = testsupport::Pattern(s.w, s.h, 11);
    const gdi::Bitmap image = testsupport::Pattern(s.w, s.h, 23);
    const gdi::Bitmap imageCopy = image.Clone();
    gdi::Bitmap display(s.w, s.h);

    std::vector<int> order(99);
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<int> reversed(99);
    std::iota(reversed.rbegin(), reversed.rend(), 1);

    std::vector<size_t> first(100, 0);
    for (const auto* pass : {&order, &reversed}) {
      const bool firstPass = pass == &order;
      for (const int p : *pass) {
        display.Assign(base);
        gdi::SetStretchBltMode(display, gdi::COLORONCOLOR);
        const ProgressShare xy = ComputeShare(s.w, s.h, p);
        gdi::SetRandSeed(0x5eed0000u + uint32_t(p));
        const uint32_t seedBefore = gdi::RandSeed();
        const uint32_t handlesBefore = gdi::HandlesIssued();

        proc(display, image, s.w, s.h, xy.X, xy.Y, uint8_t(p));

        const std::string at = Where(style, s, p);
        ASSERT_EQ(display.Width(), s.w) << at;
        ASSERT_EQ(display.Height(), s.h) << at;
        ASSERT_FALSE(gdi::HasClip(display)) << "clip region left selected: " << at;
        ASSERT_EQ(gdi::GetViewportOrg(display), gdi::Point{}) << "viewport moved: " << at;
        ASSERT_TRUE(display.SavedStates().empty()) << "saved state left: " << at;
        ASSERT_EQ(gdi::HandlesIssued(), handlesBefore) << "a bitmap handle taken: " << at;
        ASSERT_TRUE(image.ByteSize() == 0 ||
                    std::memcmp(image.Bits(), imageCopy.Bits(), image.ByteSize()) == 0)
            << "Image written: " << at;
        if (!deterministic) continue;
        ASSERT_EQ(gdi::RandSeed(), seedBefore) << "process generator touched: " << at;
        const size_t h = FrameHash(display);
        if (firstPass) first[size_t(p)] = h;
        else ASSERT_EQ(h, first[size_t(p)]) << "frame differs the second time: " << at;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllStyles, EffectProperty, ::testing::Range(1, kEffectCount + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Style" + std::to_string(info.param);
                         });

}  // namespace

}  // namespace effects
