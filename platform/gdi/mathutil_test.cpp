/*
 * Checks the rounding and failure results of the integer and long double helpers. MulDiv is held
 * against a table of worked quotients and then its -1 results; the division, shift and rounding
 * helpers are tried on negative values and exact halves, where rounding rules differ.
 */
#include "platform/gdi/mathutil.h"

#include <gtest/gtest.h>

using namespace gdi;

TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct Case {
    int32_t a, b, c, want;
  };
  const Case cases[] = {
      {1024, 413, 768, 551},  // 550.67
      {600, 413, 1200, 207},  // 206.5 rounds up
      {5, 1, 2, 3},  // 2.5
      {-5, 1, 2, -3},  // -2.5 away from zero
      {5, 1, -2, -3},
      {-5, -1, 2, 3},
      {256, 1, 100, 3},  // 2.56
      {256, 50, 100, 128},
      {256, 99, 100, 253},
      {640, 99, 100, 634},
      {634, 480, 640, 476},  // 475.5
      {-49, 82, 50, -80},  // -80.36
      {-25, 82, 50, -41},
      {7, 0, 3, 0},
      {100000, 100000, 100000, 100000},  // product past 32 bits
  };
  for (const Case& k : cases)
    EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.want) << k.a << "*" << k.b << "/" << k.c;
}

TEST(MulDiv, DivisorZeroAndOverflowGiveMinusOne) {
  EXPECT_EQ(MulDiv(7, 3, 0), -1);
  EXPECT_EQ(MulDiv(0, 0, 0), -1);
  EXPECT_EQ(MulDiv(2147483647, 2, 1), -1);
  // The quotient is exactly the smallest int32_t, which still fits, so it is returned and not -1.
  EXPECT_EQ(MulDiv(-2147483647 - 1, 1, 1), -2147483647 - 1);
}

TEST(Rounding, IntegerAndRealHelpers) {
  EXPECT_EQ(Div(-91, 2), -45);
  EXPECT_EQ(Mod(-91, 2), -1);
  EXPECT_EQ(Asr(-1, 1), -1);
  // The shift rounds down, -1.5 to -2, while Div above drops the fraction, -45.5 to -45.
  EXPECT_EQ(Asr(-3, 1), -2);
  EXPECT_EQ(Asr(-65537, 16), -2);
  EXPECT_EQ(RoundHalfEven(2.5L), 2);
  EXPECT_EQ(RoundHalfEven(3.5L), 4);
  EXPECT_EQ(RoundHalfEven(-2.5L), -2);
  EXPECT_EQ(RoundHalfEven(-3.5L), -4);
  EXPECT_EQ(RoundHalfEven(2.4999L), 2);
  EXPECT_EQ(RoundHalfEven(-0.6L), -1);
  EXPECT_EQ(Trunc(-2.9L), -2);
  EXPECT_EQ(Ceil(249.0001L), 250);
}
