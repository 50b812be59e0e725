/*
 * Checks the clock-driven frames against the manual ones, and the refusal of unequal sizes.
 */
#include "player/offline.h"

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

using namespace player;

TEST(Offline, TransitionFramesAreTheManualFrames) {
  OfflineTransition t;
  t.base = GraphicFromBitmap(testsupport::Pattern(48, 32, 1));
  t.image = GraphicFromBitmap(testsupport::Pattern(48, 32, 2));
  t.style = 5;
  std::vector<int> progress;
  std::vector<gdi::Bitmap> frames;
  RenderTransition(t, 30, [&](int p, const gdi::Bitmap& f) {
    progress.push_back(p);
    // f is the player's own bitmap, overwritten by the next frame, so a copy is kept.
    frames.push_back(f.Clone());
  });
  // 90 + 30 would pass the end, so the last step is cut to 100; 0 is the base frame reported at
  // the start.
  ASSERT_EQ(progress, (std::vector<int>{0, 30, 60, 90, 100}));
  EXPECT_TRUE(testsupport::Equal(frames[0], testsupport::Pattern(48, 32, 1)));
  EXPECT_TRUE(testsupport::Equal(frames[4], testsupport::Pattern(48, 32, 2)));
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_TRUE(testsupport::Equal(frames[i], RenderFrame(t, progress[i]))) << progress[i];
  EXPECT_GT(testsupport::DiffCount(frames[1], frames[0]), 0);
  EXPECT_GT(testsupport::DiffCount(frames[1], frames[4]), 0);
}

TEST(Offline, PicturesOfDifferentSizesAreRefused) {
  OfflineTransition t;
  t.base = GraphicFromBitmap(gdi::Bitmap(10, 10));
  // One row taller is enough to be refused.
  t.image = GraphicFromBitmap(gdi::Bitmap(10, 11));
  EXPECT_THROW(RenderFrame(t, 50), std::invalid_argument);
}
