/*
 * Pins the effect table, the two name lookups, the name list and the rounding of ComputeShare. The
 * table checks read Effects directly, where style k sits at index k - 1, and the lookups are then
 * held to those same names. FindStyle must accept the listed names alone, while FindEffect must
 * also accept a set of other spellings, so loosening the first fails here just as breaking the
 * second does. No effect procedure is called, only checked for being there.
 */
#include "effects/registry.h"

#include <gtest/gtest.h>

namespace effects {

// The misspellings are part of the listed names and have to stay, because FindStyle compares
// against the text as listed.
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
  // Styles 33 and 18 share a name, so going from number to name and back gives 18.
  EXPECT_EQ(FindStyle(StyleNameOf(33)), 18);
  EXPECT_EQ(FindStyle("expand in from top"), 25);
  EXPECT_EQ(FindStyle("CUSTOM"), 0);
  EXPECT_EQ(FindStyle("Channel Mix"), 172);
  EXPECT_EQ(FindStyle("No such effect"), -1);
  EXPECT_EQ(FindStyle(""), -1);
}

// What users type: the listed names as FindStyle takes them, and each misspelling of the
// list corrected; FindStyle itself takes only the listed names.
TEST(Registry, FindEffectTakesTheListedNamesAndTheirCorrectedSpellings) {
  const struct {
    const char* typed;
    int style;
  } cases[] = {
      {"Unven shred from bottom", 76},
      {"Uneven shred from bottom", 76},
      {"uneven  shred from BOTTOM", 76},
      {"Push and sqeeze down", 135},
      {"Push and squeeze down", 135},
      {"Push and squeeze up", 136},
      {"Push and squeeze left", 132},
      {"Rectangles apear from left and disapear to right", 146},
      {"Rectangles appear from left and disappear to right", 146},
      {"Rectangles appear from right and disapear to left", 147},
      {"Rectangles appear from up and disappear to bottom", 148},
      {"Rectangles appear from bottom and disappear to up", 149},
      {"Starburst clockwise from center", 116},
      {"Starburst clockwise from centre", 116},
      {"Starburst anticlockwise from centre", 117},
      {"Rotational rectangle in centre", 150},
      {"Rotational star in centre", 151},
      {"Expand out from centre", 52},
      {"Expand out from center", 52},
      {"Elliptic reveal in to center", 85},
      {"Elliptic reveal into centre", 85},
      {"Uneven shred to center", 109},
      {"Expand from bottom", 18},
      {"Build up from bottom", 33},
      {"Build up from top", 34},
      {"Build up from right", 16},
      {"custom", 0},
      {"Push and squeze down", -1},
      {"Fade in", -1},
      {"", -1},
      {"  ", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FindEffect(c.typed), c.style) << c.typed;
  EXPECT_EQ(FindStyle("Push and squeeze down"), -1);
  // This name leads to 33 through FindEffect only; FindStyle sees 33 under the name it shares with
  // 18.
  EXPECT_EQ(FindStyle("Build up from bottom"), -1);
  // Every listed name still selects its own style (the two shared names the lower one).
  for (int i = 1; i <= kEffectCount; ++i)
    EXPECT_EQ(FindEffect(StyleNameOf(i)), i == 33 ? 18 : i == 34 ? 25 : i) << i;
}

// With three entries beforehand, style k lands at list[k + 2], and the return value counts the
// names added, not the size of the list.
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
  // The longer side is rounded first and the shorter one follows from that result: 99 percent of
  // 640 is 633.6, so 634, and 634 * 480 / 640 = 475.5 gives 476, where 99 percent of 480 would
  // give 475. Widths 49 and 50 at 1 percent lie on either side of the rounding of a half.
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
