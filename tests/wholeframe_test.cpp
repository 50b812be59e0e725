// qifeng render --whole-frame: the transitions go from the old picture, as it was shown, to
// the new, whatever their sizes.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/support/process.h"
#include "tests/support/testsupport.h"

namespace {

const std::string kBin = QIFENG_BIN;

std::string Q(const std::string& s) { return "'" + s + "'"; }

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
  const testsupport::Proc p =
      testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + out +
                       "' --size 160x120 -q --whole-frame --background color --color 808080"
                       " --style 'Reveal from left' --delay 100");
  ASSERT_EQ(p.code, 0) << p.err;
  const auto frames = testsupport::FfmpegFrames(out, 160, 120, nullptr);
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
    const testsupport::Proc p =
        testsupport::Run(kBin + " render /nonexistent -o /tmp/x.avi " + bad);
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
    const testsupport::Proc p =
        testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + dir.File(name) +
                         "' --size 160x120 -q --interval 2000 --style 0 " + opts);
    EXPECT_EQ(p.code, 0) << p.err;
    return testsupport::FfmpegFrames(dir.File(name), 160, 120, nullptr);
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
    const testsupport::Proc p = testsupport::Run(cmds[i]);
    ASSERT_EQ(p.code, 0) << cmds[i] << "\n" << p.err;
    const auto frames =
        testsupport::FfmpegFrames(dir.File(std::to_string(i) + ".avi"), 160, 120, nullptr);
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

// Pan and zoom spans each picture's whole time on screen, whatever decided its hold (the
// interval, a show file's hold=, --fit audio or beats): in every frame of the hold the picture
// has moved, and it comes to rest at the frame where the next transition takes over, neither
// before (a still picture for the rest of the hold) nor after (a moving picture stopped short).
TEST(WholeFrame, MotionFollowsTheHoldEachPictureGets) {
  testsupport::TempDir dir;
  const std::string pics = dir.File("pics");
  std::filesystem::create_directory(pics);
  // Soft bands of red, green or blue, so every frame tells which picture it shows whole (a
  // fade between two of them mixes a colour that is neither) and a frame's difference from
  // the one before grows with how far the picture moved.
  const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 220, 30), qRgb(30, 30, 220)};
  for (int n = 0; n < 5; ++n) {
    QImage img(320, 240, QImage::Format_RGB32);
    for (int x = 0; x < 320; ++x)
      for (int y = 0; y < 240; ++y) {
        const double v = 0.5 + 0.5 * std::sin(x * 0.08) * std::cos(y * 0.05);
        const QRgb c = colours[n % 3];
        img.setPixel(x, y, qRgb(int(qRed(c) * v), int(qGreen(c) * v), int(qBlue(c) * v)));
      }
    ASSERT_TRUE(img.save(QString::fromStdString(pics + "/" + std::to_string(n) + ".png")));
  }
  const std::string show = dir.File("show.txt");
  std::ofstream(show) << "pics/0.png hold=2.5s\npics/1.png hold=0.8s\npics/2.png hold=3s\n"
                         "pics/3.png hold=1.2s\npics/4.png\n";
  const std::string song = dir.File("song.wav"), clicks = dir.File("clicks.wav");
  testsupport::Run("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=14 '" +
                   song + "'");
  // Clicks at 120 bpm: a beat every half second.
  testsupport::Run(
      "ffmpeg -nostdin -v error -y -f lavfi -i "
      "\"aevalsrc='0.8*sin(2*PI*1000*t)*lt(mod(t\\,0.5)\\,0.02)':s=44100:d=16\" '" +
      clicks + "'");
  const std::string common =
      " --size 160x120 -q --style Fade --step 10 --resize cover"
      " --motion pan --motion-amount 30 --crf 0 --preset ultrafast -o ";
  struct Case {
    std::string name, args;
  } cases[] = {
      {"interval", Q(pics) + " --interval 2000"},
      {"holds", Q(show)},
      {"fit audio, long holds", Q(pics) + " --audio " + Q(song) + " --fit audio"},
      {"fit audio, short holds", Q(pics) + " --audio " + Q(dir.File("short.wav")) + " --fit audio"},
      {"fit beats", Q(pics) + " --audio " + Q(clicks) + " --fit beats --beats-per-picture 5"},
  };
  testsupport::Run("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=4.5 '" +
                   dir.File("short.wav") + "'");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.File(c.name + ".mp4");
    const testsupport::Proc p = testsupport::Run(kBin + " render " + c.args + common + Q(out));
    ASSERT_EQ(p.code, 0) << p.err;
    const auto frames = testsupport::FfmpegFrames(out, 160, 120, nullptr);
    ASSERT_GT(frames.size(), 20u);
    // Which colour a frame shows whole (-1 in a transition): nearly all its lit pixels have
    // that colour's hue.
    auto which = [&](const std::vector<uint8_t>& f) {
      int lit = 0, count[3] = {};
      for (size_t i = 0; i < f.size(); i += 3) {
        const int m = std::max({f[i], f[i + 1], f[i + 2]});
        if (m < 100) continue;
        ++lit;
        for (int k = 0; k < 3; ++k)
          count[k] += std::abs(f[i] * 220 / m - qRed(colours[k])) < 16 &&
                      std::abs(f[i + 1] * 220 / m - qGreen(colours[k])) < 16 &&
                      std::abs(f[i + 2] * 220 / m - qBlue(colours[k])) < 16;
      }
      for (int k = 0; k < 3; ++k)
        if (lit > 100 && count[k] > lit * 9 / 10) return k;
      return -1;
    };
    auto diff = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
      double s = 0;
      for (size_t i = 0; i < a.size(); ++i) s += std::abs(a[i] - b[i]);
      return s / double(a.size());
    };
    // Each hold: a run of frames showing one picture whole, ended by the next transition.
    int holds = 0;
    for (size_t i = 0; i < frames.size();) {
      const int k = which(frames[i]);
      size_t j = i + 1;
      while (j < frames.size() && which(frames[j]) == k) ++j;
      if (k >= 0 && j < frames.size() && j - i >= 4) {
        ++holds;
        std::vector<double> d;
        for (size_t f = i + 1; f < j; ++f) d.push_back(diff(frames[f], frames[f - 1]));
        // Moving in every frame; the last three (the ease's last tenths of a pixel, and the
        // frame held while the next transition takes over) may repeat.
        const long still = std::count(d.begin(), d.end() - 3, 0.0);
        EXPECT_EQ(still, 0) << "picture " << k << " stands still in " << still << " frames of " << i
                            << ".." << j;
        // Come to rest: the last step that moves is small beside the motion's largest.
        const double most = *std::max_element(d.begin(), d.end());
        const double last = d.back() > 0 ? d.back() : d[d.size() - 2];
        EXPECT_LT(last, most * 0.4)
            << "picture " << k << " stopped short at frame " << j << ::testing::PrintToString(d);
      }
      i = j;
    }
    EXPECT_GE(holds, 3);
  }
}
