// The program under faults: a disk that fills during a recording or a command, outputs that
// are devices, and broken pictures in the middle of a show (the command line goes on past
// them, the window's slideshow halts).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "app/exportjob.h"
#include "app/render.h"
#include "app/showrig.h"
#include "app/slideshow.h"
#include "platform/clock/virtualclock.h"
#include "platform/picture/picture.h"
#include "player/headless.h"
#include "recorder/screencam.h"
#include "samples/picture_fixtures.h"
#include "samples/picturegen.h"
#include "tests/support/process.h"
#include "tests/support/testsupport.h"

using namespace app;

namespace fs = std::filesystem;

namespace {

const std::string kBin = QIFENG_BIN;

// A small tmpfs mounted on a fresh folder for the length of the object.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& size) : path_(dir_.File("disk")) {
    fs::create_directory(path_);
    if (geteuid() != 0) {
      why_ = "needs root to mount a small tmpfs";
    } else if (mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
      why_ = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(path_)) n.push_back(e.path().filename().string());
    return n;
  }

 private:
  testsupport::TempDir dir_;
  std::string path_, why_;
  bool mounted_ = false;
};

#define REQUIRE_DISK(d) \
  if (!(d).Mounted()) GTEST_SKIP() << (d).Why()

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

int PacketCount(const std::string& file) {
  const std::string p = testsupport::Probe(
      file, "-count_packets -select_streams v -show_entries stream=nb_read_packets");
  const size_t at = p.find("nb_read_packets=");
  return at == std::string::npos ? -1 : std::stoi(p.substr(at + 16));
}

struct FakeUi : recorder::TRecorderUi {
  std::vector<std::string> messages;
  void Message(const std::string& text, const std::string& caption, recorder::MsgIcon) override {
    messages.push_back(caption + ": " + text);
  }
};

// Noise, so that every key frame is large and the disk fills after a few of them.
void FillNoise(gdi::Bitmap& b, uint32_t seed) {
  std::lock_guard<std::mutex> lock(b.CanvasLock());  // as the player paints the surface
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      b.SetPixel(x, y, seed >> 8);
    }
}

// Solid colours, one per good picture, told apart in a decoded frame by its centre.
const QRgb kColors[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0),
                        qRgb(255, 0, 255)};

int Which(const std::vector<uint8_t>& rgb, int w, int h) {
  const size_t at = (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 3;
  for (int i = 0; i < 5; ++i) {
    const int dr = rgb[at] - qRed(kColors[i]), dg = rgb[at + 1] - qGreen(kColors[i]),
              db = rgb[at + 2] - qBlue(kColors[i]);
    if (dr * dr + dg * dg + db * db < 300) return i;
  }
  return -1;
}

struct Broken {
  std::string name;
  QByteArray bytes;
};

// Every kind of broken file the loader tells apart, in each format it reads.
std::vector<Broken> BrokenFiles() {
  const QImage src = fixtures::Quadrants(64, 48);
  const QByteArray png = fixtures::Encode(src, "PNG"), jpg = fixtures::Encode(src, "JPEG", 90),
                   bmp = fixtures::Encode(src, "BMP"), ico = fixtures::Encode(src, "ICO");
  const QByteArray wmf = fixtures::Wmf(100, 80, {{10, 10, 50, 40, qRgb(255, 0, 0)}});
  const QByteArray emf = fixtures::Emf(100, 80, {{10, 10, 50, 40, qRgb(255, 0, 0)}});
  const QByteArray noise = fixtures::RandomBytes(3000, 7);
  QByteArray wide = fixtures::Encode(QImage(8, 8, QImage::Format_RGB32), "BMP");
  wide[18] = char(0x20), wide[19] = char(0x4E);  // 20000 pixels wide
  return {
      {"empty.png", {}},
      {"empty.emf", {}},
      {"cut.png", fixtures::CutShort(png, 0.6)},
      {"cut.jpg", fixtures::CutShort(jpg, 0.6)},
      {"cut.bmp", fixtures::CutShort(bmp, 0.6)},
      {"cut.ico", fixtures::CutShort(ico, 0.6)},
      {"cut.wmf", fixtures::CutShort(wmf, 0.6)},
      {"cut.emf", fixtures::CutShort(emf, 0.6)},
      {"bad.jpg", fixtures::Corrupt(jpg, 0.5, 7, 3)},
      {"bad.png", fixtures::Corrupt(png, 0.5, 5, 3)},
      {"noise.png", noise},
      {"noise.jpeg", noise},
      {"noise.bmp", noise},
      {"noise.ico", noise},
      {"noise.wmf", noise},
      {"noise.emf", noise},
      {"cut.gif", fixtures::CutShort(fixtures::Gif(src), 0.6)},
      {"cut.webp", fixtures::CutShort(fixtures::Encode(src, "WEBP"), 0.6)},
      {"cut.heic", fixtures::CutShort(fixtures::Heif(src, false), 0.6)},
      {"noise.svg", noise},
      {"wide.bmp", wide},
  };
}

// A folder of five good pictures (w x h) with the broken files between them, named so that
// the listing alternates: 000-good, 001-empty.png, ..., every fourth entry good. Returns the
// broken files' names in listing order.
std::vector<std::string> MixedFolder(const std::string& dir, int w, int h) {
  fs::create_directories(dir);
  std::vector<std::string> broken;
  const std::vector<Broken> files = BrokenFiles();
  int n = 0, good = 0;
  char name[64];
  for (size_t i = 0; i <= files.size(); ++i) {
    if (i % 4 == 0 && good < 5) {
      QImage img(w, h, QImage::Format_RGB32);
      img.fill(kColors[good]);
      std::snprintf(name, sizeof name, "%03d-good.%s", n++, good % 2 ? "jpg" : "png");
      EXPECT_TRUE(img.save(QString::fromStdString(dir + "/" + name), nullptr, 100));
      ++good;
    }
    if (i == files.size()) break;
    std::snprintf(name, sizeof name, "%03d-%s", n++, files[i].name.c_str());
    fixtures::WriteFile(dir + "/" + name, files[i].bytes);
    broken.push_back(name);
  }
  while (good < 5) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kColors[good++]);
    std::snprintf(name, sizeof name, "%03d-good.png", n++);
    EXPECT_TRUE(img.save(QString::fromStdString(dir + "/" + name)));
  }
  return broken;
}

// A slideshow host that records what the show reports.
struct RecordingHost : TSlideShowHost {
  void WarnNoPictures(const std::string&) override { ++noPictures; }
  void EndOfShow() override { ++ends; }
  void PictureSkipped(const std::string& path, const std::string& error) override {
    skipped.push_back(path);
    errors.push_back(error);
  }
  int noPictures = 0, ends = 0;
  std::vector<std::string> skipped, errors;
};

}  // namespace

TEST(DiskFull, RenderSaysSoInOneLineAndLeavesNoFile) {
  SmallDisk disk("256k");
  REQUIRE_DISK(disk);
  testsupport::TempDir dir;
  fs::create_directory(dir.File("pics"));
  for (int i = 0; i < 4; ++i)
    picturegen::Write(dir.File("pics"), picturegen::DemoSet()[size_t(i)], i + 1);
  // Every format: the one line names the output, never a temporary.
  struct Case {
    const char* name;
    const char* args;
    std::string message;
  };
  const Case cases[] = {
      {"show.avi", "", "Error Creating AVI file"},
      {"show.mp4", " --crf 0",
       "cannot write " + disk.File("show.mp4") + ": No space left on device"},
      {"show.gif", "", "cannot write " + disk.File("show.gif") + ": No space left on device"},
  };
  for (const auto& [name, args, message] : cases) {
    SCOPED_TRACE(name);
    const std::string out = disk.File(name);
    testsupport::Proc p = testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + out +
                                           "' --size 640x480 -q" + args);
    EXPECT_EQ(p.code, 1);
    const std::vector<std::string> lines = Lines(p.err);
    ASSERT_EQ(lines.size(), 1u) << p.err;
    EXPECT_EQ(lines[0].rfind("qifeng render: ", 0), 0u);
    EXPECT_NE(lines[0].find(message), std::string::npos) << lines[0];
    EXPECT_TRUE(disk.Names().empty()) << "neither the output nor its temporary stays";
  }
}

// The window's export on a full disk: the kind says so (the dialog chooses its text by it) and
// the message names the file the user chose, never the temporary's /proc/self/fd name.
TEST(DiskFull, TheExportJobSaysDiskFullByKind) {
  SmallDisk disk("256k");
  REQUIRE_DISK(disk);
  testsupport::TempDir dir;
  fs::create_directory(dir.File("pics"));
  for (int i = 0; i < 4; ++i)
    picturegen::Write(dir.File("pics"), picturegen::DemoSet()[size_t(i)], i + 1);
  for (const char* name : {"export.avi", "export.mp4"}) {
    SCOPED_TRACE(name);
    RenderOptions o;
    o.folder = dir.File("pics");
    o.output = disk.File(name);
    o.width = 640;
    o.height = 480;
    o.crf = 0;
    std::promise<RenderResult> done;
    TExportJob job(o, nullptr, [&](const RenderResult& r) { done.set_value(r); });
    const RenderResult r = done.get_future().get();
    EXPECT_EQ(r.kind, ErrorKind::DiskFull) << r.error;
    EXPECT_NE(r.error.find(o.output), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("/proc/self/fd"), std::string::npos) << r.error;
    EXPECT_TRUE(disk.Names().empty()) << "neither the output nor its temporary stays";
  }
}

TEST(DiskFull, RecordingKeepsTheFramesBeforeTheFailure) {
  SmallDisk disk("256k");
  REQUIRE_DISK(disk);
  qclock::VirtualClock clock;
  player::HeadlessWindow wnd(clock, 320, 240);
  FakeUi ui;
  const std::string file = disk.File("rec.avi");
  recorder::TScreenCam cam(wnd, clock, ui);
  cam.Start({0, 0, 320, 240}, file, wnd);
  // New noise every 100 ms: every frame is expensive until the disk is full.
  uint32_t seed = 1;
  ASSERT_TRUE(clock.RunUntil(
      [&] {
        if (clock.Now() % 100 == 0) FillNoise(wnd.Surface(), seed++);
        return !cam.Running();
      },
      120000))
      << "the recording never failed";
  EXPECT_EQ(cam.Result(), 0);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Error: Error Creating AVI file\n" + file +
                                                   ": No space left on device"}));
  ASSERT_TRUE(fs::exists(file));
  ASSERT_GT(cam.FramesWritten(), 0);
  EXPECT_EQ(PacketCount(file), cam.FramesWritten());
  std::string warnings;
  const auto frames = testsupport::FfmpegFrames(file, 320, 240, &warnings);
  EXPECT_EQ(warnings, "");
  EXPECT_GE(int(frames.size()), cam.FramesWritten());
}

TEST(BrokenPictures, RenderWarnsForEachAndShowsEveryGoodPictureInOrder) {
  testsupport::TempDir dir;
  const std::vector<std::string> broken = MixedFolder(dir.File("pics"), 96, 72);
  const std::string out = dir.File("show.avi");
  testsupport::Proc p = testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + out +
                                         "' --size 160x120 -q");
  ASSERT_EQ(p.code, 0) << p.err;
  const std::vector<std::string> lines = Lines(p.err);
  ASSERT_EQ(lines.size(), broken.size()) << p.err;
  for (size_t i = 0; i < broken.size(); ++i)
    EXPECT_EQ(lines[i].rfind("qifeng render: warning: skipped " + broken[i] + ": ", 0), 0u)
        << lines[i];

  std::string warnings;
  const auto frames = testsupport::FfmpegFrames(out, 160, 120, &warnings);
  EXPECT_EQ(warnings, "");
  std::vector<int> order;
  for (const auto& f : frames) {
    const int w = Which(f, 160, 120);
    if (w >= 0 && (order.empty() || order.back() != w)) order.push_back(w);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));

  // --strict stops at the first broken file, names it, and writes nothing.
  const std::string strictOut = dir.File("strict.avi");
  p = testsupport::Run(kBin + " render '" + dir.File("pics") + "' -o '" + strictOut +
                       "' --strict -q");
  EXPECT_EQ(p.code, 1);
  ASSERT_EQ(Lines(p.err).size(), 1u) << p.err;
  EXPECT_EQ(p.err.rfind("qifeng render: " + broken[0] + ": ", 0), 0u) << p.err;
  EXPECT_FALSE(fs::exists(strictOut));
}

// The window's slideshow: each broken picture is reported with the loader's message and
// skipped, and the show goes on to its end.
TEST(BrokenPictures, WindowShowReportsEachAndGoesOn) {
  testsupport::TempDir dir;
  for (const Broken& b : BrokenFiles()) {
    SCOPED_TRACE(b.name);
    const std::string folder = dir.File(b.name + ".d");
    fs::create_directory(folder);
    ASSERT_TRUE(fixtures::Quadrants(40, 30).save(QString::fromStdString(folder + "/a-good.png")));
    fixtures::WriteFile(folder + "/b-" + b.name, b.bytes);
    ASSERT_TRUE(fixtures::Quadrants(40, 30).save(QString::fromStdString(folder + "/c-good.png")));

    RecordingHost host;
    ShowRig rig(80, 60, 1000, host);
    TSlideShow& show = rig.show;
    show.LoadFolder(folder);
    ASSERT_EQ(show.FileIndex(), 1);
    show.UpdateTimer();
    rig.clock.RunUntil([&] { return host.ends > 0; }, 10000);
    EXPECT_EQ(host.skipped, std::vector<std::string>{folder + "/b-" + b.name});
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].rfind("b-" + b.name + ": ", 0), 0u) << host.errors[0];
    EXPECT_EQ(show.Shown(), 2);  // both good pictures
    EXPECT_EQ(host.ends, 1);
    EXPECT_EQ(host.noPictures, 0);
  }
}

// A pipe, a device or a broken link under a picture's name, found in the listing or swapped in
// after it, is named as a picture that cannot be read (never opened in a way that waits), in the
// window's show and in a render; the show goes on with the others.
TEST(BrokenPictures, PipesAndDevicesNamedAsPicturesAreSaid) {
  testsupport::TempDir dir;
  const std::string folder = dir.File("pics");
  fs::create_directory(folder);
  for (const char* n : {"a.png", "c.png", "d.png", "e.png"})
    ASSERT_TRUE(fixtures::Quadrants(40, 30).save(QString::fromStdString(folder + "/" + n)));
  ASSERT_EQ(mkfifo((folder + "/b.jpg").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", folder + "/bb.png");
  fs::create_symlink(folder + "/nowhere.png", folder + "/ba.png");

  RecordingHost host;
  ShowRig rig(80, 60, 1000, host);
  TSlideShow& show = rig.show;
  show.LoadFolder(folder);
  // d.png becomes a pipe after the listing, before its turn.
  fs::remove(folder + "/d.png");
  ASSERT_EQ(mkfifo((folder + "/d.png").c_str(), 0600), 0);
  show.UpdateTimer();
  rig.clock.RunUntil([&] { return host.ends > 0; }, 20000);
  EXPECT_EQ(host.errors,
            (std::vector<std::string>{"b.jpg: it is a pipe (FIFO), not a picture file",
                                      "ba.png: it is a broken link, not a picture file",
                                      "bb.png: it is a character device, not a picture file",
                                      "d.png: it is a pipe (FIFO), not a picture file"}));
  EXPECT_EQ(host.skipped, (std::vector<std::string>{folder + "/b.jpg", folder + "/ba.png",
                                                    folder + "/bb.png", folder + "/d.png"}));
  EXPECT_EQ(show.Shown(), 3);  // a, c and e
  EXPECT_EQ(host.ends, 1);

  testsupport::Proc p = testsupport::Run(kBin + " render '" + folder + "' -o '" +
                                         dir.File("show.avi") + "' --size 80x60 -q");
  EXPECT_EQ(p.code, 0) << p.err;
  EXPECT_EQ(p.err,
            "qifeng render: warning: skipped b.jpg: it is a pipe (FIFO), not a picture file\n"
            "qifeng render: warning: skipped ba.png: it is a broken link, not a picture file\n"
            "qifeng render: warning: skipped bb.png: it is a character device, not a picture file\n"
            "qifeng render: warning: skipped d.png: it is a pipe (FIFO), not a picture file\n");
  p = testsupport::Run(kBin + " render '" + folder + "' -o '" + dir.File("strict.avi") +
                       "' --size 80x60 -q --strict");
  EXPECT_EQ(p.code, 1);
  EXPECT_EQ(p.err, "qifeng render: b.jpg: it is a pipe (FIFO), not a picture file\n");
}

// A picture removed after the listing: the window's show passes over it without a word (the
// picture before is shown again), a render says so and --strict stops, in parts or not.
TEST(BrokenPictures, APictureRemovedAfterTheListingIsSaidByTheRender) {
  testsupport::TempDir dir;
  const std::string folder = dir.File("pics");
  fs::create_directory(folder);
  for (const char* n : {"a.png", "b.png", "c.png", "d.png"})
    ASSERT_TRUE(fixtures::Quadrants(40, 30).save(QString::fromStdString(folder + "/" + n)));

  RecordingHost host;
  ShowRig rig(80, 60, 1000, host);
  rig.show.LoadFolder(folder);
  const ShowInput input = ResolveShow(folder);
  fs::remove(folder + "/c.png");
  rig.show.UpdateTimer();
  rig.clock.RunUntil([&] { return host.ends > 0; }, 20000);
  EXPECT_TRUE(host.errors.empty()) << host.errors[0];
  EXPECT_EQ(host.ends, 1);

  const std::string gone = "c.png: it was removed after the pictures were listed";
  for (const bool strict : {false, true})
    for (const int jobs : {1, 3}) {
      SCOPED_TRACE(std::string(strict ? "strict, " : "") + std::to_string(jobs) + " jobs");
      RenderOptions o;
      o.folder = folder;
      o.output = dir.File("show.avi");
      o.width = 80;
      o.height = 60;
      o.strict = strict;
      o.jobs = jobs;
      const RenderResult res = RenderShow(o, input);
      if (strict) {
        EXPECT_EQ(res.kind, ErrorKind::PicturesUnreadable);
        EXPECT_EQ(res.error, gone);
      } else {
        EXPECT_TRUE(res.ok()) << res.error;
        EXPECT_EQ(res.warnings, std::vector<std::string>{gone});
        EXPECT_EQ(res.pictures, 3);
      }
    }
}

// A full disk under every command that writes files: the failure is reported and nothing
// half written stays. Small outputs matter most: their bytes sit in a buffer until the end.
TEST(DiskFull, CommandsReportItAndLeaveNoPartialFile) {
  SmallDisk disk("64k");
  REQUIRE_DISK(disk);
  testsupport::TempDir dir;
  const std::string a = dir.File("a.png"), b = dir.File("b.png");
  ASSERT_TRUE(fixtures::Quadrants(32, 24).save(QString::fromStdString(a)));
  ASSERT_TRUE(fixtures::Quadrants(32, 24).mirrored().save(QString::fromStdString(b)));
  {
    std::ofstream fill(disk.File("filler"), std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && fill; ++i) fill << block << std::flush;
  }
  const std::string ab = " --style 3 --from '" + a + "' --to '" + b + "' ";
  const std::string cases[] = {
      kBin + " frame" + ab + "--progress 50 -o '" + disk.File("f.png") + "'",
      kBin + " transition" + ab + "--step 50 -o '" + disk.File("t%d.png") + "'",
      kBin + " transition" + ab + "--step 50 -o '" + disk.File("t.raw") + "'",
      "head -c 30720 /dev/zero | " + kBin + " encode --size 64x40 -i - -o '" + disk.File("e.avi") +
          "'",
  };
  for (const std::string& c : cases) {
    testsupport::Proc p = testsupport::Run(c);
    EXPECT_EQ(p.code, 1) << c << "\n" << p.err;
    EXPECT_EQ(Lines(p.err).size(), 1u) << p.err;
    EXPECT_NE(p.err.find("cannot "), std::string::npos) << p.err;
    EXPECT_EQ(disk.Names(), std::vector<std::string>{"filler"}) << c;
  }
}

// As root, an output that is a device must stay one: the commands that rename a finished
// file into place refuse it, and a failed write removes no device.
TEST(Outputs, DevicesAreNeverReplacedOrRemoved) {
  testsupport::TempDir dir;
  const std::string null = dir.File("null.avi"),
                    full = dir.File("full");  // named as a video, so only being a device refuses it
  if (geteuid() != 0 || mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "needs root to make device nodes";
  fs::create_directory(dir.File("pics"));
  const std::string a = dir.File("pics/a.png"), b = dir.File("pics/b.png");
  ASSERT_TRUE(fixtures::Quadrants(32, 24).save(QString::fromStdString(a)));
  ASSERT_TRUE(fixtures::Quadrants(32, 24).mirrored().save(QString::fromStdString(b)));
  const std::string ab = " --style 3 --from '" + a + "' --to '" + b + "' ";
  struct Case {
    std::string cmd;
    int code;
    std::string says;
  } cases[] = {
      {kBin + " render '" + dir.File("pics") + "' --size 64x48 -q -o '" + null + "'", 1,
       "not a regular file"},
      {"head -c 30720 /dev/zero | " + kBin + " encode --size 64x40 -i - -o '" + null + "'", 1,
       "not a regular file"},
      {kBin + " frame" + ab + "--progress 50 -o '" + full + "'", 1, "cannot write"},
      {kBin + " transition" + ab + "--step 50 -o '" + full + "'", 1, "cannot write"},
      {kBin + " frame" + ab + "--progress 50 -o '" + null + "'", 0, ""},
  };
  for (const Case& c : cases) {
    testsupport::Proc p = testsupport::Run(c.cmd);
    EXPECT_EQ(p.code, c.code) << c.cmd << "\n" << p.err;
    EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
    for (const std::string& d : {null, full}) {
      struct stat st;
      EXPECT_TRUE(lstat(d.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) << d << " after " << c.cmd;
    }
  }
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_TRUE(e.path().filename() == "null.avi" || e.path().filename() == "full" ||
                e.path().filename() == "pics")
        << e.path() << " left behind";
}

namespace {

// A mono 8 kHz WAV of 8-bit samples: a kick on every beat at 100 bpm, or a plain tone.
void WriteSong(const std::string& path, int seconds, bool beat) {
  const uint32_t rate = 8000, n = rate * uint32_t(seconds);
  std::string wav = "RIFF";
  auto le = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) wav += char(v >> (8 * i));
  };
  le(36 + n, 4);
  wav += "WAVEfmt ";
  le(16, 4), le(1, 2), le(1, 2), le(rate, 4), le(rate, 4), le(1, 2), le(8, 2);
  wav += "data";
  le(n, 4);
  for (uint32_t i = 0; i < n; ++i) {
    const double t = double(i) / rate, m = std::fmod(t, 0.6);
    const double v =
        beat ? 0.8 * std::sin(2 * M_PI * (50 + 120 * std::exp(-30 * m)) * t) * std::exp(-8 * m)
             : 0.3 * std::sin(2 * M_PI * 440 * t);
    wav += char(uint8_t(std::lround(128 + 127 * v)));
  }
  std::ofstream(path, std::ios::binary) << wav;
}

// The frames a render's summary line gives.
int FramesOf(const std::string& err) {
  const size_t at = err.find(" frames, ");
  if (at == std::string::npos) return -1;
  const size_t from = err.rfind(' ', at - 1);
  return std::stoi(err.substr(from + 1, at - from - 1));
}

}  // namespace

// Holds, intervals and fitted times past 1000 s, up to the longest an option takes, end the
// show with its frames: two 8 x 8 pictures at one frame a second, each 600 ms of transition
// and its hold (the last frame at the show's end).
TEST(LongTimes, EveryHoldUpToTheLongestEndsWithItsFrames) {
  testsupport::TempDir dir;
  const std::string pics = dir.File("pics"), one = dir.File("one");
  fs::create_directory(pics);
  fs::create_directory(one);
  for (const char* n : {"a.png", "b.png"})
    ASSERT_TRUE(fixtures::Quadrants(8, 8).save(QString::fromStdString(pics + "/" + n)));
  ASSERT_TRUE(fixtures::Quadrants(8, 8).save(QString::fromStdString(one + "/a.png")));
  std::ofstream(dir.File("show.txt")) << "pics/a.png hold=1001s\npics/b.png hold=3600s\n";
  WriteSong(dir.File("tone.wav"), 1010, false);
  WriteSong(dir.File("beat.wav"), 1005, true);
  struct Case {
    std::string input, args;
    int frames;
    std::string says;
  } cases[] = {
      {pics, "--interval 999000", 2000, ""},
      {pics, "--interval 1000000", 2002, ""},
      {pics, "--interval 1001000", 2004, ""},
      {pics, "--interval 3600000", 7202, ""},
      {dir.File("show.txt"), "", 4603, ""},
      // One picture held the whole of a song of 1010 s.
      {one, "--audio '" + dir.File("tone.wav") + "' --fit audio", 1010, "held 1009.40 s"},
      // One picture held 1000 s, the video ending on the beat after it.
      {one, "--interval 1000000 --audio '" + dir.File("beat.wav") + "' --fit beats", 1001,
       "1 of 1 pictures placed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string out = dir.File("show.avi");
    const testsupport::Proc p = testsupport::Run("timeout 300 " + kBin + " render '" + c.input +
                                                 "' -o '" + out + "' --size 8x8 --fps 1 " + c.args);
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(FramesOf(p.err), c.frames) << p.err;
    EXPECT_EQ(PacketCount(out), c.frames);
    EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
  }
}

// No input is ever the output: a picture (through a link), a song, the show file, or any of
// them under another name (a hard link) is refused with one line and left as it was.
TEST(Outputs, NoInputIsEverReplaced) {
  testsupport::TempDir dir;
  const std::string pics = dir.File("pics");
  fs::create_directory(pics);
  ASSERT_TRUE(fixtures::Quadrants(16, 12).save(QString::fromStdString(pics + "/a.png")));
  ASSERT_TRUE(fixtures::Quadrants(16, 12).mirrored().save(QString::fromStdString(pics + "/b.png")));
  WriteSong(dir.File("song.mp4"), 3, false);  // a WAV, whatever its name says
  ASSERT_EQ(link(dir.File("song.mp4").c_str(), dir.File("same-song.webm").c_str()), 0);
  std::ofstream(dir.File("list.mp4")) << "pics/a.png\npics/b.png\n";
  ASSERT_EQ(symlink((pics + "/a.png").c_str(), dir.File("picture.avi").c_str()), 0);
  const auto bytes = [](const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string song = bytes(dir.File("song.mp4")), list = bytes(dir.File("list.mp4")),
                    picture = bytes(pics + "/a.png");
  struct Case {
    std::string input, output, args;
  } cases[] = {
      {pics, "picture.avi", ""},
      {pics, "song.mp4", "--audio '" + dir.File("song.mp4") + "'"},
      {pics, "same-song.webm", "--audio '" + dir.File("song.mp4") + "'"},
      {dir.File("list.mp4"), "list.mp4", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string out = dir.File(c.output);
    const testsupport::Proc p = testsupport::Run(kBin + " render '" + c.input + "' -o '" + out +
                                                 "' --size 16x12 -q " + c.args);
    EXPECT_EQ(p.code, 1) << p.err;
    EXPECT_EQ(Lines(p.err),
              std::vector<std::string>{"qifeng render: " + out +
                                       (c.output == "picture.avi" ? " is one of the input pictures"
                                                                  : " is one of the input files")});
  }
  EXPECT_EQ(bytes(dir.File("song.mp4")), song);
  EXPECT_EQ(bytes(dir.File("list.mp4")), list);
  EXPECT_EQ(bytes(pics + "/a.png"), picture);
}

// Input made to mislead or flood: each case ends at once with its exit code and lines as
// given (or a line that starts so), whatever it holds.
TEST(HostileInput, EachIsOneClearAnswer) {
  testsupport::TempDir dir;
  const std::string pics = dir.File("pics");
  fs::create_directory(pics);
  ASSERT_TRUE(fixtures::Quadrants(8, 8).save(QString::fromStdString(pics + "/a.png")));
  ASSERT_TRUE(fixtures::Quadrants(8, 8).mirrored().save(QString::fromStdString(pics + "/b.png")));
  WriteSong(dir.File("song.wav"), 3, false);
  const auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir.File(name), std::ios::binary) << bytes;
    return dir.File(name);
  };
  put("frames3.raw", std::string(3 * 4 * 4 * 4, 'x'));  // three 4 x 4 frames
  {
    std::ofstream f(dir.File("many.raw"), std::ios::binary);  // one frame past the limit, sparse
    f.seekp(int64_t(20000001) * 4 - 1);
    f.put('\0');
  }
  const std::string longName(1 << 20, 'n');
  const std::string broken = dir.File("broken");
  fs::create_directory(broken);
  for (int i = 0; i < 150; ++i) put("broken/" + std::to_string(1000 + i) + ".png", "x");
  fs::copy_file(pics + "/a.png", broken + "/0.png");
  // An SVG naming a FIFO: never opened (it would block), said once for each time it is read.
  ASSERT_EQ(mkfifo(dir.File("fifo.png").c_str(), 0600), 0);
  const std::string svg =
      put("r.svg",
          "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
          "width='8' height='8'><image width='8' height='8' xlink:href='" +
              dir.File("fifo.png") + "'/></svg>");
  const std::string refused = "qifeng frame: warning: r.svg: a reference to '" +
                              dir.File("fifo.png") + "' outside the SVG is not followed";
  const std::string render = kBin + " render '" + pics + "' -o '" + dir.File("o.mp4") +
                             "' --size 8x8 -q --audio '" + dir.File("song.wav") + "'";
  struct Case {
    std::string cmd;
    int code;
    std::vector<std::string> lines;  // each line starts so; "" for any
  } cases[] = {
      {kBin + " encode --size 4x4 -i /dev/zero -o '" + dir.File("e.avi") + "'",
       1,
       {"qifeng encode: /dev/zero: a device, not a file or pipe of frames"}},
      {kBin + " encode --size 1x1 -i '" + dir.File("many.raw") + "' -o '" + dir.File("e.avi") + "'",
       1,
       {"qifeng encode: " + dir.File("many.raw") +
        " holds more than the limit of 20000000 frames (--frames N takes the first N)"}},
      {kBin + " encode --size 4x4 --frames 2 -i '" + dir.File("frames3.raw") + "' -o '" +
           dir.File("e.avi") + "'",
       0,
       {}},
      {"cat '" + dir.File("frames3.raw") + "' | " + kBin +
           " encode --size 4x4 --frames 2 -i - -o '" + dir.File("e.avi") + "'",
       0,
       {}},
      {"timeout 60 " + kBin + " frame --style 3 --from '" + svg + "' --to '" + svg +
           "' --progress 50 -o '" + dir.File("f.png") + "'",
       0,
       {refused, refused}},
      {render + " --audio-fade 0x10", 2, {"qifeng render: --audio-fade takes seconds"}},
      {render + " --audio-fade +5", 2, {"qifeng render: --audio-fade takes seconds"}},
      {render + " --audio-fade ' 5'", 2, {"qifeng render: --audio-fade takes seconds"}},
      {render + " --audio-fade 1e1", 2, {"qifeng render: --audio-fade takes seconds"}},
      {render + " --audio-fade -0", 2, {""}},
      {render + " --audio-fade 1.5 --style 0005", 0, {}},
      {kBin + " render '" + put("zeros.txt", "pics/a.png effect=0005\npics/b.png effect=005\n") +
           "' -o '" + dir.File("z.avi") + "' --size 8x8 -q",
       0,
       {}},
      {kBin + " render '" + put("nul.txt", std::string("pics/a.png\0.png\n", 16)) + "' -o '" +
           dir.File("n.avi") + "' -q",
       1,
       {"qifeng render: " + dir.File("nul.txt") + ": not a show file (line 1 is not UTF-8 text)"}},
      {kBin + " render '" + put("long.txt", longName + ".png\n") + "' -o '" + dir.File("l.avi") +
           "' -q",
       1,
       {"qifeng render: " + dir.File("long.txt") + ":1: no such picture 'nnn"}},
      {kBin + " render '" + broken + "' -o '" + dir.File("b.avi") + "' --size 8x8 -q", 0,
       std::vector<std::string>(100, "qifeng render: warning: skipped 1")},
  };
  cases[std::size(cases) - 1].lines.push_back(
      "qifeng render: warning: 50 more warnings not shown (150 pictures skipped in all)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd.substr(0, 300));
    const vfwtest::Proc p = vfwtest::Run(c.cmd);
    EXPECT_EQ(p.code, c.code) << p.err.substr(0, 2000);
    const std::vector<std::string> lines = Lines(p.err);
    ASSERT_EQ(lines.size(), c.lines.size()) << p.err.substr(0, 2000);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i].substr(0, 300);
      EXPECT_LE(lines[i].size(), 1200u);
    }
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// A graphic that claims a size and holds no pixels: its transition needs three bitmaps of
// that size.
struct Claimed : TGraphic {
  int32_t Width() const override { return 14142; }
  int32_t Height() const override { return 14142; }
  void Draw(gdi::Bitmap&, const gdi::Rect&) const override {}
};

}  // namespace

// Under a data limit far below what decoding every picture at once would take, a render
// fits its threads and read-ahead to it: every picture is in the video, nothing is said to
// be corrupt, no thread that could not start ends it.
TEST(OutOfMemory, ARenderUnderATightLimitShowsEveryPicture) {
  testsupport::TempDir dir;
  const std::string folder = dir.File("pics");
  fs::create_directory(folder);
  for (int i = 0; i < 8; ++i) {
    QImage img(4000, 3000, QImage::Format_RGB32);
    img.fill(qRgb(30 * i, 100, 50));
    ASSERT_TRUE(img.save(QString::fromStdString(folder + "/p" + std::to_string(i) + ".png")));
  }
  const std::string out = dir.File("show.avi");
  const testsupport::ChildRun r = testsupport::RunWithDataLimit(size_t(300) << 20, [&] {
    const testsupport::Proc p =
        testsupport::Run(kBin + " render '" + folder + "' -o '" + out + "' --size 160x120");
    return std::to_string(p.code) + "\n" + p.err;
  });
  EXPECT_TRUE(r.exited) << "the child died (signal " << r.signal << ")";
  EXPECT_EQ(r.output.rfind("0\n", 0), 0u) << r.output;
  EXPECT_NE(r.output.find("8 pictures, 128 frames"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("skipped"), std::string::npos) << r.output;
}

// Memory runs out while the transition to a picture is prepared: that picture is skipped
// with the memory line, the show goes on, nothing aborts. In a child under a data limit.
TEST(OutOfMemory, APictureWhoseTransitionDoesNotFitIsSkipped) {
  testsupport::TempDir dir;
  const std::string folder = dir.File("pics");
  fs::create_directory(folder);
  for (const char* n : {"a.png", "b.png", "c.png"})
    ASSERT_TRUE(fixtures::Quadrants(40, 30).save(QString::fromStdString(folder + "/" + n)));
  const testsupport::ChildRun r = testsupport::RunWithDataLimit(size_t(1) << 30, [&] {
    std::string report;
    try {
      RecordingHost host;
      ShowRig rig(80, 60, 100, host);
      TSlideShow& show = rig.show;
      show.Preparer = [](int index, const std::string&) -> PrepareFn {
        if (index != 1) return nullptr;
        return [](GraphicPtr) -> GraphicPtr { return std::make_shared<Claimed>(); };
      };
      show.LoadFolder(folder);
      show.UpdateTimer();
      rig.clock.RunUntil([&] { return host.ends > 0; }, 60000);
      for (const std::string& e : host.errors) report += e + "\n";
      report += "shown " + std::to_string(show.Shown()) + (host.ends > 0 ? " ended" : "");
    } catch (const std::exception& e) {
      report = std::string("escaped: ") + e.what();
    }
    return report;
  });
  EXPECT_TRUE(r.exited) << "the child died (signal " << r.signal << ")";
  EXPECT_EQ(r.output, "b.png: not enough memory for b.png (14142 \u00D7 14142)\nshown 2 ended");
}
#endif
