#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "platform/picture/bgtile.h"
#include "platform/picture/picture.h"
#include "samples/picture_fixtures.h"
#include "tests/support/testsupport.h"

namespace {

using fixtures::MetaRect;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
constexpr uint32_t kFill = 0x123456;

// Draws g onto a bitmap filled with kFill, as the player does.
gdi::Bitmap Drawn(const TGraphic& g) {
  gdi::Bitmap b(g.Width(), g.Height());
  b.Fill(kFill);
  g.Draw(b, 0, 0);
  return b;
}

bool Near(uint32_t a, uint32_t b, int tol) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol) return false;
  return true;
}

// The colours at the centres of the four quadrants: TL, TR, BL, BR.
std::array<uint32_t, 4> Quads(const gdi::Bitmap& b) {
  const int w = b.Width(), h = b.Height();
  return {b.Pixel(w / 4, h / 4) & 0xFFFFFF, b.Pixel(3 * w / 4, h / 4) & 0xFFFFFF,
          b.Pixel(w / 4, 3 * h / 4) & 0xFFFFFF, b.Pixel(3 * w / 4, 3 * h / 4) & 0xFFFFFF};
}

void ExpectQuads(const gdi::Bitmap& b, std::array<uint32_t, 4> want, int tol) {
  const auto got = Quads(b);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Near(got[i], want[i], tol)) << "quadrant " << i << ": " << std::hex << got[i] << " want " << want[i];
}

std::string ErrorOf(const std::string& path) {
  try {
    LoadGraphic(path);
  } catch (const PictureError& e) {
    return e.what();
  }
  return "(no error)";
}

class PictureTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const QByteArray& bytes) {
    const std::string p = dir.File(name);
    fixtures::WriteFile(p, bytes);
    return p;
  }
  testsupport::TempDir dir;
};

TEST_F(PictureTest, RasterFormatsLoadWithTheirSizeAndPixels) {
  const QImage src = fixtures::Quadrants(40, 30);
  struct Case {
    const char* name;
    const char* format;
    int tol;
  } cases[] = {{"a.png", "PNG", 0}, {"b.JPG", "JPEG", 12}, {"c.jpeg", "JPEG", 12},
               {"d.Bmp", "BMP", 0}, {"e.ICO", "ICO", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = LoadGraphic(Put(c.name, fixtures::Encode(src, c.format, 95)));
    ASSERT_EQ(g->Width(), 40);
    ASSERT_EQ(g->Height(), 30);
    EXPECT_FALSE(g->Empty());
    ExpectQuads(Drawn(*g), {kRed, kGreen, kBlue, kWhite}, c.tol);
  }
}

TEST_F(PictureTest, TransparentPixelsShowWhatWasThere) {
  QImage img(4, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgba(255, 0, 0, 255));
  img.setPixel(1, 0, qRgba(0, 255, 0, 0));
  img.setPixel(2, 0, qRgba(0, 0, 255, 128));
  img.setPixel(3, 0, qRgba(255, 255, 255, 0));
  for (const char* name : {"t.png", "t.ico"}) {
    SCOPED_TRACE(name);
    const QByteArray bytes = std::string(name) == "t.png" ? fixtures::Encode(img, "PNG") : fixtures::Icon({img});
    const gdi::Bitmap b = Drawn(*LoadGraphic(Put(name, bytes)));
    EXPECT_EQ(b.Pixel(0, 0) & 0xFFFFFF, kRed);
    EXPECT_EQ(b.Pixel(1, 0) & 0xFFFFFF, kFill);
    EXPECT_TRUE(Near(b.Pixel(2, 0), 0x091AAB, 2)) << std::hex << b.Pixel(2, 0);  // half blue over kFill
    EXPECT_EQ(b.Pixel(3, 0) & 0xFFFFFF, kFill);
  }
}

TEST_F(PictureTest, IconShowsItsLargestImage) {
  QImage small(16, 16, QImage::Format_ARGB32), big(48, 40, QImage::Format_ARGB32), mid(32, 32, QImage::Format_ARGB32);
  small.fill(qRgb(255, 0, 0)), big.fill(qRgb(0, 255, 0)), mid.fill(qRgb(0, 0, 255));
  auto g = LoadGraphic(Put("multi.ico", fixtures::Icon({small, big, mid})));
  ASSERT_EQ(g->Width(), 48);
  ASSERT_EQ(g->Height(), 40);
  EXPECT_EQ(Drawn(*g).Pixel(20, 20) & 0xFFFFFF, kGreen);
}

TEST_F(PictureTest, JpegIsTurnedUprightByItsExifOrientation) {
  const QByteArray jpeg = fixtures::Encode(fixtures::Quadrants(40, 30), "JPEG", 95);
  struct Case {
    int orientation, w, h;
    std::array<uint32_t, 4> quads;
  } cases[] = {
      {1, 40, 30, {kRed, kGreen, kBlue, kWhite}},
      {2, 40, 30, {kGreen, kRed, kWhite, kBlue}},  // mirrored
      {3, 40, 30, {kWhite, kBlue, kGreen, kRed}},  // upside down
      {6, 30, 40, {kBlue, kRed, kWhite, kGreen}},  // turned a quarter clockwise
      {8, 30, 40, {kGreen, kWhite, kRed, kBlue}},  // a quarter anticlockwise
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    auto g = LoadGraphic(Put("o.jpg", fixtures::WithExifOrientation(jpeg, c.orientation)));
    ASSERT_EQ(g->Width(), c.w);
    ASSERT_EQ(g->Height(), c.h);
    ExpectQuads(Drawn(*g), c.quads, 12);
  }
}

TEST_F(PictureTest, WmfDrawsAtItsPlaceableSizeAndLeavesTheRestTransparent) {
  const std::vector<MetaRect> rects = {{10, 10, 50, 40, qRgb(255, 0, 0)}, {60, 20, 90, 70, qRgb(0, 0, 255)}};
  struct Case {
    int inch, ox, oy, w, h;
  } cases[] = {{96, 0, 0, 100, 80}, {192, 0, 0, 50, 40}, {96, -30, 500, 100, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inch);
    std::vector<MetaRect> moved = rects;
    for (MetaRect& r : moved) r.left += c.ox, r.right += c.ox, r.top += c.oy, r.bottom += c.oy;
    auto g = LoadGraphic(Put("m.WMF", fixtures::Wmf(100, 80, moved, c.inch, c.ox, c.oy)));
    ASSERT_EQ(g->Width(), c.w);
    ASSERT_EQ(g->Height(), c.h);
    const gdi::Bitmap b = Drawn(*g);
    const auto at = [&](int x, int y) { return b.Pixel(x * c.w / 100, y * c.h / 80) & 0xFFFFFF; };
    EXPECT_EQ(at(30, 25), kRed);
    EXPECT_EQ(at(75, 50), kBlue);
    EXPECT_EQ(at(5, 5), kFill);
    EXPECT_EQ(at(95, 75), kFill);
    EXPECT_EQ(at(55, 30), kFill);
  }
}

TEST_F(PictureTest, WmfWithoutPlaceableHeaderShowsItsDrawing) {
  auto g = LoadGraphic(Put("plain.wmf", fixtures::Wmf(100, 80, {{0, 0, 40, 30, qRgb(0, 255, 0)}}, 0)));
  ASSERT_FALSE(g->Empty());
  const gdi::Bitmap b = Drawn(*g);
  EXPECT_EQ(b.Pixel(b.Width() / 2, b.Height() / 2) & 0xFFFFFF, kGreen);
}

TEST_F(PictureTest, EmfDrawsAtItsFrameSizeAndLeavesTheRestTransparent) {
  auto g = LoadGraphic(Put("m.emf", fixtures::Emf(100, 80, {{10, 10, 50, 40, qRgb(255, 0, 0)},
                                                            {60, 20, 90, 70, qRgb(0, 0, 255)}})));
  ASSERT_EQ(g->Width(), 100);
  ASSERT_EQ(g->Height(), 80);
  const gdi::Bitmap b = Drawn(*g);
  EXPECT_EQ(b.Pixel(30, 25) & 0xFFFFFF, kRed);
  EXPECT_EQ(b.Pixel(75, 50) & 0xFFFFFF, kBlue);
  EXPECT_EQ(b.Pixel(5, 5) & 0xFFFFFF, kFill);
  EXPECT_EQ(b.Pixel(95, 75) & 0xFFFFFF, kFill);
  EXPECT_EQ(b.Pixel(55, 30) & 0xFFFFFF, kFill);
}

TEST_F(PictureTest, MetafileOfNoSizeIsAnEmptyGraphic) {
  auto g = LoadGraphic(Put("zero.emf", fixtures::Emf(0, 0, {})));
  EXPECT_TRUE(g->Empty());
  gdi::Bitmap b(2, 2);
  b.Fill(kFill);
  g->Draw(b, 0, 0);  // draws nothing
  EXPECT_EQ(b.Pixel(0, 0) & 0xFFFFFF, kFill);
}

// Every broken file gives an error that starts with its name and says what is wrong.
TEST_F(PictureTest, BrokenFilesGiveClearErrors) {
  const QImage src = fixtures::Quadrants(64, 48);
  const QByteArray png = fixtures::Encode(src, "PNG"), jpg = fixtures::Encode(src, "JPEG", 90),
                   bmp = fixtures::Encode(src, "BMP"), ico = fixtures::Encode(src, "ICO");
  const QByteArray wmf = fixtures::Wmf(100, 80, {{10, 10, 50, 40, qRgb(255, 0, 0)}, {60, 20, 90, 70, 0}});
  const QByteArray emf = fixtures::Emf(100, 80, {{10, 10, 50, 40, qRgb(255, 0, 0)}, {60, 20, 90, 70, 0}});
  const QByteArray noise = fixtures::RandomBytes(3000, 7);
  struct Case {
    std::string name;
    QByteArray bytes;
    std::string says;
  } cases[] = {
      {"empty.png", {}, "the file is empty"},
      {"empty.jpg", {}, "the file is empty"},
      {"empty.emf", {}, "the file is empty"},
      {"cut.png", fixtures::CutShort(png, 0.6), "cut short"},
      {"cut2.png", fixtures::CutShort(png, 0.999), "cut short"},
      {"cut.jpg", fixtures::CutShort(jpg, 0.6), "cut short"},
      {"cut.bmp", fixtures::CutShort(bmp, 0.6), "cut short"},
      {"cut.ico", fixtures::CutShort(ico, 0.6), "cut short"},
      {"cut.wmf", fixtures::CutShort(wmf, 0.6), "cut short"},
      {"cut.emf", fixtures::CutShort(emf, 0.6), "cut short"},
      {"bad.jpg", fixtures::Corrupt(jpg, 0.5, 7, 3), "corrupt"},
      {"bad.png", fixtures::Corrupt(png, 0.5, 5, 3), "corrupt"},
      {"noise.png", noise, "not a PNG file (its contents are of no picture format known here)"},
      {"noise.jpg", noise, "not a JPEG file"},
      {"noise.bmp", noise, "not a Windows bitmap file"},
      {"noise.ico", noise, "not an icon file"},
      {"noise.wmf", noise, "not a WMF metafile file"},
      {"noise.emf", noise, "not an EMF metafile file"},
      {"png.jpg", png, "not a JPEG file (it looks like a PNG)"},
      {"jpg.png", jpg, "not a PNG file (it looks like a JPEG)"},
      {"bmp.ico", bmp, "not an icon file (it looks like a Windows bitmap)"},
      {"emf.wmf", emf, "not a WMF metafile file (it looks like an EMF metafile)"},
      {"notes.txt", "hello", "\"txt\" is not a picture format that can be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string err = ErrorOf(Put(c.name, c.bytes));
    EXPECT_EQ(err.rfind(c.name + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  EXPECT_NE(ErrorOf(dir.File("missing.png")).find("missing.png: the file cannot be opened"), std::string::npos);
}

uint32_t Crc32(const QByteArray& b) {
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : b) {
    c ^= uint8_t(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A PNG that is only a header claiming w x h: the size must be refused before any decoding.
QByteArray PngHeaderOnly(uint32_t w, uint32_t h) {
  auto be = [](uint32_t v) {
    QByteArray o(4, 0);
    for (int i = 0; i < 4; ++i) o[i] = char(v >> (24 - 8 * i));
    return o;
  };
  QByteArray ihdr = QByteArray("IHDR") + be(w) + be(h) + QByteArray("\x08\x06\x00\x00\x00", 5);
  QByteArray out("\x89PNG\r\n\x1A\n", 8);
  out += be(13) + ihdr + be(Crc32(ihdr));
  out += be(0) + QByteArray("IDAT") + be(Crc32("IDAT"));
  out += be(0) + QByteArray("IEND") + be(Crc32("IEND"));
  return out;
}

TEST_F(PictureTest, OversizedPicturesAreRefusedBeforeDecoding) {
  QByteArray bmp = fixtures::Encode(QImage(8, 8, QImage::Format_RGB32), "BMP");
  bmp[18] = char(0x20), bmp[19] = char(0x4E);  // width 20000
  QByteArray wmf = fixtures::Wmf(20000, 10, {}, 96);
  struct Case {
    std::string name;
    QByteArray bytes;
    std::string says;
  } cases[] = {
      {"wide.png", PngHeaderOnly(16384, 1), "16384 \u00D7 1 pixels is larger than the 16383-pixel limit"},
      {"many.png", PngHeaderOnly(15000, 14000), "15000 \u00D7 14000 pixels is more than the limit of 200 million pixels"},
      {"wide.jpg", fixtures::Encode(QImage(16384, 8, QImage::Format_RGB32), "JPEG"), "16384 \u00D7 8 pixels is larger than the 16383-pixel limit"},
      {"wide.bmp", bmp, "20000 \u00D7 8 pixels is larger than the 16383-pixel limit"},
      {"wide.wmf", wmf, "20000 \u00D7 10 pixels is larger"},
      {"wide.emf", fixtures::Emf(16500, 10, {}), "pixels is larger than the 16383-pixel limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string err = ErrorOf(Put(c.name, c.bytes));
    EXPECT_EQ(err.rfind(c.name + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  // The largest side still loads.
  EXPECT_EQ(LoadGraphic(Put("edge.png", fixtures::Encode(QImage(16383, 1, QImage::Format_RGB32), "PNG")))->Width(), 16383);
}

TEST_F(PictureTest, PictureNotifiesChangesAndKeepsItsGraphicWhenLoadingFails) {
  TPicture pic, other;
  int changes = 0;
  pic.OnChange = [&] { ++changes; };
  pic.LoadFromFile(Put("ok.png", fixtures::Encode(fixtures::Quadrants(6, 4), "PNG")));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pic.Width(), 6);
  const auto before = pic.Graphic();
  EXPECT_THROW(pic.LoadFromFile(Put("bad.png", fixtures::RandomBytes(100, 1))), PictureError);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pic.Graphic(), before);
  pic.Assign(other);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(pic.HasGraphic());
  pic.OnChange = nullptr;
  pic.SetGraphic(BackgroundTile());  // detached: no call
  EXPECT_EQ(changes, 2);
}

TEST(BackgroundTile, IsANearBlackSeamlessTexture) {
  const gdi::Bitmap a = MakeBackgroundTile();
  ASSERT_EQ(a.Width(), 128);
  ASSERT_EQ(a.Height(), 128);
  EXPECT_TRUE(testsupport::Equal(a, MakeBackgroundTile()));
  int64_t sum = 0, inner = 0, seam = 0;
  uint32_t lo = 255, hi = 0;
  const auto lum = [&](int x, int y) { return int(a.Pixel(x, y) >> 8 & 0xFF); };
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const uint32_t g = a.Pixel(x, y) >> 8 & 0xFF;
      sum += g, lo = std::min(lo, g), hi = std::max(hi, g);
      EXPECT_LE(a.Pixel(x, y) >> 24, 0u);
    }
  for (int y = 0; y < 128; ++y) {
    inner += std::abs(lum(63, y) - lum(64, y));
    seam += std::abs(lum(127, y) - lum(0, y)) + std::abs(lum(y, 127) - lum(y, 0));
  }
  EXPECT_LT(sum / (128 * 128), 40);  // near black
  EXPECT_GE(hi - lo, 8u);            // a texture, not a flat fill
  EXPECT_LT(seam, 3 * inner);        // edges meet as smoothly as neighbours inside
}

}  // namespace

int main(int argc, char** argv) {
  // Metafile text needs Qt's fonts, which need a GUI application (no window is opened).
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
