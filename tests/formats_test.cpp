// qifeng render into each video format, checked as a player would see the file: ffprobe's
// view of the streams, ffmpeg's decoding, and the bytes of two runs.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "tests/support/process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = QIFENG_BIN;

// Red, green, blue by turn.
void WritePictures(const std::string& dir, int n) {
  testsupport::PictureSet set;
  set.color = [](int i) { return 0xFF0000u >> (8 * (i % 3)); };
  testsupport::WritePictures(dir, n, set);
}

using testsupport::Slurp;

std::string Value(const std::string& probe, const std::string& key) {
  const size_t at = probe.find(key + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 1;
  return probe.substr(from, probe.find('\n', from) - from);
}

struct FormatCase {
  const char* name;
  const char* codec;
  const char* pixFmt;
  int fps;
};

class Formats : public testing::TestWithParam<FormatCase> {};

// Each format: its codec, pixel format, size, rate and as many frames as its duration holds;
// ffmpeg decodes it without a word; the same input gives the same bytes.
TEST_P(Formats, ShortRenderPlaysAsItShould) {
  const FormatCase c = GetParam();
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 2);
  const std::string out = dir.File(c.name);
  const std::string cmd =
      kBin + " render '" + dir.File("pics") + "' -o '" + out + "' --size 160x120 -q";
  testsupport::Proc p = testsupport::Run(cmd);
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_EQ(p.err, "");
  const std::string probe =
      testsupport::Probe(out,
                         "-count_frames -show_entries "
                         "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames:"
                         "format=duration,format_name");
  EXPECT_EQ(Value(probe, "codec_name"), c.codec) << probe;
  EXPECT_EQ(Value(probe, "pix_fmt"), c.pixFmt);
  EXPECT_EQ(Value(probe, "width"), "160");
  EXPECT_EQ(Value(probe, "height"), "120");
  EXPECT_EQ(Value(probe, "r_frame_rate"), std::to_string(c.fps) + "/1");
  const double duration = std::stod(Value(probe, "duration"));
  EXPECT_NEAR(duration, 3.2, 0.05);  // two pictures of 600 ms transition and 1000 ms hold
  EXPECT_EQ(std::stoi(Value(probe, "nb_read_frames")), int(duration * c.fps + 0.5));

  testsupport::Proc decode =
      testsupport::Exec({"ffmpeg", "-nostdin", "-v", "warning", "-i", out, "-f", "null", "-"});
  EXPECT_EQ(decode.code, 0);
  EXPECT_EQ(decode.err, "");

  const std::string first = Slurp(out);
  ASSERT_EQ(testsupport::Run(cmd).code, 0);
  EXPECT_TRUE(first == Slurp(out)) << "a second render gave other bytes";
}

INSTANTIATE_TEST_SUITE_P(Render, Formats,
                         testing::Values(FormatCase{"show.mp4", "h264", "yuv420p", 30},
                                         FormatCase{"show.webm", "vp9", "yuv420p", 30},
                                         FormatCase{"show.gif", "gif", "bgra", 10},
                                         FormatCase{"show.avi", "msvideo1", "rgb555le", 10}),
                         [](const testing::TestParamInfo<FormatCase>& i) {
                           return std::string(i.param.name).substr(5);
                         });

// MP4 plays in browsers: BT.709 tags, square pixels, and the index before the data.
TEST(Render, Mp4IsTaggedAndStartsFast) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 1);
  const std::string out = dir.File("show.m4v");
  ASSERT_EQ(testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + out +
                             "' --size 160x120 -q")
                .code,
            0);
  const std::string probe = testsupport::Probe(
      out,
      "-show_entries "
      "stream=color_primaries,color_transfer,color_space,color_range,sample_aspect_ratio");
  EXPECT_EQ(probe,
            "sample_aspect_ratio=1:1\ncolor_range=tv\ncolor_space=bt709\ncolor_transfer=bt709\n"
            "color_primaries=bt709\n");
  const std::string bytes = Slurp(out);
  ASSERT_NE(bytes.find("moov"), std::string::npos);
  EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
}

// Odd sizes grow by the player's colour to the next even size, and the summary says so.
TEST(Render, OddSizeIsPaddedWithThePlayersColour) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 1);
  const std::string out = dir.File("odd.mp4");
  testsupport::Proc p = testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + out +
                                         "' --size 161x121 --color 00ff00 --crf 10");
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_NE(
      p.err.find("the video is 162x122, not 161x121: its 4:2:0 colour needs even sides (padded)"),
      std::string::npos)
      << p.err;
  const auto frames = testsupport::FfmpegFrames(out, 162, 122, nullptr);
  ASSERT_FALSE(frames.empty());
  const auto& f = frames.back();
  // The last column and the last row are green (4:2:0 shares their colour with the pixels
  // beside them, so green is what stands out, not what they equal).
  auto green = [&](int x, int y) {
    const uint8_t* px = &f[(size_t(y) * 162 + size_t(x)) * 3];
    return px[1] > 150 && px[1] > px[0] + 60 && px[1] > px[2] + 60;
  };
  for (int y : {10, 60, 121}) EXPECT_TRUE(green(161, y)) << y;
  for (int x : {10, 80, 150}) EXPECT_TRUE(green(x, 121)) << x;
  EXPECT_FALSE(green(80, 60));
}

// Any rate from 1 to 60, for AVI too; the show is filmed at that rate.
TEST(Render, FpsSetsTheRate) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 1);
  for (const char* name : {"r.avi", "r.webm"}) {
    const std::string out = dir.File(name);
    ASSERT_EQ(testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + out +
                               "' --size 64x48 --fps 25 -q")
                  .code,
              0);
    const std::string probe =
        testsupport::Probe(out, "-count_frames -show_entries stream=r_frame_rate,nb_read_frames");
    EXPECT_EQ(probe, "r_frame_rate=25/1\nnb_read_frames=40\n") << name;  // 1.6 s
  }
}

TEST(Render, BadFormatOptionsAreUsageErrors) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 1);
  const std::string pics = "'" + dir.File("pics") + "'";
  struct Case {
    std::string args, message;
  };
  const Case cases[] = {
      {"-o '" + dir.File("show.flv") + "'",
       "show.flv: unknown video format; the name must end in one of .avi, .mp4, "
       ".m4v, .mov, .webm, .mkv, .gif"},
      {"-o '" + dir.File("show") + "'", "unknown video format"},
      {"-o '" + dir.File("a.mp4") + "' --fps 61", "--fps takes a number from 1 to 60, not '61'"},
      {"-o '" + dir.File("a.mp4") + "' --crf 52", "--crf takes a number from 0 to 51 for H.264"},
      {"-o '" + dir.File("a.mp4") + "' --preset quick",
       "--preset takes one of ultrafast, superfast"},
  };
  for (const Case& c : cases) {
    testsupport::Proc p = testsupport::Run(kBin + " render " + pics + " " + c.args);
    EXPECT_EQ(p.code, 2) << c.args;
    EXPECT_NE(p.err.find(c.message), std::string::npos) << p.err;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "only pics/";
}

// A folder that cannot be written: one line, no file, for every format.
TEST(Render, UnwritableOutputLeavesNothing) {
  testsupport::TempDir dir;
  WritePictures(dir.File("pics"), 1);
  for (const char* name : {"no/show.mp4", "no/show.gif"}) {
    testsupport::Proc p = testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" +
                                           dir.File(name) + "' -q");
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
    EXPECT_NE(p.err.find("cannot write"), std::string::npos) << p.err;
  }
}

}  // namespace
