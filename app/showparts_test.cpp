#include "app/showparts.h"

#include <gtest/gtest.h>

namespace app {

namespace {

ShowTimeline Timeline(std::vector<uint32_t> holds, int fps, uint32_t transitionMs = 600) {
  ShowTimeline t;
  t.fps = fps;
  t.transitionMs = transitionMs;
  t.holds = std::move(holds);
  return t;
}

}  // namespace

// Cuts lie strictly inside holds, on the key frame grid when asked, a few seconds apart, and
// the last part is not a sliver.
TEST(ShowParts, CutsInHoldsOnTheGridAndFarEnoughApart) {
  // 10 transitions of 600 ms, each held 1000 ms: transition k runs [1600k, 1600k + 600).
  const ShowTimeline t = Timeline(std::vector<uint32_t>(10, 1000), 10);
  const std::vector<PartCut> cuts = PlanParts(t, 10, 5, 3000);
  ASSERT_GE(cuts.size(), 3u);
  EXPECT_EQ(cuts[0].frame, 0);
  for (size_t i = 1; i < cuts.size(); ++i) {
    const int k = cuts[i].transition;
    const int64_t ms = t.FrameMs(cuts[i].frame);
    EXPECT_GT(ms, t.StartMs(size_t(k - 1)) + t.transitionMs) << i;
    EXPECT_LT(ms, t.StartMs(size_t(k))) << i;
    EXPECT_EQ(cuts[i].frame % 5, 0) << i;
    EXPECT_GE(ms - t.FrameMs(cuts[i - 1].frame), 3000) << i;
  }
  EXPECT_GE(t.EndMs() - t.FrameMs(cuts.back().frame), 1500);
  // The first frame after a transition that ends on the grid is the one after it.
  const ShowTimeline g = Timeline(std::vector<uint32_t>(4, 2400), 10);  // ends at 600, 3600…
  const std::vector<PartCut> any = PlanParts(g, 4, 1, 500);
  ASSERT_GE(any.size(), 2u);
  EXPECT_EQ(any[1].transition, 1);
  EXPECT_EQ(any[1].frame, 7);  // 700 ms: after the end at 600, before the start at 3000
}

// A hold without a frame on the grid inside it, or a show too short, is never cut.
TEST(ShowParts, NoCutWhereNoFrameFits) {
  // Holds of 1 ms: no frame lies strictly between a transition's end and the next start.
  const ShowTimeline t = Timeline(std::vector<uint32_t>(50, 1), 30, 300);
  EXPECT_EQ(PlanParts(t, 50, 1, 3000).size(), 1u);
  const ShowTimeline shortShow = Timeline({1000, 1000}, 10);
  EXPECT_EQ(PlanParts(shortShow, 2, 5, 3000).size(), 1u);
}

}  // namespace app
