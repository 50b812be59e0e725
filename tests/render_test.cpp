// qifeng render, run as a user runs it: the video it writes, and its errors.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using testsupport::Proc;
Proc Sh(const std::string& cmd) { return testsupport::Run(cmd); }

namespace {

const std::string kBin = QIFENG_BIN;

// Solid pictures of distinct colours, so each decoded frame tells which picture it shows.
const QRgb kColors[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0),
                        qRgb(255, 0, 255)};

// In five formats by turn, numbered from 1.
void WritePictures(const std::string& dir, int n, int w = 96, int h = 72) {
  testsupport::PictureSet set;
  set.width = w;
  set.height = h;
  set.extensions = {"png", "jpg", "bmp", "png", "jpeg"};
  set.first = 1;
  set.quality = 100;
  set.color = [](int i) { return kColors[i % 5] & 0xFFFFFFu; };
  testsupport::WritePictures(dir, n, set);
}

// Index of the picture colour the frame's centre shows, -1 for none (a transition frame).
int Which(const std::vector<uint8_t>& rgb, int w, int h) {
  const size_t at = (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 3;
  for (int i = 0; i < 5; ++i) {
    const int dr = rgb[at] - qRed(kColors[i]), dg = rgb[at + 1] - qGreen(kColors[i]),
              db = rgb[at + 2] - qBlue(kColors[i]);
    if (dr * dr + dg * dg + db * db < 300) return i;
  }
  return -1;
}

using testsupport::Slurp;

}  // namespace

TEST(Render, EveryPictureAppearsInOrderHeldForAnInterval) {
  testsupport::TempDir dir;
  fs::create_directory(dir.File("pics"));
  WritePictures(dir.File("pics"), 5);
  const std::string out = dir.File("show.avi");
  testsupport::Proc p =
      Sh(kBin + " render '" + dir.File("pics") + "' -o '" + out + "' --size 160x120 -q");
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_EQ(p.err, "");
  const std::string probe = testsupport::Probe(
      out, "-show_entries stream=codec_name,codec_tag_string,width,height,r_frame_rate");
  EXPECT_NE(probe.find("codec_name=msvideo1"), std::string::npos) << probe;
  EXPECT_NE(probe.find("width=160"), std::string::npos);
  EXPECT_NE(probe.find("r_frame_rate=10/1"), std::string::npos);

  std::string warnings;
  const auto frames = testsupport::FfmpegFrames(out, 160, 120, &warnings);
  EXPECT_EQ(warnings, "");
  // Runs of frames showing one picture: the transitions come in between.
  std::vector<std::pair<int, int>> runs;  // picture, frames
  for (const auto& f : frames) {
    const int w = Which(f, 160, 120);
    if (w < 0) continue;
    if (runs.empty() || runs.back().first != w) runs.push_back({w, 0});
    ++runs.back().second;
  }
  ASSERT_EQ(runs.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(runs[size_t(i)].first, i);
    EXPECT_GE(runs[size_t(i)].second, 9) << "picture " << i + 1 << " is held about one second";
    EXPECT_LE(runs[size_t(i)].second, 17);  // and part of its transition
  }
  // Five transitions of 20 steps of 30 ms, each followed by a hold of 1000 ms: 8 s at ten
  // frames a second.
  EXPECT_NEAR(double(frames.size()), 80.0, 2.0);

  // The same inputs give the same bytes.
  const std::string again = dir.File("again.avi");
  ASSERT_EQ(
      Sh(kBin + " render '" + dir.File("pics") + "' -o '" + again + "' --size 160x120 -q").code, 0);
  EXPECT_TRUE(Slurp(out) == Slurp(again));
}

TEST(Render, BadInputIsOneLineAndNoFile) {
  testsupport::TempDir dir;
  fs::create_directory(dir.File("empty"));
  fs::create_directory(dir.File("pics"));
  WritePictures(dir.File("pics"), 2, 32, 24);
  std::ofstream(dir.File("pics/p0-broken.png")) << "not a picture at all";
  const std::string out = dir.File("out.avi");
  struct Case {
    std::string args;
    int code;
    std::string says;
  };
  const Case cases[] = {
      {"'" + dir.File("gone") + "' -o '" + out + "'", 1, "no such folder"},
      {"'" + dir.File("empty") + "' -o '" + out + "'", 1, "no pictures"},
      {"'" + dir.File("pics") + "' -o '" + dir.File("no/such/dir/out.avi") + "'", 1,
       "cannot write"},
      {"'" + dir.File("pics") + "' -o '" + out + "' --strict", 1, "p0-broken.png"},
      {"'" + dir.File("pics") + "'", 2, "no output file"},
      {"'" + dir.File("pics") + "' -o '" + out + "' --style 999", 2, "--style"},
      {"'" + dir.File("pics/p0-broken.png") + "' -o '" + out + "'", 1,
       "p0-broken.png is a picture: give a folder or a show file"},
      {"'" + kBin + "' -o '" + out + "'", 1, ": not a show file (line 1 is not UTF-8 text)"},
  };
  for (const Case& c : cases) {
    testsupport::Proc p = Sh(kBin + " render " + c.args + " -q");
    EXPECT_EQ(p.code, c.code) << c.args << "\n" << p.err;
    EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
    EXPECT_FALSE(fs::exists(out)) << c.args;
  }
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".out.avi"), std::string::npos)
        << "temporary left behind";

  // Without --strict the broken picture is named in a warning and the show goes on.
  testsupport::Proc p =
      Sh(kBin + " render '" + dir.File("pics") + "' -o '" + out + "' --size 64x48 -q");
  EXPECT_EQ(p.code, 0) << p.err;
  EXPECT_NE(p.err.find("warning: skipped"), std::string::npos);
  EXPECT_NE(p.err.find("p0-broken.png"), std::string::npos);
  EXPECT_TRUE(fs::exists(out));
}

TEST(Render, InterruptedRenderLeavesNoFile) {
  testsupport::TempDir dir;
  fs::create_directory(dir.File("pics"));
  WritePictures(dir.File("pics"), 5, 640, 480);
  const std::string out = dir.File("long.avi");
  // A long show (an hour-long interval), interrupted after a moment.
  // timeout ends the render if it ever ignores the interruption, so the test cannot hang;
  // --foreground keeps it from signalling its whole group, which would end this shell too,
  // before the render has written its last line.
  const std::string cmd = "(timeout --foreground -s KILL 120 " + kBin + " render '" +
                          dir.File("pics") + "' -o '" + out +
                          "' --size 640x480 --interval 3600000 -q & pid=$!; "
                          "for i in $(seq 100); do ls -a '" +
                          dir.path() +
                          "' | grep -q '^\\.long' && break; sleep 0.1; done; "
                          "sleep 0.5; kill -INT $pid; wait $pid)";
  testsupport::Proc p = Sh(cmd);
  EXPECT_EQ(p.code, 130) << p.err;
  EXPECT_NE(p.err.find("interrupted"), std::string::npos);
  EXPECT_FALSE(fs::exists(out));
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "pics") << "temporary left behind";
}

namespace {

// A stereo 8 kHz WAV of 8-bit samples: a rising tone.
void WriteTone(const std::string& path, int seconds) {
  const uint32_t rate = 8000, n = 2 * rate * uint32_t(seconds);
  std::string wav = "RIFF";
  auto le = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) wav += char(v >> (8 * i));
  };
  le(36 + n, 4);
  wav += "WAVEfmt ";
  le(16, 4), le(1, 2), le(2, 2), le(rate, 4), le(2 * rate, 4), le(2, 2), le(8, 2);
  wav += "data";
  le(n, 4);
  for (uint32_t i = 0; i < n / 2; ++i)
    for (int c = 0; c < 2; ++c)
      wav += char(uint8_t(
          std::lround(128 + 100 * std::sin(2 * M_PI * (200 + 100 * c + i / 40.0) * i / rate))));
  std::ofstream(path, std::ios::binary) << wav;
}

}  // namespace

// The show is rendered in parts side by side; the file is the same whatever number of them
// run at once, in every format, and the AVI file is the one the plain path gives (parts cut
// where key frames are due).
TEST(Render, AnyNumberOfJobsGivesTheSameBytes) {
  testsupport::TempDir dir;
  fs::create_directories(dir.File("pics"));
  for (int i = 0; i < 14; ++i) {
    QImage img(80 + 8 * (i % 3), 60, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        img.setPixel(x, y,
                     qRgb((x * 3 + i * 40) & 255, (y * 4 + i * 17) & 255, (x + y + i * 90) & 255));
    ASSERT_TRUE(
        img.save(QString::fromStdString(dir.File("pics/p" + std::to_string(i + 10) + ".png"))));
  }
  WriteTone(dir.File("song.wav"), 12);
  const std::string show = " render '" + dir.File("pics") +
                           "' --size 96x72 --step 10 --interval 400 --order random --seed 7"
                           " --effects Dissolve,65,104,124,51 --whole-frame --motion random"
                           " --captions name -q";
  const std::string song = " --audio '" + dir.File("song.wav") + "'";
  for (const char* ext : {"avi", "mp4", "webm", "gif"}) {
    SCOPED_TRACE(ext);
    const bool sound = std::string(ext) != "gif";
    std::string first;
    // (A budget below what one part needs: one part at a time, each with the least memory.)
    const struct {
      const char* name;
      const char* option;
    } runs[] = {
        {"j1", "--jobs 1"}, {"j3", "--jobs 3"}, {"j8", "--jobs 8"}, {"m", "--max-memory 64M"}};
    for (const auto& run : runs) {
      const std::string out = dir.File(std::string(run.name) + "." + ext);
      const Proc p = Sh(kBin + show + (sound ? song : "") + " -o '" + out + "' " + run.option);
      ASSERT_EQ(p.code, 0) << p.err;
      const std::string bytes = Slurp(out);
      ASSERT_FALSE(bytes.empty());
      if (first.empty()) first = bytes;
      EXPECT_TRUE(bytes == first) << run.option;
    }
    std::string warnings;
    EXPECT_GT(
        testsupport::FfmpegFrames(dir.File(std::string("j3.") + ext), 96, 72, &warnings).size(),
        90u);
    // (ffmpeg's note that an AVI file's PCM sound names no channel layout is no fault.)
    if (warnings.rfind("Guessed Channel Layout", 0) == 0)
      warnings.erase(0, warnings.find('\n') + 1);
    EXPECT_EQ(warnings, "");
    if (std::string(ext) == "avi") {
      const std::string plain = dir.File("plain.avi");
      ASSERT_EQ(
          Sh("QIFENG_RENDER_PATH=reference " + kBin + show + song + " -o '" + plain + "'").code, 0);
      EXPECT_TRUE(Slurp(plain) == first) << "the plain path's file";
    }
  }
}
