// A folder of every picture format, some turned by their tags, some named as another format,
// rendered: every picture upright, in order, and the files passed over named in the summary.
#include <gtest/gtest.h>

#include <QImage>
#include <QTransform>
#include <filesystem>
#include <fstream>

#include "samples/picture_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Builds folders of small two-tone pictures, renders them with the program and reads the videos
// back to see which pictures appear, and in what order. An index into kColors is each picture's
// identity throughout: it picks the colour when the file is written, and Nearest, UprightPicture
// and Order recover it from decoded frames. The last part of the date test checks only the exit
// code and message for a sort key that is not accepted.
const std::string kBin = QIFENG_BIN;
// These must match the --size 160x120 passed to each render whose frames are decoded, and the
// probe points in UprightPicture are chosen for this size.
constexpr int kW = 160, kH = 120;

// The closest two entries are 127 apart in one channel, such as (255,128,0) and (255,255,0). Black
// is left out, so the dark half of a picture cannot pass for an entry.
const QRgb kColors[] = {qRgb(255, 0, 0),     qRgb(0, 255, 0),   qRgb(0, 0, 255),
                        qRgb(255, 255, 0),   qRgb(0, 255, 255), qRgb(255, 0, 255),
                        qRgb(255, 255, 255), qRgb(255, 128, 0), qRgb(128, 0, 255),
                        qRgb(128, 128, 128), qRgb(0, 128, 255), qRgb(128, 255, 0)};

// Upright: the top half in the colour, the bottom half black.
QImage Upright(QRgb c) {
  // 64x48 has the 4:3 shape of the video frame. The split into a coloured top and a black bottom
  // makes a quarter or half turn visible.
  QImage img(64, 48, QImage::Format_RGB32);
  img.fill(qRgb(0, 0, 0));
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 64; ++x) img.setPixel(x, y, c);
  return img;
}
// Stored so that orientation 6 (a quarter clockwise) makes it upright.
QImage StoredForSix(QRgb c) { return Upright(c).transformed(QTransform().rotate(-90)); }

QByteArray SvgOf(QRgb c) { return fixtures::Svg(64, 48, {{0, 0, 64, 24, c}}); }

// Gives the index of the closest colour by squared distance, or -1 if none is nearer than 60 per
// channel (10800). That leaves room for lossy coding, while black is 49152 from its closest entry,
// the grey, and so gives -1.
int Nearest(const uint8_t* p) {
  int best = -1, bestD = 3 * 60 * 60;
  for (int i = 0; i < int(std::size(kColors)); ++i) {
    const int dr = p[0] - qRed(kColors[i]), dg = p[1] - qGreen(kColors[i]),
              db = p[2] - qBlue(kColors[i]);
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestD) best = i, bestD = d;
  }
  return best;
}

// The picture a frame shows upright and whole, or -1: both top probes one colour, both
// bottom probes black.
int UprightPicture(const std::vector<uint8_t>& f) {
  // Three bytes a pixel, rows without padding: (66, 45) starts at byte (45 * 160 + 66) * 3 =
  // 21798.
  const auto at = [&](int x, int y) { return f.data() + (size_t(y) * kW + size_t(x)) * 3; };
  const int a = Nearest(at(66, 45)), b = Nearest(at(94, 45));
  const auto dark = [&](const uint8_t* p) { return p[0] < 40 && p[1] < 40 && p[2] < 40; };
  // The probes lie on both sides of the centre (80, 60). A picture on its side puts its black half
  // under one top probe, so a and b differ; one upside down gives -1 for both.
  if (a < 0 || a != b || !dark(at(66, 75)) || !dark(at(94, 75))) return -1;
  return a;
}

std::vector<int> Order(const std::string& video) {
  std::string warnings;
  const auto frames = testsupport::FfmpegFrames(video, kW, kH, &warnings);
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(warnings, "");
  std::vector<int> order;
  for (const auto& f : frames) {
    const int w = UprightPicture(f);
    // Blended frames give -1 and are skipped, and a held picture counts once: 0, 0, -1, 1, 1
    // becomes 0, 1. A picture that came back after another would be listed again and fail the
    // comparison.
    if (w >= 0 && (order.empty() || order.back() != w)) order.push_back(w);
  }
  return order;
}

}  // namespace

TEST(PictureFormats, EveryFormatRendersUprightAndInOrder) {
  testsupport::TempDir dir;
  const std::string pics = dir.File("pics");
  fs::create_directory(pics);
  using fixtures::Encode;
  const auto six = fixtures::ExifBlock(6);
  // The number that starts each picture's name equals its colour index, so name order must come
  // out as 0 to 11.
  const std::pair<const char*, QByteArray> files[] = {
      {"00.png", Encode(Upright(kColors[0]), "PNG")},
      {"01.jpg", fixtures::WithExif(Encode(StoredForSix(kColors[1]), "JPEG", 95), six)},
      {"02.bmp", Encode(Upright(kColors[2]), "BMP")},
      {"03.gif", fixtures::Gif(Upright(kColors[3]))},
      {"04.webp", fixtures::WithExif(Encode(StoredForSix(kColors[4]), "WEBP", 100), six)},
      {"05.tif", fixtures::TiffOriented(StoredForSix(kColors[5]), 6)},
      {"06.HEIC", fixtures::Heif(StoredForSix(kColors[6]), false, 6)},
      {"07.avif", fixtures::Heif(Upright(kColors[7]), true)},
      {"08.svg", SvgOf(kColors[8])},
      {"09 png named jpg.jpg", fixtures::WithExif(Encode(StoredForSix(kColors[9]), "PNG"), six)},
      {"10 webp named png.png", Encode(Upright(kColors[10]), "WEBP", 100)},
      {"11.tiff", Encode(Upright(kColors[11]), "TIFF")},
      {"clip.mov", "not a picture"},
      {"notes.txt", "not a picture"},
  };
  for (const auto& [name, bytes] : files) fixtures::WriteFile(pics + "/" + name, bytes);

  const std::string out = dir.File("show.avi");
  // Run without -q, since the summary on stderr is checked below.
  const testsupport::Proc p = testsupport::Run(kBin + " render '" + pics + "' -o '" + out +
                                               "' --size 160x120 --interval 300");
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_EQ(p.err.find("warning"), std::string::npos) << p.err;
  EXPECT_NE(p.err.find(": 12 pictures, "), std::string::npos) << p.err;
  EXPECT_NE(p.err.find("; passed over 2 files: 1 .mov, 1 .txt\n"), std::string::npos) << p.err;
  EXPECT_EQ(Order(out), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(PictureFormats, SortByDateAndRecursiveReachTheListing) {
  testsupport::TempDir dir;
  const std::string pics = dir.File("pics");
  fs::create_directories(pics + "/later");
  // Orientation 1 means no turn, so the tag adds only the date to an upright picture.
  const auto taken = [](QRgb c, const char* date) {
    return fixtures::WithExif(fixtures::Encode(Upright(c), "JPEG", 95),
                              fixtures::ExifBlock(1, date));
  };
  fixtures::WriteFile(pics + "/a.jpg", taken(kColors[0], "2022:01:01 00:00:00"));
  fixtures::WriteFile(pics + "/b.jpg", taken(kColors[1], "2020:01:01 00:00:00"));
  fixtures::WriteFile(pics + "/later/c.jpg", taken(kColors[2], "2021:01:01 00:00:00"));
  const std::string out = dir.File("show.avi");
  testsupport::Proc p = testsupport::Run(kBin + " render '" + pics + "' -o '" + out +
                                         "' --size 160x120 --interval 300 -q --sort date");
  ASSERT_EQ(p.code, 0) << p.err;
  // By name this would be 0, 1; the 2020 date puts b.jpg first. The picture in later/ must not
  // appear without --recursive.
  EXPECT_EQ(Order(out), (std::vector<int>{1, 0}));
  p = testsupport::Run(kBin + " render '" + pics + "' -o '" + out +
                       "' --size 160x120 --interval 300 -q --sort date --recursive");
  ASSERT_EQ(p.code, 0) << p.err;
  // The 2021 picture lands between the other two, so dates are compared across folders rather than
  // folder by folder.
  EXPECT_EQ(Order(out), (std::vector<int>{1, 2, 0}));
  p = testsupport::Run(kBin + " render '" + pics + "' -o '" + out + "' --sort size");
  EXPECT_EQ(p.code, 2);
  EXPECT_NE(p.err.find("--sort takes name or date, not 'size'"), std::string::npos) << p.err;
}
