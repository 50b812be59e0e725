/*
 * Runs the encode command on real files and pipes and inspects what it leaves on disk. Frames
 * drawn from generated pictures go in as raw bytes; the video is then probed and decoded with
 * FFmpeg and compared with the source. The second test gives faulty input and arguments and checks
 * that an existing output survives. Each test works in a temporary directory of its own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/commands.h"
#include "platform/vfw/vfw_testutil.h"
#include "samples/picturegen.h"

namespace app {

namespace {

// Raw BGRA frames, top row first: picture n of the demo set for each n.
std::string RawFrames(const std::vector<int>& pictures, int w, int h) {
  std::string raw;
  for (int n : pictures) {
    // This format keeps each pixel as a 32-bit word, which lies in memory as B, G, R, A on a
    // little-endian machine: the order the command reads.
    QImage img = picturegen::Make(w, h, n).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
      raw.append(reinterpret_cast<const char*>(img.constScanLine(y)), size_t(w) * 4);
  }
  return raw;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the command opens the file.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<uint8_t> Rgb(const std::string& raw, size_t frame, int w, int h) {
  std::vector<uint8_t> out;
  // Skips whole frames of w x h x 4 bytes to reach the one asked for.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(raw.data()) + frame * size_t(w) * h * 4;
  // Turns B, G, R around and drops the fourth byte, to match the decoded frames.
  for (size_t i = 0; i < size_t(w) * h; ++i)
    out.insert(out.end(), {p[4 * i + 2], p[4 * i + 1], p[4 * i]});
  return out;
}

TEST(CmdEncode, FramesFromAFileOrAStreamBecomeTheVideo) {
  testsupport::TempDir d;
  const int w = 96, h = 64;
  const std::string raw = RawFrames({1, 1, 2, 3}, w, h);
  const std::string in = d.File("in.bgra");
  WriteFile(in, raw);
  // The same bytes go in both ways: the file takes the mapped branch, the pipe the reading one,
  // and both must give the same video.
  for (bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "from a pipe" : "from a file");
    const std::string out = d.File(stream ? "p.avi" : "f.avi");
    std::string input = in;
    int fds[2] = {-1, -1};
    std::thread feeder;
    if (stream) {
      ASSERT_EQ(pipe(fds), 0);
      // Names the pipe's read end by path, so the command opens it like any other input.
      input = "/dev/fd/" + std::to_string(fds[0]);
      // Four frames are 98304 bytes, more than a Linux pipe holds by default, so writing them
      // before the command reads would block. A thread feeds them while it runs.
      feeder = std::thread([&] {
        (void)!write(fds[1], raw.data(), raw.size());
        // The command sees the end of the input only when the write end is closed; otherwise it
        // would wait for a fifth frame.
        close(fds[1]);
      });
    }
    EXPECT_EQ(
        CmdEncode({"--size", "96x64", "-i", input, "-o", out, "--fps", "25", "--keyint", "2"}), 0);
    if (stream) feeder.join(), close(fds[0]);
    EXPECT_EQ(testsupport::Probe(
                  out, "-show_entries stream=codec_name,width,height,r_frame_rate,nb_frames"),
              "codec_name=msvideo1\nwidth=96\nheight=64\nr_frame_rate=25/1\nnb_frames=4\n");
    // With --keyint 2 the frames 0 and 2 are key frames, even though frame 1 repeats the picture
    // of frame 0.
    EXPECT_EQ(testsupport::Probe(out, "-show_entries packet=flags"),
              "flags=K_\nflags=__\nflags=K_\nflags=__\n");
    std::string warnings;
    auto frames = testsupport::FfmpegFrames(out, w, h, &warnings);
    EXPECT_EQ(warnings, "");
    ASSERT_EQ(frames.size(), 4u);
    // The codec is lossy, so the frames are compared by their signal-to-noise ratio in decibels
    // and not byte by byte.
    for (size_t i = 0; i < 4; ++i)
      EXPECT_GT(vfwtest::Psnr(Rgb(raw, i, w, h), w, frames[i], w, w, h), 28);
  }
}

// Bad input: one line of error, a non-zero exit, and no output file (an older one is kept).
TEST(CmdEncode, BadInputLeavesNoFile) {
  testsupport::TempDir d;
  const std::string in = d.File("in.bgra"), out = d.File("out.avi"), empty = d.File("empty");
  // One whole frame of 256 bytes and 100 bytes of the next.
  WriteFile(in, RawFrames({1, 2}, 8, 8).substr(0, 8 * 8 * 4 + 100));
  WriteFile(empty, "");
  // Stands for an earlier result, so that any write to the output's real name shows up at the end.
  WriteFile(out, "older");
  EXPECT_THROW(CmdEncode({"--size", "8x8", "-i", in, "-o", out}), std::runtime_error);
  EXPECT_THROW(CmdEncode({"--size", "8x8", "-i", empty, "-o", out}), std::runtime_error);
  EXPECT_THROW(CmdEncode({"--size", "8x8", "-i", d.File("none"), "-o", out}), std::runtime_error);
  WriteFile(d.File("whole.bgra"), RawFrames({1}, 8, 8));
  // The input is good here; the output's directory doesn't exist.
  EXPECT_THROW(CmdEncode({"--size", "8x8", "-i", d.File("whole.bgra"), "-o", d.File("no/dir.avi")}),
               std::runtime_error);
  // Three cases each lack a required option; the others have a size without a height, values just
  // outside their ranges, and an unknown option.
  for (const Args& a :
       std::vector<Args>{{"-i", in, "-o", out},
                         {"--size", "8x8", "-o", out},
                         {"--size", "8x8", "-i", in},
                         {"--size", "8", "-i", in, "-o", out},
                         {"--size", "8x8", "-i", in, "-o", out, "--quality", "10001"},
                         {"--size", "8x8", "-i", in, "-o", out, "--fps", "0"},
                         {"--size", "8x8", "-i", in, "-o", out, "--bogus"}})
    EXPECT_THROW(CmdEncode(a), UsageError);
  // Read back only after all the failures, so one check covers each command that named this
  // output.
  std::ifstream f(out);
  std::string kept((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(kept, "older");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(d.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 4);  // the inputs and out.avi: no temporary left behind
}

}  // namespace

}  // namespace app
