// The fades from and to black as a filter of the frames: the light at each time, and the pixels.
#include "app/framefade.h"

#include <gtest/gtest.h>

namespace app {

TEST(FrameFade, FromBlackAtTheStartToBlackAtTheEnd) {
  FrameFade f(500, 1000, 10);  // frames every 100 ms
  f.SetStart(200);
  EXPECT_DOUBLE_EQ(f.Level(200), 0.0);
  EXPECT_DOUBLE_EQ(f.Level(450), 0.5);
  EXPECT_DOUBLE_EQ(f.Level(700), 1.0);
  EXPECT_DOUBLE_EQ(f.Level(5000), 1.0) << "no fade-out before the end is known";
  f.SetEnd(4100);  // the last frame is filmed at 4000 and is black
  EXPECT_DOUBLE_EQ(f.Level(2900), 1.0);
  EXPECT_DOUBLE_EQ(f.Level(3500), 0.5);
  EXPECT_DOUBLE_EQ(f.Level(4000), 0.0);
  EXPECT_DOUBLE_EQ(f.Level(4050), 0.0);

  uint32_t px[] = {0xFFFFFF, 0x804020, 0x000000};
  f.Apply(px, 3, 3500);  // half the light: 128/256 of each channel
  EXPECT_EQ(px[0], 0x7F7F7Fu);
  EXPECT_EQ(px[1], 0x402010u);
  EXPECT_EQ(px[2], 0u);
  uint32_t untouched[] = {0x123456};
  f.Apply(untouched, 1, 1000);
  EXPECT_EQ(untouched[0], 0x123456u);
  FrameFade none(0, 0, 30);
  EXPECT_FALSE(none.Active());
}

}  // namespace app
