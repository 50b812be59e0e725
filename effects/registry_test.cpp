#include "effects/registry.h"

#include <gtest/gtest.h>

namespace effects {

TEST(Registry, NamesAndNumbers) {
  EXPECT_STREQ(Effects[0].Name, "Expand from right");
  EXPECT_STREQ(Effects[50].Name, "Appear and Contract to middle");
  EXPECT_STREQ(Effects[75].Name, "Unven shred from bottom");
  EXPECT_STREQ(Effects[134].Name, "Push and sqeeze down");
  EXPECT_STREQ(Effects[145].Name, "Rectangles apear from left and disapear to right");
  EXPECT_STREQ(Effects[171].Name, "Channel Mix");
  EXPECT_EQ(StyleNameOf(0), "Custom");
  EXPECT_EQ(StyleNameOf(33), "Expand from bottom");
  EXPECT_EQ(StyleNameOf(173), "");
}

TEST(Registry, EveryStyleHasItsProcedure) {
  for (int i = 0; i < kEffectCount; ++i) EXPECT_NE(Effects[i].Proc, nullptr) << "style " << i + 1;
}

TEST(Registry, FindStyleIgnoresCaseAndTakesTheFirstMatch) {
  EXPECT_EQ(FindStyle("Expand from bottom"), 18);
  EXPECT_EQ(FindStyle("EXPAND FROM BOTTOM"), 18);
  EXPECT_EQ(FindStyle(StyleNameOf(33)), 18);
  EXPECT_EQ(FindStyle("expand in from top"), 25);
  EXPECT_EQ(FindStyle("CUSTOM"), 0);
  EXPECT_EQ(FindStyle("Channel Mix"), 172);
  EXPECT_EQ(FindStyle("No such effect"), -1);
  EXPECT_EQ(FindStyle(""), -1);
}

TEST(Registry, GetStyleNamesAppends) {
  std::vector<std::string> list{"a", "b", "c"};
  EXPECT_EQ(GetStyleNames(list), 172);
  ASSERT_EQ(list.size(), 175u);
  EXPECT_EQ(list[2], "c");
  EXPECT_EQ(list[3], "Expand from right");
  EXPECT_EQ(list[174], "Channel Mix");
}

TEST(ProgressShare, FromTheLongerSide) {
  struct Case {
    int w, h, p, x, y;
  };
  const Case cases[] = {{400, 300, 50, 200, 150}, {300, 400, 33, 99, 132}, {640, 480, 99, 634, 476},
                        {480, 640, 1, 5, 6},      {200, 200, 37, 74, 74},  {49, 10, 1, 0, 0},
                        {50, 10, 1, 1, 0}};
  for (const Case& c : cases) {
    const ProgressShare s = ComputeShare(c.w, c.h, c.p);
    EXPECT_EQ(s.X, c.x) << c.w << "x" << c.h << "@" << c.p;
    EXPECT_EQ(s.Y, c.y) << c.w << "x" << c.h << "@" << c.p;
  }
  EXPECT_EQ(ComputeShare(0, 0, 50).Y, -1);  // MulDiv by zero
}

}  // namespace effects
