/*
 * Runs the frame and transition commands as the command line would, on small generated PNGs in a
 * temporary folder, and looks at the files they leave. The inputs come from numbered patterns, so
 * an expected pixel can be worked out again from the same size and seed. One test compares a frame
 * with player::RenderFrame called directly, one checks refusals, and one checks numbered pictures
 * against raw frames.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "app/commands.h"
#include "platform/picture/picture.h"
#include "player/offline.h"
#include "tests/support/testsupport.h"

namespace app {

namespace {

// A failed write is recorded without stopping the test, and the path is returned all the same.
std::string WriteImage(const testsupport::TempDir& d, const std::string& name, int w, int h,
                       uint32_t seed) {
  const std::string path = d.File(name);
  EXPECT_TRUE(app::WritePng(testsupport::Pattern(w, h, seed), path));
  return path;
}

// A file that is missing or unreadable gives a null image of width 0, which the width check
// catches before pixels are read.
QImage Read(const std::string& path) { return QImage(QString::fromStdString(path)); }

}  // namespace

TEST(CmdFrame, WritesTheFrameThePlayerBuilds) {
  testsupport::TempDir d;
  const std::string a = WriteImage(d, "a.png", 40, 30, 1), b = WriteImage(d, "b.png", 40, 30, 2);
  const std::string out = d.File("f.png");
  ASSERT_EQ(CmdFrame({"--style", "5", "--progress", "40", "--from", a, "--to", b, "-o", out}), 0);
  // Colour and handle stay at their defaults, as they do in the command above, so the test also
  // ties the two sets of defaults together.
  player::OfflineTransition t;
  t.base = LoadGraphic(a);
  t.image = LoadGraphic(b);
  t.style = 5;
  const gdi::Bitmap want = player::RenderFrame(t, 40);
  const QImage got = Read(out);
  ASSERT_EQ(got.width(), 40);
  // The mask drops the fourth byte, so just the colours are compared.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(got.pixel(x, y) & 0xFFFFFFu, want.Pixel(x, y) & 0xFFFFFFu) << x << "," << y;
}

TEST(CmdFrame, BadInputIsRefusedAndWritesNothing) {
  testsupport::TempDir d;
  const std::string a = WriteImage(d, "a.png", 40, 30, 1), b = WriteImage(d, "b.png", 40, 30, 2);
  // One column wider than the others, to set off the size check.
  const std::string c = WriteImage(d, "c.png", 41, 30, 3), out = d.File("f.png");
  EXPECT_THROW(CmdFrame({"--style", "173", "--progress", "1", "--from", a, "--to", b, "-o", out}),
               UsageError);
  EXPECT_THROW(CmdFrame({"--style", "1", "--progress", "101", "--from", a, "--to", b, "-o", out}),
               UsageError);
  EXPECT_THROW(CmdFrame({"--style", "1", "--progress", "1", "--from", a, "-o", out}), UsageError);
  EXPECT_THROW(CmdFrame({"--style", "1", "--progress", "1", "--from", a, "--to", c, "-o", out}),
               std::runtime_error);
  // The four refusals share one output name, so a file left by any of them is found here.
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(CmdTransition, NumberedPngsAndRawFrames) {
  testsupport::TempDir d;
  const std::string a = WriteImage(d, "a.png", 20, 10, 1), b = WriteImage(d, "b.png", 20, 10, 2);
  ASSERT_EQ(CmdTransition(
                {"--style", "5", "--step", "40", "--from", a, "--to", b, "-o", d.File("t%d.png")}),
            0);
  // Step 40 ends at 100 and not at 120, which makes four frames, numbered 0 to 3.
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(std::filesystem::exists(d.File("t" + std::to_string(i) + ".png")));
  EXPECT_FALSE(std::filesystem::exists(d.File("t4.png")));
  const std::string raw = d.File("t.bgra");
  ASSERT_EQ(CmdTransition({"--style", "5", "--step", "40", "--from", a, "--to", b, "-o", raw}), 0);
  EXPECT_EQ(std::filesystem::file_size(raw), 4u * 20 * 10 * 4);  // 0, 40, 80, 100
  // The last raw frame is the new picture, rows top-down.
  std::ifstream f(raw, std::ios::binary);
  std::vector<uint32_t> px(20 * 10 * 4);
  f.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size() * 4));
  const QImage last = Read(d.File("t3.png"));
  // Frame 3, row 2, column 7: 600 + 40 + 7 is pixel 647 of the 800.
  EXPECT_EQ(px[3 * 200 + 2 * 20 + 7] & 0xFFFFFFu, last.pixel(7, 2) & 0xFFFFFFu);
  EXPECT_EQ(px[3 * 200 + 2 * 20 + 7] & 0xFFFFFFu,
            testsupport::Pattern(20, 10, 2).Pixel(7, 2) & 0xFFFFFFu);
}

}  // namespace app
