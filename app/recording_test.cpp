// The recording commands on a headless player and the virtual clock.
#include "app/recording.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "app/showsetup.h"
#include "platform/clock/realclock.h"
#include "platform/clock/virtualclock.h"
#include "player/headless.h"
#include "tests/support/process.h"
#include "tests/support/testsupport.h"

namespace app {

namespace fs = std::filesystem;

namespace {

void WritePictures(const std::string& dir, int n) {
  testsupport::PictureSet set;
  set.width = 40;
  set.height = 30;
  testsupport::WritePictures(dir, n, set);
}

// Solid pictures named in order; a colour of 0 writes a file that is not a picture.
void WriteColours(const std::string& dir, const std::vector<QRgb>& colours) {
  fs::create_directories(dir);
  for (size_t i = 0; i < colours.size(); ++i) {
    const std::string name = dir + "/p" + std::to_string(i) + ".png";
    if (!colours[i]) {
      std::ofstream(name) << "not a picture";
      continue;
    }
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(colours[i]);
    ASSERT_TRUE(img.save(QString::fromStdString(name)));
  }
}

// The colours of the video's frames at the centre of the player (80 x 60), in order, one
// entry per run of frames that show one of the colours; -1 for none of them.
std::vector<int> ColourRuns(const std::string& file, const std::vector<QRgb>& colours,
                            int* firstFrame = nullptr) {
  std::vector<int> runs;
  const auto frames = testsupport::FfmpegFrames(file, 80, 60, nullptr);
  for (size_t f = 0; f < frames.size(); ++f) {
    const uint8_t* px = frames[f].data() + (30 * 80 + 40) * 3;
    int which = -1;
    for (size_t i = 0; i < colours.size(); ++i) {
      const int dr = px[0] - qRed(colours[i]), dg = px[1] - qGreen(colours[i]),
                db = px[2] - qBlue(colours[i]);
      if (colours[i] && dr * dr + dg * dg + db * db < 300) which = int(i);
    }
    if (f == 0 && firstFrame) *firstFrame = which;
    if (which >= 0 && (runs.empty() || runs.back() != which)) runs.push_back(which);
  }
  return runs;
}

constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

// The window's part: a slideshow on a headless player whose end runs the Stop command. The
// virtual clock by default; the real one where the worker waits for the GUI thread, which
// lockstep time cannot do.
struct Rig : TRecordingHost, TSlideShowHost {
  std::unique_ptr<qclock::Clock> clockp;
  qclock::Clock& clock;
  player::HeadlessWindow wnd{clock, 80, 60};
  player::TCustomSlidePlayer player{wnd, clock};
  ClockShowTimer timer{clock, 1000};
  TSlideShow show{player, timer, *this};
  TRecordingControl ctrl{show, timer, player, wnd, clock, *this};
  std::vector<std::string> told, errors, messages, skipped;
  int armedChanges = 0;
  std::function<void()> onMessage;

  explicit Rig(bool realTime = false)
      : clockp(realTime ? std::unique_ptr<qclock::Clock>(std::make_unique<qclock::RealClock>())
                        : std::make_unique<qclock::VirtualClock>()),
        clock(*clockp) {
    ConfigurePlayerLikeMainWindow(player);
    player.SetStep(25);
    player.SetDelay(5);
    player.OnStart = [this](player::TCustomSlidePlayer&, gdi::Bitmap&, gdi::Bitmap&) {
      show.TransitionStarted();
    };
    player.OnStop = [this](player::TCustomSlidePlayer&) { show.TransitionStopped(); };
    show.StyleCount = effects::kEffectCount;
    show.Order = PlayOrder::Sequential;
  }
  ~Rig() override { ctrl.Shutdown(); }

  void WarnNoPictures(const std::string& t) override { told.push_back(t); }
  void EndOfShow() override { ctrl.Stop(); }
  void PictureSkipped(const std::string& path, const std::string&) override {
    skipped.push_back(path);
  }
  void Tell(const std::string& t) override { told.push_back(t); }
  void ShowError(const std::string& t) override { errors.push_back(t); }
  void SetArmed(bool) override { ++armedChanges; }
  void Tick() override { show.Tick(); }
  void PaintPlayer() override { wnd.PaintPending(); }
  void ProcessEvents() override { clock.ProcessMessages(); }
  void RecorderMessage(const std::string& text, const std::string& caption,
                       recorder::MsgIcon) override {
    messages.push_back(caption + ": " + text);
    if (onMessage) onMessage();
  }
  bool RunUntilDone(recorder::TScreenCam* cam) {
    return clock.RunUntil([&] { return !cam->Running() || cam->Finished(); }, 120000);
  }
};

int Frames(const std::string& file) {
  const std::string p =
      testsupport::Probe(file, "-count_frames -show_entries stream=nb_read_frames");
  const size_t at = p.find("nb_read_frames=");
  return at == std::string::npos ? -1 : std::stoi(p.substr(at + 15));
}

}  // namespace

TEST(Recording, NamesAndTrimming) {
  struct Case {
    const char* name;
    const char* last;
    const char* want;
  } cases[] = {
      {"show.avi", "/pics", "/pics/show.avi"},
      {"sub/show.avi", "/pics", "/pics/sub/show.avi"},
      {"/out/show.avi", "/pics", "/out/show.avi"},
      {" show.avi", "/pics", "/pics/ show.avi"},  // not trimmed
      {"show.avi", "", "show.avi"},  // nothing listed yet
      {"show.avi", "/", "/show.avi"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveVideoName(c.name, c.last), c.want) << c.name << " in " << c.last;
  EXPECT_EQ(TrimControls(" \t\r\n "), "");
  EXPECT_EQ(TrimControls("\t 视频.avi \n"), "视频.avi");
  EXPECT_EQ(TrimControls("a b"), "a b");
}

// A relative name lands in the folder listed; the show's end disarms and completes the file;
// Stop afterwards does nothing; a blank name starts nothing.
TEST(Recording, FilmsTheShowIntoTheFolderListed) {
  testsupport::TempDir dir;
  WritePictures(dir.path(), 3);
  Rig r;
  r.ctrl.Create(" \t", dir.path());
  EXPECT_EQ(r.told, std::vector<std::string>{"请先选择视频保存路径"});
  EXPECT_FALSE(r.ctrl.Armed());
  EXPECT_EQ(r.ctrl.Current(), nullptr);

  r.ctrl.Create("show.avi", dir.path());
  recorder::TScreenCam* cam = r.ctrl.Current();
  ASSERT_NE(cam, nullptr);
  EXPECT_TRUE(r.ctrl.Armed());
  EXPECT_TRUE(r.player.Busy());  // the first transition started before the recorder
  ASSERT_TRUE(r.RunUntilDone(cam));
  cam->StopAndWait();
  EXPECT_FALSE(r.ctrl.Armed());
  EXPECT_EQ(cam->Result(), 1);
  EXPECT_EQ(r.show.Shown(), 3);
  EXPECT_GE(Frames(dir.File("show.avi")), 25);  // three transitions and two holds of a second
  const int changes = r.armedChanges;
  r.ctrl.Stop();
  EXPECT_EQ(r.armedChanges, changes);
  EXPECT_TRUE(r.errors.empty() && r.messages.empty());
}

// A second Create video completes the first file before it starts the next recorder (and
// lets the finished one go).
TEST(Recording, SecondCreateCompletesTheFirst) {
  testsupport::TempDir dir;
  WritePictures(dir.path(), 4);
  Rig r;
  r.ctrl.Create(dir.File("a.avi"), dir.path());
  recorder::TScreenCam* first = r.ctrl.Current();
  r.clock.RunFor(1500);
  ASSERT_TRUE(first->Running());
  r.ctrl.Create(dir.File("b.avi"), dir.path());
  EXPECT_GE(Frames(dir.File("a.avi")), 10);
  recorder::TScreenCam* second = r.ctrl.Current();
  EXPECT_TRUE(second->Running() && r.ctrl.Armed());
  r.ctrl.Stop();
  EXPECT_FALSE(r.ctrl.Armed());
  ASSERT_TRUE(r.RunUntilDone(second));
  second->StopAndWait();
  EXPECT_EQ(second->Result(), 1);
}

// The worker's message is shown on the GUI thread while the worker waits; the recording's
// armed state ends with the failure. After Shutdown no one is asked.
TEST(Recording, RecorderMessagesReachTheGuiThread) {
  testsupport::TempDir dir;
  WritePictures(dir.path(), 2);
  Rig r(true);
  bool workerWaited = false;
  r.onMessage = [&] { workerWaited = !r.ctrl.Current()->Finished(); };
  r.ctrl.Create(dir.File("missing/x.avi"), dir.path());
  recorder::TScreenCam* cam = r.ctrl.Current();
  ASSERT_TRUE(r.clock.RunUntil([&] { return !r.messages.empty(); }, 5000));
  EXPECT_EQ(r.messages[0], std::string("Error: ") + recorder::kMsgCreate + "\n" +
                               dir.File("missing/x.avi") + ": No such file or directory");
  EXPECT_TRUE(workerWaited);
  ASSERT_TRUE(r.RunUntilDone(cam));
  EXPECT_EQ(cam->Result(), 0);
  EXPECT_FALSE(r.ctrl.Armed());

  r.ctrl.Shutdown();
  testing::internal::CaptureStderr();
  r.ctrl.Ui().Message("late", "Error", recorder::MsgIcon::Warning);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: late\n");
  EXPECT_EQ(r.messages.size(), 1u);
  r.ctrl.Create(dir.File("y.avi"), dir.path());  // nothing starts once shut down
  EXPECT_EQ(r.ctrl.Current(), cam);
  r.ctrl.Stop();
}

// After a preview, the video opens on the background and the first transition of the folder
// recorded, never on the picture the preview showed last.
TEST(Recording, AfterAPreviewTheVideoStartsFresh) {
  testsupport::TempDir dir;
  WriteColours(dir.File("preview"), {kYellow, kYellow});
  WriteColours(dir.File("show"), {kRed, kBlue});
  Rig r;
  r.show.SetFileIndex(0);
  r.show.LoadFolder(dir.File("preview"));
  r.show.UpdateTimer();
  r.clock.RunFor(2500);
  ASSERT_GE(r.show.Shown(), 1);

  r.ctrl.Create(dir.File("show.avi"), dir.File("show"));
  recorder::TScreenCam* cam = r.ctrl.Current();
  ASSERT_TRUE(r.RunUntilDone(cam));
  cam->StopAndWait();
  int first = 0;
  const std::vector<QRgb> colours{kYellow, kRed, kBlue};
  EXPECT_EQ(ColourRuns(dir.File("show.avi"), colours, &first), (std::vector<int>{1, 2}));
  EXPECT_EQ(first, -1);  // the background, the first transition beginning on it
}

// A broken picture in the middle of a recording is reported and skipped; every picture
// after it is in the video.
TEST(Recording, ABrokenPictureIsSkippedAndTheRecordingGoesOn) {
  testsupport::TempDir dir;
  const std::vector<QRgb> colours{kRed, 0, kGreen, kBlue};
  WriteColours(dir.File("show"), colours);
  Rig r;
  r.ctrl.Create(dir.File("show.avi"), dir.File("show"));
  recorder::TScreenCam* cam = r.ctrl.Current();
  ASSERT_TRUE(r.RunUntilDone(cam));
  cam->StopAndWait();
  EXPECT_EQ(cam->Result(), 1);
  EXPECT_EQ(r.skipped, std::vector<std::string>{dir.File("show") + "/p1.png"});
  EXPECT_EQ(ColourRuns(dir.File("show.avi"), colours), (std::vector<int>{0, 2, 3}));
}

}  // namespace app

namespace app {

// With a seed, the random order's choice for an entry follows from the seed and its place:
// a show started at any entry chooses there what the whole show chose.
TEST(Recording, SeededRandomOrderDrawsByPlace) {
  testsupport::TempDir dir;
  WritePictures(dir.path(), 6);
  auto styles = [&](int from, uint32_t seed) {
    Rig r;
    std::map<int, int> chosen;  // entry -> style
    r.player.OnStart = [&](player::TCustomSlidePlayer& p, gdi::Bitmap&, gdi::Bitmap&) {
      chosen[r.show.FileIndex() - 1] = p.Style();
      r.show.TransitionStarted();
    };
    r.show.Order = PlayOrder::Random;
    r.show.Seed = seed;
    r.show.SetFileIndex(from);
    r.show.LoadFolder(dir.path());
    r.show.Tick();
    EXPECT_TRUE(r.clock.RunUntil([&] { return r.show.Ended(); }, 600000));
    return chosen;
  };
  const std::map<int, int> whole = styles(0, 9);
  ASSERT_EQ(whole.size(), 6u);
  const std::map<int, int> tail = styles(3, 9);
  ASSERT_EQ(tail.size(), 3u);
  for (const auto& [entry, style] : tail) EXPECT_EQ(style, whole.at(entry)) << entry;
  EXPECT_NE(styles(0, 10), whole);
}

}  // namespace app
