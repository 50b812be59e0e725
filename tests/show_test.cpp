// qifeng show and qifeng render SHOW.txt as a user runs them: titles, captions, chosen
// effects, holds, fades, and a show file's errors.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <future>

#include "app/exportjob.h"
#include "app/render.h"
#include "tests/support/process.h"
#include "tests/support/testsupport.h"

using namespace app;

namespace fs = std::filesystem;

namespace {

const std::string kBin = QIFENG_BIN;

void Write(const std::string& path, QRgb c) {
  fs::create_directories(fs::path(path).parent_path());
  QImage img(160, 120, QImage::Format_RGB32);
  img.fill(c);
  ASSERT_TRUE(img.save(QString::fromStdString(path)));
}

double Mean(const std::vector<uint8_t>& f) {
  double s = 0;
  for (uint8_t v : f) s += v;
  return s / double(f.size());
}

}  // namespace

TEST(Show, AShowFileWithTitlesCaptionsEffectsHoldsAndFades) {
  testsupport::TempDir d;
  Write(d.File("pics/red.png"), qRgb(200, 30, 30));
  Write(d.File("pics/blue.png"), qRgb(30, 30, 200));
  std::ofstream(d.File("show.txt")) << "title 我们的假期 | 2s\n"
                                       "pics/red.png hold=3s effect=Fade caption=\"湖边\"\n"
                                       "pics/blue.png effect=\"Reveal from left\"\n";
  const std::string out = d.File("show.avi");
  const testsupport::Proc p =
      testsupport::Run(kBin + " render '" + d.File("show.txt") + "' -o '" + out +
                       "' --size 160x120 -q --background color --fade-in 0.5 --fade-out 0.5");
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_EQ(p.err, "");
  const auto frames = testsupport::FfmpegFrames(out, 160, 120, nullptr);
  // Title 0.6 + 2 s, red 0.6 + 3 s, blue 0.6 + 1 s at ten frames a second.
  EXPECT_NEAR(double(frames.size()), 79.0, 3.0);
  ASSERT_GT(frames.size(), 60u);
  EXPECT_LT(Mean(frames.front()), 2.0) << "the show fades in from black";
  EXPECT_LT(Mean(frames.back()), 2.0) << "and out to black";
  // The title card's text is in its middle; the caption under the red picture.
  const auto& title = frames[20];
  int light = 0;
  for (size_t i = 0; i < title.size(); i += 3) light += title[i] > 200 && title[i + 1] > 200;
  EXPECT_GT(light, 30);
  const auto& red = frames[50];
  auto at = [](const std::vector<uint8_t>& f, int x, int y) {
    return &f[(size_t(y) * 160 + size_t(x)) * 3];
  };
  EXPECT_GT(at(red, 80, 40)[0], 150);
  int captionLight = 0;
  for (int y = 96; y < 120; ++y)
    for (int x = 40; x < 120; ++x) captionLight += at(red, x, y)[1] > 180;
  EXPECT_GT(captionLight, 10) << "the caption is at the bottom";
}

TEST(Show, ErrorsInTheShowFileRenderNothing) {
  testsupport::TempDir d;
  Write(d.File("pics/a.png"), qRgb(200, 30, 30));
  const std::pair<const char*, const char*> cases[] = {
      {"pics/a.png\npics/gone.png\n", "show.txt:2: no such picture 'pics/gone.png'"},
      {"pics/a.png size=2\n", "show.txt:1: unknown setting 'size=2'"},
      {"# a title\ntitle Hi | soon\n", "show.txt:2: 'soon' is not a time"},
  };
  for (const auto& [text, says] : cases) {
    std::ofstream(d.File("show.txt")) << text;
    const testsupport::Proc p = testsupport::Run(kBin + " render '" + d.File("show.txt") +
                                                 "' -o '" + d.File("x.avi") + "' --size 64x48");
    EXPECT_EQ(p.code, 1) << text;
    EXPECT_NE(p.err.find(says), std::string::npos) << p.err;
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
    EXPECT_FALSE(fs::exists(d.File("x.avi")));
  }
  EXPECT_EQ(
      testsupport::Run(kBin + " render '" + d.File("show.txt") + "' -o x.avi --effects 'Fade,Nope'")
          .code,
      2);
  EXPECT_EQ(
      testsupport::Run(kBin + " render '" + d.File("show.txt") + "' -o x.avi --captions title")
          .code,
      2);
  EXPECT_EQ(
      testsupport::Run(kBin + " render '" + d.File("show.txt") + "' -o x.avi --fade-in soon").code,
      2);
}

TEST(Show, TheFileOfAFolderRendersAndChosenEffectsAreTheOnlyOnes) {
  testsupport::TempDir d;
  Write(d.File("my pics/1.png"), qRgb(220, 20, 20));
  Write(d.File("my pics/2.png"), qRgb(20, 220, 20));
  Write(d.File("my pics/3.png"), qRgb(220, 20, 20));
  const testsupport::Proc list =
      testsupport::Run("cd '" + d.path() + "' && " + kBin + " show 'my pics' > show.txt");
  ASSERT_EQ(list.code, 0) << list.err;
  // Only Fade, in random order: every frame between pictures is an even blend, never a
  // wipe's edge between pure colours.
  const std::string out = d.File("f.avi");
  const testsupport::Proc p = testsupport::Run(
      kBin + " render '" + d.File("show.txt") + "' -o '" + out +
      "' --size 64x48 -q --order random --effects Fade --delay 100 --frame-width 0");
  ASSERT_EQ(p.code, 0) << p.err;
  const auto frames = testsupport::FfmpegFrames(out, 64, 48, nullptr);
  int blends = 0;
  for (const auto& f : frames) {
    int mixed = 0, pure = 0;
    for (size_t i = 0; i < f.size(); i += 3) {
      const bool m = f[i] > 60 && f[i] < 180 && f[i + 1] > 60 && f[i + 1] < 180;
      mixed += m;
      pure += !m;
    }
    if (mixed > 0) {
      ++blends;
      EXPECT_LT(pure, int(f.size() / 3 / 10)) << "a frame between pictures is all blend";
    }
  }
  EXPECT_GE(blends, 4);
}

// The summary counts the pictures and the title cards apart: a show of two pictures and two
// titles is not four pictures.
TEST(Show, TheSummaryCountsTitlesApartFromPictures) {
  testsupport::TempDir d;
  Write(d.File("a.png"), qRgb(220, 20, 20));
  Write(d.File("b.png"), qRgb(20, 220, 20));
  std::ofstream(d.File("show.txt")) << "title Start | 100ms\na.png\nb.png\ntitle 完 | 100ms\n";
  const testsupport::Proc p =
      testsupport::Run(kBin + " render '" + d.File("show.txt") + "' -o '" + d.File("s.avi") +
                       "' --size 64x48 --interval 100 --step 50");
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_NE(p.err.find("s.avi: 2 pictures, 2 titles, "), std::string::npos) << p.err;
}

// The window's 导出视频 hands the export job the panel's folder field, which may name a show
// file: the job plays it with its title card and holds, and a mistake in it is reported by
// its kind, with no file left behind.
TEST(Show, TheExportJobExportsAShowFileWithATitleCard) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "show_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  testsupport::TempDir d;
  Write(d.File("pics/red.png"), qRgb(200, 30, 30));
  std::ofstream(d.File("show.txt")) << "title Hello | 2s\npics/red.png hold=2s\n";
  RenderOptions o;
  o.folder = d.File("show.txt");
  o.output = d.File("w.avi");
  o.width = 96;
  o.height = 64;
  auto exportJob = [](const RenderOptions& opts) {
    std::promise<RenderResult> done;
    TExportJob job(opts, nullptr, [&](const RenderResult& r) { done.set_value(r); });
    return done.get_future().get();
  };
  const RenderResult r = exportJob(o);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.pictures, 1);
  EXPECT_EQ(r.titles, 1);
  EXPECT_NEAR(double(r.videoMs), 2 * (600 + 2000), 200);  // both holds of 2 s, not the interval
  ASSERT_TRUE(fs::is_regular_file(o.output));
  const auto frames = testsupport::FfmpegFrames(o.output, 96, 64, nullptr);
  ASSERT_GT(frames.size(), 40u);
  EXPECT_LT(Mean(frames[15]), 60.0) << "the title card: light text on the dark texture";
  EXPECT_GT(Mean(frames.back()), 60.0) << "then the red picture";

  o.output = d.File("bad.avi");
  std::ofstream(d.File("show.txt")) << "pics/red.png hold=never\n";
  const RenderResult bad = exportJob(o);
  EXPECT_EQ(bad.kind, ErrorKind::ShowFileMistake);
  EXPECT_NE(bad.error.find("show.txt:1: hold=never"), std::string::npos) << bad.error;
  EXPECT_FALSE(fs::exists(o.output));
}

// Fitted to the music, the fade to black ends with the video, not an interval after the last
// transition: the last picture stays in sight until its fade, and the video's last frame is
// black (--fit audio ends with the song, --fit beats on the last beat placed).
TEST(Show, TheFadeOutEndsWithTheVideoFittedToTheMusic) {
  testsupport::TempDir d;
  Write(d.File("pics/a.png"), qRgb(220, 220, 220));
  Write(d.File("pics/b.png"), qRgb(200, 200, 200));
  // 8 s of clicks at 120 bpm after 0.5 s of silence.
  testsupport::Exec({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                     "aevalsrc='if(lt(t,0.5),0,sin(2*PI*1000*t)*exp(-80*mod(t-0.5,0.5)))':s=44100:"
                     "d=8.5",
                     "-ac", "2", d.File("clicks.wav")});
  for (const char* fit : {"audio", "beats"}) {
    SCOPED_TRACE(fit);
    const std::string out = d.File(std::string(fit) + ".avi");
    const testsupport::Proc p =
        testsupport::Run(kBin + " render '" + d.File("pics") + "' -o '" + out +
                         "' --size 64x48 --interval 300 --fade-out 1 -q --fit " + fit +
                         " --audio '" + d.File("clicks.wav") + "'");
    ASSERT_EQ(p.code, 0) << p.err;
    const auto frames = testsupport::FfmpegFrames(out, 64, 48, nullptr);
    ASSERT_GT(frames.size(), 30u);
    EXPECT_LT(Mean(frames.back()), 8.0) << "black at the end";
    EXPECT_GT(Mean(frames[frames.size() - 15]), 100.0) << "in sight until the last second";
  }
}
