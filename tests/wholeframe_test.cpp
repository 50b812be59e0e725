// qifeng render --whole-frame: the transitions go from the old picture, as it was shown, to
// the new, whatever their sizes.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "platform/vfw/vfw_testutil.h"
#include "tests/support/testsupport.h"

namespace {

const std::string kBin = QIFENG_BIN;

void Write(const std::string& path, int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  ASSERT_TRUE(img.save(QString::fromStdString(path)));
}

enum Kind { kRed, kGreen, kGrey, kOther };
Kind KindAt(const std::vector<uint8_t>& f, int w, int x, int y) {
  const uint8_t* p = &f[(size_t(y) * size_t(w) + size_t(x)) * 3];
  auto near = [&](int r, int g, int b) {
    return (p[0] - r) * (p[0] - r) + (p[1] - g) * (p[1] - g) + (p[2] - b) * (p[2] - b) < 900;
  };
  if (near(255, 0, 0)) return kRed;
  if (near(0, 255, 0)) return kGreen;
  if (near(128, 128, 128)) return kGrey;
  return kOther;
}

}  // namespace

TEST(WholeFrame, AWipeBetweenPicturesOfOtherSizesShowsBothPicturesNeverTheBackground) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.File("pics"));
  Write(dir.File("pics/a.png"), 96, 72, qRgb(255, 0, 0));  // landscape: x 32..127 at 160 x 120
  Write(dir.File("pics/b.png"), 60, 110, qRgb(0, 255, 0));  // portrait: x 50..109
  Write(dir.File("pics/c.png"), 60, 110, qRgb(0, 0, 255));
  const std::string out = dir.File("w.avi");
  const vfwtest::Proc p =
      vfwtest::Run(kBin + " render '" + dir.File("pics") + "' -o '" + out +
                   "' --size 160x120 -q --whole-frame --background color --color 808080"
                   " --style 'Reveal from left' --delay 100");
  ASSERT_EQ(p.code, 0) << p.err;
  const auto frames = vfwtest::FfmpegFrames(out, 160, 120, nullptr);
  ASSERT_GT(frames.size(), 20u);
  // The frames between the last of a whole red picture and the first of a whole green one.
  int mixed = 0;
  bool seenRed = false;
  for (const auto& f : frames) {
    int red = 0, green = 0, other = 0;
    for (int x = 52; x < 108; ++x) {
      const Kind k = KindAt(f, 160, x, 60);
      red += k == kRed;
      green += k == kGreen;
      other += k != kRed && k != kGreen;
    }
    if (red == 56) seenRed = true;
    if (!seenRed) continue;
    if (green == 56) break;
    // Where both pictures have pixels, each frame shows one or the other.
    EXPECT_EQ(other, 0) << "red " << red << " green " << green;
    if (red > 5 && green > 5) ++mixed;
    // Left of the wipe, the new frame's background; right of it, the old picture.
    EXPECT_NE(KindAt(f, 160, 120, 60), kOther);
  }
  EXPECT_TRUE(seenRed);
  EXPECT_GE(mixed, 5) << "the wipe passes across both pictures";
  // The frame is the whole video: no frame line unless asked.
  const auto& last = frames.back();
  EXPECT_EQ(KindAt(last, 160, 0, 0), kGrey);
  EXPECT_EQ(KindAt(last, 160, 159, 119), kGrey);
}

TEST(WholeFrame, BadCompositionOptionsAreUsageErrors) {
  for (const char* bad : {"--background plaid", "--resize fill", "--background"}) {
    const vfwtest::Proc p = vfwtest::Run(kBin + " render /nonexistent -o /tmp/x.avi " + bad);
    EXPECT_EQ(p.code, 2) << bad;
    EXPECT_NE(p.err.find("qifeng render: "), std::string::npos) << p.err;
  }
}

TEST(WholeFrame, MotionMovesThePictureThroughItsHoldTheSameWayEachRun) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.File("pics"));
  // Vertical stripes of several widths: any movement shows in the centre row.
  for (int n = 0; n < 2; ++n) {
    QImage img(320, 240, QImage::Format_RGB32);
    for (int x = 0; x < 320; ++x)
      for (int y = 0; y < 240; ++y)
        img.setPixel(x, y, (x / (5 + n * 3)) % 2 ? qRgb(230, 230, 230) : qRgb(20, 60, 20));
    ASSERT_TRUE(img.save(QString::fromStdString(dir.File("pics/" + std::to_string(n) + ".png"))));
  }
  auto render = [&](const std::string& name, const std::string& opts) {
    const vfwtest::Proc p =
        vfwtest::Run(kBin + " render '" + dir.File("pics") + "' -o '" + dir.File(name) +
                     "' --size 160x120 -q --interval 2000 --style 0 " + opts);
    EXPECT_EQ(p.code, 0) << p.err;
    return vfwtest::FfmpegFrames(dir.File(name), 160, 120, nullptr);
  };
  // Frames that differ from the one before, during the first picture's hold (after its
  // transition of 600 ms, before the next at about 2.6 s).
  auto changes = [](const std::vector<std::vector<uint8_t>>& f) {
    int n = 0;
    for (size_t i = 8; i < 24 && i < f.size(); ++i) n += f[i] != f[i - 1];
    return n;
  };
  const auto still = render("still.avi", "--whole-frame");
  const auto moving = render("moving.avi", "--motion zoom-in");
  ASSERT_GT(moving.size(), 24u);
  EXPECT_EQ(changes(still), 0);
  EXPECT_GE(changes(moving), 14) << "the picture moves in every frame of its hold";
  const auto a = render("a.avi", "--motion random --seed 5");
  const auto b = render("b.avi", "--motion random --seed 5");
  EXPECT_TRUE(a == b);
}

// A picture's transparent parts show what lies behind it: in whole frames the background (the
// colour, or the blur made from the picture over the colour), in every format that carries
// transparency; without whole frames the player's colour, as ever.
TEST(WholeFrame, TransparentPartsShowTheBackgroundInEveryFormat) {
  testsupport::TempDir dir;
  QImage img(60, 40, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x) img.setPixel(x, y, qRgba(0, 255, 0, 255));  // left half green
  struct Case {
    const char* format;
    const char* options;
    bool red;  // the transparent half is the colour (else: the blur, reddish)
  } cases[] = {
      {"png", "--whole-frame --background color", true},
      {"webp", "--whole-frame --background color", true},
      {"tiff", "--whole-frame --background color", true},
      {"png", "--background blur", false},
      {"webp", "--background blur", false},
      {"tiff", "--background blur", false},
      {"png", "", true},  // the player's own placement
  };
  std::vector<std::string> cmds;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string pics = dir.File("p" + std::to_string(i));
    std::filesystem::create_directory(pics);
    ASSERT_TRUE(img.save(QString::fromStdString(pics + "/a." + cases[i].format)));
    cmds.push_back(kBin + " render '" + pics + "' -o '" + dir.File(std::to_string(i) + ".avi") +
                   "' --size 160x120 -q --style Fade --color FF0000 " + cases[i].options);
  }
  for (size_t i = 0; i < cmds.size(); ++i) {
    const vfwtest::Proc p = vfwtest::Run(cmds[i]);
    ASSERT_EQ(p.code, 0) << cmds[i] << "\n" << p.err;
    const auto frames =
        vfwtest::FfmpegFrames(dir.File(std::to_string(i) + ".avi"), 160, 120, nullptr);
    ASSERT_FALSE(frames.empty());
    const std::vector<uint8_t>& f = frames.back();
    auto at = [&](int x, int y) { return &f[(size_t(y) * 160 + size_t(x)) * 3]; };
    SCOPED_TRACE(cmds[i]);
    // The picture lies at 50..109 x 40..79: its opaque half green, its clear half behind it.
    EXPECT_EQ(KindAt(f, 160, 65, 60), kGreen);
    const uint8_t* clear = at(95, 60);
    if (cases[i].red) {
      EXPECT_EQ(KindAt(f, 160, 95, 60), kRed);
    } else {
      EXPECT_GT(clear[0], 60) << "the blur of the picture over red, not black";
      EXPECT_LT(clear[0], 230) << "darkened";
    }
  }
}
