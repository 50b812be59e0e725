/*
 * Covers the collector's empty state, its raw bounds and the growth of its buffer, checking the
 * stored data as well as the region made from it.
 */
#include "effects/complexregion.h"

#include <gtest/gtest.h>

namespace effects {

TEST(TComplexRegion, EmptyGivesNoRegion) {
  TComplexRegion r;
  EXPECT_TRUE(r.CreateRegion().IsNull());
  EXPECT_EQ(r.Bounds(), (gdi::Rect{2147483647, 2147483647, -2147483647, -2147483647}));
  r.AddRect(0, 0, 1, 1);
  r.Clear();
  EXPECT_TRUE(r.CreateRegion().IsNull());
  EXPECT_EQ(r.Capacity(), 0);
}

TEST(TComplexRegion, BoundsAreUnnormalised) {
  TComplexRegion r;
  r.AddRect(10, 20, 5, 30);
  EXPECT_EQ(r.Bounds(), (gdi::Rect{10, 20, 5, 30}));
  gdi::Region g = r.CreateRegion();
  ASSERT_FALSE(g.IsNull());
  EXPECT_TRUE(g.IsEmpty());  // an inverted rectangle adds nothing
}

TEST(TComplexRegion, GrowsBy500AndKeepsItsRectangles) {
  TComplexRegion r;
  // Rectangle i covers column i down to row i, so a slot lost or shifted when the buffer grows
  // would show. The last one, i = 499, contains row 499 but not row 500.
  for (int i = 0; i < 500; ++i) r.AddRect(i, 0, i + 1, i + 1);
  EXPECT_EQ(r.Capacity(), 500);
  r.AddRect(1000, 0, 1001, 1);
  EXPECT_EQ(r.Capacity(), 1000);
  EXPECT_EQ(r.Count(), 501);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(r.RectAt(i), (gdi::Rect{i, 0, i + 1, i + 1}));
  gdi::Region g = r.CreateRegion();
  EXPECT_TRUE(g.Contains(499, 499));
  EXPECT_FALSE(g.Contains(499, 500));
  EXPECT_TRUE(g.Contains(1000, 0));
  EXPECT_EQ(g.Box(), (gdi::Rect{0, 0, 1001, 500}));
  // The builder stays usable after CreateRegion.
  r.AddRect(-5, -5, 0, 0);
  EXPECT_TRUE(r.CreateRegion().Contains(-1, -1));
}

}  // namespace effects
