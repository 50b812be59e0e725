// Captions and title cards: Qt's text with the CJK font, where it belongs and nowhere else.
#include "compose/text.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "compose/compose.h"
#include "tests/support/testsupport.h"

namespace {

class Text : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "text_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
  }
};

gdi::Bitmap Frame(const std::string& caption) {
  // A photo-like picture: a gradient, so a caption shows against light and dark.
  gdi::Bitmap px(320, 180);
  for (int32_t y = 0; y < 180; ++y)
    for (int32_t x = 0; x < 320; ++x)
      px.SetPixel(x, y, uint32_t(x * 255 / 319) << 16 | uint32_t(y * 255 / 179) << 8 | 0x40);
  const TBitmapGraphic pic(std::move(px), false);
  compose::Options o;
  o.caption = caption;
  return compose::Scene(pic, o, 320, 180).Frame();
}

}  // namespace

TEST_F(Text, AChineseCaptionChangesOnlyItsBoxAtTheBottom) {
  const gdi::Bitmap plain = Frame(""), captioned = Frame("湖边的黎明");
  int32_t top = 180, bottom = -1, left = 320, right = -1;
  int64_t changed = 0, white = 0;
  for (int32_t y = 0; y < 180; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      const uint32_t a = plain.Pixel(x, y) & 0xFFFFFF, b = captioned.Pixel(x, y) & 0xFFFFFF;
      if (a == b) continue;
      ++changed;
      white += b == 0xFFFFFF;
      top = std::min(top, y), bottom = std::max(bottom, y);
      left = std::min(left, x), right = std::max(right, x);
    }
  ASSERT_GT(changed, 200) << "the caption is drawn";
  EXPECT_GT(white, 50) << "in white";
  // The caption's box: the bottom fifth, centred, inside the frame's edges.
  EXPECT_GE(top, 180 * 4 / 5 - 10);
  EXPECT_LT(bottom, 180);
  EXPECT_NEAR((left + right) / 2.0, 160, 8);
  EXPECT_GT(left, 60);
  EXPECT_LT(right, 260);
  // The glyphs are real: two different characters draw differently (missing glyphs would
  // both be the same box).
  EXPECT_GT(testsupport::DiffCount(Frame("湖"), Frame("海")), 20);
}

// The rows of an overlay that hold some of its text (white, or nearly), as runs: one per line.
int TextLines(const compose::Overlay& o) {
  int lines = 0;
  bool in = false;
  for (int32_t y = 0; y < o.px.Height(); ++y) {
    bool text = false;
    for (int32_t x = 0; x < o.px.Width() && !text; ++x) text = (o.px.Pixel(x, y) & 0xFF) > 200;
    lines += text && !in;
    in = text;
  }
  return lines;
}

TEST_F(Text, ALongCaptionTakesTwoLinesThenEndsInAnEllipsisInsideTheFrame) {
  const struct {
    std::string text;
    int lines;
    bool cut;
  } cases[] = {
      {"Lake at dawn", 1, false},
      {"The lake at dawn, from the hill above the village, with the first boats going out", 2,
       false},
      {"湖边的黎明，从村子上面的山坡看下去，第一批渔船正在出海", 2, false},
      {std::string(40, 'W'), 2, false},
      {std::string(200, 'W'), 2, true},
      {"The lake at dawn, from the hill above the village, with the first boats going out to "
       "the far shore where the mist still lies over the water and the reeds",
       2, true},
  };
  for (const auto& c : cases) {
    const compose::Overlay o = compose::CaptionOverlay(c.text, 320, 180);
    ASSERT_FALSE(o.Empty()) << c.text;
    EXPECT_EQ(TextLines(o), c.lines) << c.text;
    EXPECT_EQ(o.cut, c.cut) << c.text;
    EXPECT_GE(o.x, 0);
    EXPECT_LE(o.x + o.px.Width(), 320);
    EXPECT_LE(o.y + o.px.Height(), 180);
  }
}

TEST_F(Text, ATitleIsCentred) {
  compose::Options opt;
  opt.background = compose::Background::Color;
  opt.color = 0x102030;
  const auto card = compose::TitleCard("我们的假期 2026", opt, 320, 180);
  const auto& px = dynamic_cast<const TBitmapGraphic&>(*card).Pixels();
  EXPECT_EQ(px.Pixel(0, 0) & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(px.Pixel(5, 170) & 0xFFFFFF, 0x102030u);
  int64_t sx = 0, sy = 0, n = 0;
  for (int32_t y = 0; y < 180; ++y)
    for (int32_t x = 0; x < 320; ++x)
      if ((px.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) sx += x, sy += y, ++n;
  ASSERT_GT(n, 100);
  EXPECT_NEAR(double(sx) / n, 160, 12);
  EXPECT_NEAR(double(sy) / n, 90, 12);
}

// A title too wide for the card even at half its size goes onto more lines, and one too long
// for the lines the card holds ends in an ellipsis (and says so); none reaches the card's
// edges.
TEST_F(Text, ALongTitleTakesMoreLinesThenEndsInAnEllipsisInsideTheCard) {
  std::string words, more;
  for (int i = 0; i < 60; ++i) (i < 15 ? words : more) += "Holiday" + std::to_string(i) + " ";
  const struct {
    std::string text;
    int lines;  // 0: more than one
    bool cut;
  } cases[] = {
      {"我们的假期 2026", 1, false},
      {words, 0, false},
      {words + more, 0, true},
      {std::string(600, 'W'), 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const compose::Overlay o = compose::TitleOverlay(c.text, 320, 180);
    ASSERT_FALSE(o.Empty());
    const int lines = TextLines(o);
    if (c.lines) EXPECT_EQ(lines, c.lines);
    else EXPECT_GT(lines, 1);
    EXPECT_EQ(o.cut, c.cut);
    for (int32_t y = 0; y < o.px.Height(); ++y)
      for (const int32_t x : {0, o.px.Width() - 1})
        ASSERT_LE(o.px.Pixel(x, y) & 0xFF, 100u) << "text at the edge, row " << y;
  }
  bool cut = false;
  compose::TitleCard(words + more, compose::Options(), 320, 180, &cut);
  EXPECT_TRUE(cut);
}
