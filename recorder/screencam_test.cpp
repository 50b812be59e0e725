#include "recorder/screencam.h"

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <sstream>

#include "platform/clock/virtualclock.h"
#include "player/headless.h"
#include "tests/support/process.h"
#include "tests/support/testsupport.h"

using namespace recorder;

namespace {

struct FakeUi : TRecorderUi {
  std::vector<std::string> messages;
  void Message(const std::string& text, const std::string& caption, MsgIcon) override {
    messages.push_back(caption + ": " + text);
  }
};

// The stream positions that hold a frame of their own, from the packets' times.
std::vector<int> Positions(const std::string& file) {
  const std::string out = testsupport::Probe(file, "-select_streams v -show_entries packet=pts");
  std::vector<int> pos;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("pts=", 0) == 0) pos.push_back(std::stoi(line.substr(4)));
  return pos;
}

struct Rig {
  qclock::VirtualClock clock;
  player::HeadlessWindow wnd{clock, 64, 48};
  FakeUi ui;
  testsupport::TempDir dir;
};

}  // namespace

TEST(CaptureIndex, RoundsHalvesToEven) {
  const std::pair<uint32_t, int32_t> cases[] = {{0, 0},   {49, 0},  {50, 0},  {51, 1},  {149, 1},
                                                {150, 2}, {250, 2}, {251, 3}, {350, 4}, {3000, 30}};
  for (auto [t, want] : cases) EXPECT_EQ(CaptureIndex(t, 100), want) << t;
}

TEST(BitmapToDIB, PackedLayouts) {
  gdi::Bitmap b = testsupport::Pattern(800, 600);
  PFrame f = BitmapToDIB(b, 32);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Header().Size, 40u);
  EXPECT_EQ(f->Header().Width, 800);
  EXPECT_EQ(f->Header().Height, 600);
  EXPECT_EQ(f->Header().BitCount, 32);
  EXPECT_EQ(f->Header().SizeImage, 1920000u);
  EXPECT_EQ(f->FormatSize(), 40u);
  // Bottom row first, as the bitmap stores it.
  uint32_t first;
  std::memcpy(&first, f->Pixels(), 4);
  EXPECT_EQ(first, b.Pixel(0, 599));

  PFrame g = BitmapToDIB(gdi::Bitmap(801, 3), 24);
  EXPECT_EQ(g->Header().SizeImage, 2404u * 3);
  PFrame p = BitmapToDIB(testsupport::Solid(5, 2, 0xFF0000), 8);
  EXPECT_EQ(p->ColorsUsed(), 256u);
  EXPECT_EQ(p->FormatSize(), 1064u);
  uint32_t entry;
  std::memcpy(&entry, p->data.get() + 40 + 4 * p->Pixels()[0], 4);
  EXPECT_EQ(entry, 0xFF0000u);  // the pixel's index names pure red in the table
  EXPECT_FALSE(BitmapToDIB(b, 12));
}

TEST(ScreenCam, RecordsOneFramePerIntervalInSimulatedTime) {
  Rig r;
  gdi::FillRect(r.wnd.Surface(), {0, 0, 64, 48}, 0x3366CC);
  const std::string file = r.dir.File("rec.avi");
  TScreenCam cam(r.wnd, r.clock, r.ui);
  int done = 0;
  cam.OnDone = [&](TScreenCam&) { ++done; };
  cam.Start({0, 0, 64, 48}, file, r.wnd);
  r.clock.RunFor(3000);
  cam.Stop();
  const uint32_t stopped = r.clock.Now();
  ASSERT_TRUE(r.clock.RunUntil([&] { return !cam.Running(); }, 1000));
  EXPECT_LE(r.clock.Now() - stopped, 10u);  // within one sleep slice
  EXPECT_EQ(done, 1);
  EXPECT_EQ(cam.Result(), 1);
  EXPECT_TRUE(r.ui.messages.empty());
  std::vector<int> want(31);
  for (int i = 0; i < 31; ++i) want[size_t(i)] = i;
  EXPECT_EQ(Positions(file), want);
}

TEST(ScreenCam, ALatePassLeavesAGapAndHalvesRoundToEven) {
  Rig r;
  const std::string file = r.dir.File("late.avi");
  uint32_t start = 0;
  bool delayed = false;
  // The pointer query runs inside each pass: delay the pass at 500 ms by 250 ms.
  TScreenCam cam(r.wnd, r.clock, r.ui, [&]() -> std::optional<gdi::Point> {
    if (!delayed && r.clock.Now() - start == 500) {
      delayed = true;
      r.clock.Sleep(250);
    }
    return gdi::Point{10, 10};
  });
  start = r.clock.Now();
  cam.Start({0, 0, 64, 48}, file, r.wnd);
  r.clock.RunFor(1000);
  cam.Stop();
  r.clock.RunUntil([&] { return !cam.Running(); }, 1000);
  // 500 ms writes 5; then 750 gives 8 (7.5 rounds to even), 850 gives 8 again and is not
  // written, 950 gives 10.
  EXPECT_EQ(Positions(file), (std::vector<int>{0, 1, 2, 3, 4, 5, 8, 10}));
}

TEST(ScreenCam, FolderThatDoesNotExistGivesTheMessageAndNoFile) {
  Rig r;
  const std::string file = r.dir.File("no/such/folder/rec.avi");
  TScreenCam cam(r.wnd, r.clock, r.ui);
  cam.Start({0, 0, 64, 48}, file, r.wnd);
  r.clock.RunUntil([&] { return !cam.Running(); }, 5000);
  EXPECT_EQ(cam.Result(), 0);
  EXPECT_EQ(r.ui.messages, (std::vector<std::string>{"Error: Error Creating AVI file\n" + file +
                                                     ": No such file or directory"}));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(ScreenCam, DestroyingWhileRecordingCompletesTheFile) {
  Rig r;
  const std::string file = r.dir.File("closed.avi");
  {
    TScreenCam cam(r.wnd, r.clock, r.ui);
    cam.Start({8, 8, 32, 24}, file, r.wnd);
    r.clock.RunFor(450);
  }
  EXPECT_EQ(Positions(file), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_NE(testsupport::Probe(file, "-show_entries stream=width,height").find("width=32"),
            std::string::npos);
}

TEST(ScreenCam, ArrowIsDrawnAtThePointerRelativeToTheRectangle) {
  gdi::Bitmap b = testsupport::Solid(30, 30, 0x808080);
  DrawArrow(b, 5, 7);
  EXPECT_EQ(b.Pixel(5, 7), 0x000000u);  // the tip
  EXPECT_EQ(b.Pixel(6, 9), 0xFFFFFFu);  // inside
  EXPECT_EQ(b.Pixel(4, 7), 0x808080u);
  DrawArrow(b, -3, 28);  // partly outside: clipped, no fault
}

// Work that fails while a recording winds down (a transition out of memory) neither leaves
// the recording thread running nor escapes the destructor; the file is complete.
TEST(ScreenCam, FailingWorkWhileStoppingIsPassedOnAndTheThreadEnds) {
  Rig r;
  const std::string file = r.dir.File("failing.avi");
  {
    TScreenCam cam(r.wnd, r.clock, r.ui);
    cam.Start({0, 0, 64, 48}, file, r.wnd);
    r.clock.RunFor(250);
    r.clock.Post([] { throw std::bad_alloc(); });
    EXPECT_THROW(cam.StopAndWait(), std::bad_alloc);
    EXPECT_FALSE(cam.Running());
  }
  {
    TScreenCam cam(r.wnd, r.clock, r.ui);
    cam.Start({0, 0, 64, 48}, r.dir.File("destroyed.avi"), r.wnd);
    r.clock.RunFor(250);
    r.clock.Post([] { throw std::bad_alloc(); });
  }  // the destructor waits the thread out
  EXPECT_FALSE(Positions(file).empty());
  EXPECT_FALSE(Positions(r.dir.File("destroyed.avi")).empty());
}

namespace {

// A sink that keeps a hash of each frame by its position.
struct Collect : media::VideoSink {
  std::map<int64_t, uint64_t>& frames;
  size_t bytes = 0;
  explicit Collect(std::map<int64_t, uint64_t>& f) : frames(f) {}
  bool Open(const std::string&, const uint8_t* sample) override {
    vfw::BITMAPINFOHEADER h;
    std::memcpy(&h, sample, sizeof h);
    bytes = h.SizeImage;
    return true;
  }
  bool WriteFrame(const void* pixels, int64_t position) override {
    uint64_t v = 1469598103934665603ull;
    for (size_t i = 0; i < bytes; ++i)
      v = (v ^ static_cast<const uint8_t*>(pixels)[i]) * 1099511628211ull;
    frames[position] = v;
    return true;
  }
  bool WriteAudio(const float*, int64_t) override { return false; }
  bool Close() override { return true; }
};

// Films a surface that a GUI timer repaints every 70 ms, at 30 frames a second, whole or as
// the part [first, end).
std::map<int64_t, uint64_t> FilmChanging(int64_t first, int64_t end) {
  Rig r;
  int n = 0;
  r.clock.SetGuiTimer(70, [&] {
    gdi::FillRect(r.wnd.Surface(), {0, 0, 64, 48}, uint32_t(++n * 0x010305));
  });
  std::map<int64_t, uint64_t> frames;
  TScreenCam cam(r.wnd, r.clock, r.ui);
  cam.Settings.FPlaybackRate = 30;
  cam.Settings.FRecordCursor = false;
  cam.Settings.SinkFactory = [&](const media::SinkSettings&) {
    return std::make_unique<Collect>(frames);
  };
  if (first > 0 || end >= 0) {
    cam.Settings.Origin = r.clock.Now();
    cam.Settings.FirstPosition = first;
    cam.Settings.EndPosition = end;
  }
  cam.Start({0, 0, 64, 48}, "unused", r.wnd);
  r.clock.RunUntil([&] { return !cam.Running() || r.clock.Now() >= 1000; }, 2000);
  cam.StopAndWait();
  EXPECT_EQ(cam.Result(), 1);
  return frames;
}

}  // namespace

// A part of a recording films, at each of its positions, what the whole recording filmed there.
TEST(ScreenCam, APartFilmsWhatTheWholeFilmedAtItsPositions) {
  const std::map<int64_t, uint64_t> whole = FilmChanging(0, -1);
  ASSERT_GE(whole.size(), 30u);
  const std::map<int64_t, uint64_t> part = FilmChanging(12, 20);
  ASSERT_EQ(part.size(), 8u);
  for (const auto& [pos, hash] : part) EXPECT_EQ(hash, whole.at(pos)) << pos;
  EXPECT_EQ(part.begin()->first, 12);
}
