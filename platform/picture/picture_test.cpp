/*
 * Checks picture loading and drawing from end to end, with sample files made on the spot. A
 * typical test encodes a small image, writes it to the fixture's directory through Put, loads it
 * by path and draws it over a known fill colour, so that both wrong pixels and lost transparency
 * show. Many compare the centres of four coloured quadrants, with a tolerance for lossy formats.
 * Others cover error texts, size limits, bounded decoding, EXIF dates, change notices and the
 * background tile. The main function at the end sets up Qt before the tests run.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <ctime>

#include "platform/picture/bgtile.h"
#include "platform/picture/picture.h"
#include "samples/picture_fixtures.h"
#include "tests/support/testsupport.h"

namespace {

using fixtures::MetaRect;

// Colours are 0xRRGGBB with a zero top byte, so a pixel is masked with 0xFFFFFF before an exact
// comparison.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
// The three channels differ from each other and from the test colours, so an untouched pixel
// cannot be mistaken for a drawn one.
constexpr uint32_t kFill = 0x123456;

// Draws g onto a bitmap filled with kFill, as the player does.
gdi::Bitmap Drawn(const TGraphic& g) {
  // The bitmap has the graphic's natural size, so nothing is scaled and pixel (x, y) here is pixel
  // (x, y) of the graphic laid over the fill.
  gdi::Bitmap b(g.Width(), g.Height());
  b.Fill(kFill);
  g.Draw(b, 0, 0);
  return b;
}

bool Near(uint32_t a, uint32_t b, int tol) {
  // The shifts 0, 8 and 16 visit the three colour channels. The top byte is ignored, so callers
  // may pass an unmasked pixel. A difference of exactly tol still passes.
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol) return false;
  return true;
}

// The colours at the centres of the four quadrants: TL, TR, BL, BR.
std::array<uint32_t, 4> Quads(const gdi::Bitmap& b) {
  const int w = b.Width(), h = b.Height();
  // The centres lie far from the borders between colours, where lossy formats bleed. For 40 by 30
  // the points are x 10 and 30, y 7 and 22.
  return {b.Pixel(w / 4, h / 4) & 0xFFFFFF, b.Pixel(3 * w / 4, h / 4) & 0xFFFFFF,
          b.Pixel(w / 4, 3 * h / 4) & 0xFFFFFF, b.Pixel(3 * w / 4, 3 * h / 4) & 0xFFFFFF};
}

void ExpectQuads(const gdi::Bitmap& b, std::array<uint32_t, 4> want, int tol) {
  const auto got = Quads(b);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Near(got[i], want[i], tol))
        << "quadrant " << i << ": " << std::hex << got[i] << " want " << want[i];
}

std::string ErrorOf(const std::string& path) {
  try {
    // Only PictureError is caught. An exception of another type leaves this function and fails the
    // test that called it.
    LoadGraphic(path);
  } catch (const PictureError& e) {
    return e.what();
  }
  // This text lacks the file name, so a broken file that loads after all fails the callers' check
  // of the prefix.
  return "(no error)";
}

class PictureTest : public ::testing::Test {
 protected:
  // The extension in name matters, because LoadGraphic refuses a file whose extension it does not
  // list, whatever the contents.
  std::string Put(const std::string& name, const QByteArray& bytes) {
    const std::string p = dir.File(name);
    fixtures::WriteFile(p, bytes);
    return p;
  }
  // GoogleTest builds a new fixture object for each test, so tests do not share this directory and
  // may reuse file names.
  testsupport::TempDir dir;
};

TEST_F(PictureTest, RasterFormatsLoadWithTheirSizeAndPixels) {
  const QImage src = fixtures::Quadrants(40, 30);
  struct Case {
    const char* name;
    const char* format;
    // Allowed difference per channel. JPEG is lossy and gets 12; the lossless formats must match
    // exactly. The mixed letter case of the names checks that extensions are matched without
    // regard to case.
    int tol;
  } cases[] = {{"a.png", "PNG", 0},
               {"b.JPG", "JPEG", 12},
               {"c.jpeg", "JPEG", 12},
               {"d.Bmp", "BMP", 0},
               {"e.ICO", "ICO", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = LoadGraphic(Put(c.name, fixtures::Encode(src, c.format, 95)));
    // ASSERT rather than EXPECT: with a wrong size the quadrant points below would mean nothing,
    // so the test stops here.
    ASSERT_EQ(g->Width(), 40);
    ASSERT_EQ(g->Height(), 30);
    EXPECT_FALSE(g->Empty());
    ExpectQuads(Drawn(*g), {kRed, kGreen, kBlue, kWhite}, c.tol);
  }
}

TEST_F(PictureTest, TransparentPixelsShowWhatWasThere) {
  QImage img(4, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgba(255, 0, 0, 255));
  // A fully transparent pixel that still carries green. If its opacity were dropped, green would
  // show instead of kFill.
  img.setPixel(1, 0, qRgba(0, 255, 0, 0));
  img.setPixel(2, 0, qRgba(0, 0, 255, 128));
  img.setPixel(3, 0, qRgba(255, 255, 255, 0));
  for (const char* name : {"t.png", "t.ico"}) {
    SCOPED_TRACE(name);
    const QByteArray bytes =
        std::string(name) == "t.png" ? fixtures::Encode(img, "PNG") : fixtures::Icon({img});
    const gdi::Bitmap b = Drawn(*LoadGraphic(Put(name, bytes)));
    EXPECT_EQ(b.Pixel(0, 0) & 0xFFFFFF, kRed);
    EXPECT_EQ(b.Pixel(1, 0) & 0xFFFFFF, kFill);
    // Opacity 128 of 255 keeps 127/255 of the fill: red 18 becomes 9 (0x09), green 52 becomes 26
    // (0x1A), and blue is 128 + 43 = 171 (0xAB). The tolerance of 2 allows for different rounding.
    EXPECT_TRUE(Near(b.Pixel(2, 0), 0x091AAB, 2))
        << std::hex << b.Pixel(2, 0);  // half blue over kFill
    EXPECT_EQ(b.Pixel(3, 0) & 0xFFFFFF, kFill);
  }
}

TEST_F(PictureTest, IconShowsItsLargestImage) {
  QImage small(16, 16, QImage::Format_ARGB32), big(48, 40, QImage::Format_ARGB32),
      mid(32, 32, QImage::Format_ARGB32);
  small.fill(qRgb(255, 0, 0)), big.fill(qRgb(0, 255, 0)), mid.fill(qRgb(0, 0, 255));
  // The largest image stands in the middle, so a loader that simply took the first or the last one
  // would fail on both size and colour.
  auto g = LoadGraphic(Put("multi.ico", fixtures::Icon({small, big, mid})));
  ASSERT_EQ(g->Width(), 48);
  ASSERT_EQ(g->Height(), 40);
  EXPECT_EQ(Drawn(*g).Pixel(20, 20) & 0xFFFFFF, kGreen);
}

TEST_F(PictureTest, JpegIsTurnedUprightByItsExifOrientation) {
  const QByteArray jpeg = fixtures::Encode(fixtures::Quadrants(40, 30), "JPEG", 95);
  struct Case {
    int orientation, w, h;
    // Expected colours after turning, in the order of Quads. For orientation 6 the stored bottom
    // left (blue) moves to the top left, the top left (red) to the top right, the bottom right
    // (white) to the bottom left and the top right (green) to the bottom right. The sides swap, so
    // 40 by 30 becomes 30 by 40.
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
  const std::vector<MetaRect> rects = {{10, 10, 50, 40, qRgb(255, 0, 0)},
                                       {60, 20, 90, 70, qRgb(0, 0, 255)}};
  struct Case {
    // The size in pixels is the logical size times 96 divided by inch: 100 units at 192 per inch
    // give 50 pixels. The last case moves the origin, to a negative x and a large y, and must look
    // just like the first.
    int inch, ox, oy, w, h;
  } cases[] = {{96, 0, 0, 100, 80}, {192, 0, 0, 50, 40}, {96, -30, 500, 100, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inch);
    std::vector<MetaRect> moved = rects;
    // The rectangles move by the same offset as the origin, so each lands at the same place in the
    // picture in every case.
    for (MetaRect& r : moved) r.left += c.ox, r.right += c.ox, r.top += c.oy, r.bottom += c.oy;
    auto g = LoadGraphic(Put("m.WMF", fixtures::Wmf(100, 80, moved, c.inch, c.ox, c.oy)));
    ASSERT_EQ(g->Width(), c.w);
    ASSERT_EQ(g->Height(), c.h);
    const gdi::Bitmap b = Drawn(*g);
    // Turns a point of the 100 by 80 drawing into a pixel of the loaded size. At 192 units per
    // inch, (30, 25) becomes (15, 12).
    const auto at = [&](int x, int y) { return b.Pixel(x * c.w / 100, y * c.h / 80) & 0xFFFFFF; };
    EXPECT_EQ(at(30, 25), kRed);
    EXPECT_EQ(at(75, 50), kBlue);
    EXPECT_EQ(at(5, 5), kFill);
    EXPECT_EQ(at(95, 75), kFill);
    // This point lies in the gap between the rectangles, which end at x 50 and begin at x 60. It
    // would be covered if the drawing's bounds were filled.
    EXPECT_EQ(at(55, 30), kFill);
  }
}

TEST_F(PictureTest, WmfWithoutPlaceableHeaderShowsItsDrawing) {
  auto g =
      LoadGraphic(Put("plain.wmf", fixtures::Wmf(100, 80, {{0, 0, 40, 30, qRgb(0, 255, 0)}}, 0)));
  ASSERT_FALSE(g->Empty());
  const gdi::Bitmap b = Drawn(*g);
  // The size is not fixed here, only that the drawing covers the centre. In a 100 by 80 picture
  // with the rectangle unscaled, the centre (50, 40) would miss the 40 by 30 rectangle and show
  // the fill.
  EXPECT_EQ(b.Pixel(b.Width() / 2, b.Height() / 2) & 0xFFFFFF, kGreen);
}

TEST_F(PictureTest, EmfDrawsAtItsFrameSizeAndLeavesTheRestTransparent) {
  auto g = LoadGraphic(Put("m.emf", fixtures::Emf(100, 80,
                                                  {{10, 10, 50, 40, qRgb(255, 0, 0)},
                                                   {60, 20, 90, 70, qRgb(0, 0, 255)}})));
  ASSERT_EQ(g->Width(), 100);
  ASSERT_EQ(g->Height(), 80);
  const gdi::Bitmap b = Drawn(*g);
  // With the size asserted as 100 by 80, one logical unit is one pixel, so the rectangles' own
  // coordinates can be used directly.
  EXPECT_EQ(b.Pixel(30, 25) & 0xFFFFFF, kRed);
  EXPECT_EQ(b.Pixel(75, 50) & 0xFFFFFF, kBlue);
  EXPECT_EQ(b.Pixel(5, 5) & 0xFFFFFF, kFill);
  EXPECT_EQ(b.Pixel(95, 75) & 0xFFFFFF, kFill);
  EXPECT_EQ(b.Pixel(55, 30) & 0xFFFFFF, kFill);
}

TEST_F(PictureTest, MetafileOfNoSizeIsAnEmptyGraphic) {
  auto g = LoadGraphic(Put("zero.emf", fixtures::Emf(0, 0, {})));
  EXPECT_TRUE(g->Empty());
  // Drawn would make a bitmap of no size with no pixel to look at, so this test brings its own 2
  // by 2 one.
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
  const QByteArray wmf =
      fixtures::Wmf(100, 80, {{10, 10, 50, 40, qRgb(255, 0, 0)}, {60, 20, 90, 70, 0}});
  const QByteArray emf =
      fixtures::Emf(100, 80, {{10, 10, 50, 40, qRgb(255, 0, 0)}, {60, 20, 90, 70, 0}});
  // The same noise goes in under every extension. Its contents match no format, so the name in the
  // message has to come from the extension.
  const QByteArray noise = fixtures::RandomBytes(3000, 7);
  const QByteArray gif = fixtures::Gif(src), webp = fixtures::Encode(src, "WEBP", 90),
                   tif = fixtures::Encode(src, "TIFF"), heic = fixtures::Heif(src, false),
                   avif = fixtures::Heif(src, true),
                   svg = fixtures::Svg(64, 48, {{0, 0, 32, 24, qRgb(255, 0, 0)}});
  struct Case {
    std::string name;
    QByteArray bytes;
    // A part of the message, which may go on after it. A shortened TIFF or SVG is reported as
    // corrupt, the other shortened files as cut short. The PNG shortened at 0.999 checks that even
    // a small loss at the end is refused.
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
      {"cut.gif", fixtures::CutShort(gif, 0.6), "cut short"},
      {"cut.webp", fixtures::CutShort(webp, 0.6), "cut short"},
      {"cut.tif", fixtures::CutShort(tif, 0.6), "corrupt"},
      {"cut.heic", fixtures::CutShort(heic, 0.6), "cut short"},
      {"cut.avif", fixtures::CutShort(avif, 0.6), "cut short"},
      {"cut.svg", fixtures::CutShort(svg, 0.6), "the SVG data is corrupt"},
      {"bad.webp", fixtures::Corrupt(webp, 0.3, 3, 3), "corrupt"},
      {"noise.gif", noise, "not a GIF file"},
      {"noise.webp", noise, "not a WebP file"},
      {"noise.tiff", noise, "not a TIFF file"},
      {"noise.heic", noise, "not a HEIF file"},
      {"noise.avif", noise, "not an AVIF file"},
      {"noise.svg", noise, "not an SVG file"},
      {"notes.txt", "hello", "\"txt\" is not a picture format that can be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string err = ErrorOf(Put(c.name, c.bytes));
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // message must begin with the bare file name, not with the whole path.
    EXPECT_EQ(err.rfind(c.name + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  // Checked outside the table, because Put would create the file.
  EXPECT_NE(ErrorOf(dir.File("missing.png")).find("missing.png: the file cannot be opened"),
            std::string::npos);
}

// The checksum that ends each PNG chunk, worked out bit by bit. It must be right, or a reader
// could refuse the header for its checksum before looking at the size.
uint32_t Crc32(const QByteArray& b) {
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : b) {
    // Without the cast a char above 0x7F could be negative, and its sign bits would change the
    // upper bytes of c.
    c ^= uint8_t(ch);
    // When the low bit is 1, 0u - 1 is all ones and the polynomial is applied; when it is 0, the
    // mask is zero and only the shift remains.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A PNG that is only a header claiming w x h: the size must be refused before any decoding.
QByteArray PngHeaderOnly(uint32_t w, uint32_t h) {
  auto be = [](uint32_t v) {
    QByteArray o(4, 0);
    // PNG numbers are stored high byte first: the shifts are 24, 16, 8 and 0, so 16384 (0x4000)
    // becomes 00 00 40 00.
    for (int i = 0; i < 4; ++i) o[i] = char(v >> (24 - 8 * i));
    return o;
  };
  // The explicit length 5 is needed because the literal contains zero bytes, at which a plain C
  // string would end. Width, height and these five bytes make up the 13 bytes of data.
  QByteArray ihdr = QByteArray("IHDR") + be(w) + be(h) + QByteArray("\x08\x06\x00\x00\x00", 5);
  QByteArray out("\x89PNG\r\n\x1A\n", 8);
  // The length counts the data alone, while the checksum also covers the four letters of the chunk
  // type.
  out += be(13) + ihdr + be(Crc32(ihdr));
  out += be(0) + QByteArray("IDAT") + be(Crc32("IDAT"));
  out += be(0) + QByteArray("IEND") + be(Crc32("IEND"));
  return out;
}

TEST_F(PictureTest, OversizedPicturesAreRefusedBeforeDecoding) {
  QByteArray bmp = fixtures::Encode(QImage(8, 8, QImage::Format_RGB32), "BMP");
  // The width is stored low byte first, so 0x20 and 0x4E read as 0x4E20 = 20000. The pixel data is
  // still that of an 8 by 8 image, so the refusal has to rest on the header.
  bmp[18] = char(0x20), bmp[19] = char(0x4E);  // width 20000
  QByteArray wmf = fixtures::Wmf(20000, 10, {}, 96);
  struct Case {
    std::string name;
    QByteArray bytes;
    // Sides of 16384 are one over the limit. 15000 by 14000 passes the limit for each side, but
    // its 210 million pixels exceed the limit for the whole.
    std::string says;
  } cases[] = {
      {"wide.png", PngHeaderOnly(16384, 1),
       "16384 \u00D7 1 pixels is larger than the 16383-pixel limit"},
      {"many.png", PngHeaderOnly(15000, 14000),
       "15000 \u00D7 14000 pixels is more than the limit of 200 million pixels"},
      {"wide.jpg", fixtures::Encode(QImage(16384, 8, QImage::Format_RGB32), "JPEG"),
       "16384 \u00D7 8 pixels is larger than the 16383-pixel limit"},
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
  EXPECT_EQ(
      LoadGraphic(Put("edge.png", fixtures::Encode(QImage(16383, 1, QImage::Format_RGB32), "PNG")))
          ->Width(),
      16383);
}

TEST_F(PictureTest, PictureNotifiesChangesAndKeepsItsGraphicWhenLoadingFails) {
  TPicture pic, other;
  int changes = 0;
  pic.OnChange = [&] { ++changes; };
  pic.LoadFromFile(Put("ok.png", fixtures::Encode(fixtures::Quadrants(6, 4), "PNG")));
  // LoadFromFile reaches OnChange through SetGraphic, so one load counts once.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pic.Width(), 6);
  const auto before = pic.Graphic();
  EXPECT_THROW(pic.LoadFromFile(Put("bad.png", fixtures::RandomBytes(100, 1))), PictureError);
  EXPECT_EQ(changes, 1);
  // Comparing the shared pointers compares addresses: the very same graphic must still be held,
  // not an equal one loaded again.
  EXPECT_EQ(pic.Graphic(), before);
  // Assigning an empty picture clears this one, and that counts as a change too.
  pic.Assign(other);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(pic.HasGraphic());
  pic.OnChange = nullptr;
  pic.SetGraphic(BackgroundTile());  // detached: no call
  EXPECT_EQ(changes, 2);
}

// The formats beyond the first seven, each from a sample made here.
struct Sample {
  const char* name;
  QByteArray bytes;
  // Largest difference accepted in each colour channel, as passed to ExpectQuads.
  int tol;
};

std::vector<Sample> NewFormatSamples(const QImage& src) {
  // GIF, TIFF and SVG must match exactly, while the lossy WebP, HEIC and AVIF get wider
  // tolerances. The SVG builds the quadrants from four rectangles of half the width and height, so
  // src should have even sides to divide evenly.
  return {{"a.gif", fixtures::Gif(src), 0},
          {"b.webp", fixtures::Encode(src, "WEBP", 100), 24},
          {"c.tif", fixtures::Encode(src, "TIFF"), 0},
          {"d.heic", fixtures::Heif(src, false), 40},
          {"e.avif", fixtures::Heif(src, true), 40},
          {"f.svg",
           fixtures::Svg(src.width(), src.height(),
                         {{0, 0, src.width() / 2, src.height() / 2, qRgb(255, 0, 0)},
                          {src.width() / 2, 0, src.width(), src.height() / 2, qRgb(0, 255, 0)},
                          {0, src.height() / 2, src.width() / 2, src.height(), qRgb(0, 0, 255)},
                          {src.width() / 2, src.height() / 2, src.width(), src.height(),
                           qRgb(255, 255, 255)}}),
           0}};
}

TEST_F(PictureTest, NewFormatsLoadWithTheirSizeAndPixels) {
  const QImage src = fixtures::Quadrants(64, 48);
  for (const Sample& c : NewFormatSamples(src)) {
    SCOPED_TRACE(c.name);
    auto g = LoadGraphic(Put(c.name, c.bytes));
    ASSERT_EQ(g->Width(), 64);
    ASSERT_EQ(g->Height(), 48);
    ExpectQuads(Drawn(*g), {kRed, kGreen, kBlue, kWhite}, c.tol);
  }
}

// Every format that carries an orientation comes out upright: stored as taken, tagged 6
// (turned a quarter clockwise to show).
TEST_F(PictureTest, EveryFormatWithAnOrientationComesOutUpright) {
  const QImage src = fixtures::Quadrants(40, 30);
  // An EXIF block with orientation 6, shared by the JPEG, PNG and WebP samples. The TIFF and HEIF
  // samples are given the 6 as an argument instead.
  const QByteArray six = fixtures::ExifBlock(6);
  const Sample cases[] = {
      {"o.jpg", fixtures::WithExif(fixtures::Encode(src, "JPEG", 95), six), 12},
      {"o.png", fixtures::WithExif(fixtures::Encode(src, "PNG"), six), 0},
      {"o.webp", fixtures::WithExif(fixtures::Encode(src, "WEBP", 100), six), 24},
      {"o.tiff", fixtures::TiffOriented(src, 6), 0},
      {"o.heic", fixtures::Heif(src, false, 6), 40},
      {"o.avif", fixtures::Heif(src, true, 6), 40},
  };
  for (const Sample& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = LoadGraphic(Put(c.name, c.bytes));
    ASSERT_EQ(g->Width(), 30);
    ASSERT_EQ(g->Height(), 40);
    // The same order as for orientation 6 in the JPEG test, since the stored picture and the turn
    // are the same.
    ExpectQuads(Drawn(*g), {kBlue, kRed, kWhite, kGreen}, c.tol);
  }
}

// The contents decide: a picture under another format's extension loads without a word.
TEST_F(PictureTest, ContentsDecideTheFormat) {
  const QImage src = fixtures::Quadrants(40, 30);
  // The tolerance follows the contents, not the extension: jpg.png holds JPEG data and gets 12,
  // png.jpg holds PNG data and gets 0.
  const Sample cases[] = {
      {"png.jpg", fixtures::Encode(src, "PNG"), 0},
      {"jpg.png", fixtures::Encode(src, "JPEG", 95), 12},
      {"bmp.ico", fixtures::Encode(src, "BMP"), 0},
      {"webp.png", fixtures::Encode(src, "WEBP", 100), 24},
      {"heic.jpg", fixtures::Heif(src, false), 40},
      {"gif.bmp", fixtures::Gif(src), 0},
      {"svg.png",
       fixtures::Svg(40, 30,
                     {{0, 0, 20, 15, qRgb(255, 0, 0)},
                      {20, 0, 40, 15, qRgb(0, 255, 0)},
                      {0, 15, 20, 30, qRgb(0, 0, 255)},
                      {20, 15, 40, 30, qRgb(255, 255, 255)}}),
       0},
  };
  for (const Sample& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = LoadGraphic(Put(c.name, c.bytes));
    ASSERT_EQ(g->Width(), 40);
    ASSERT_EQ(g->Height(), 30);
    ExpectQuads(Drawn(*g), {kRed, kGreen, kBlue, kWhite}, c.tol);
  }
  // Checked apart from the table, because this drawing is 100 by 80 and has a single rectangle
  // instead of quadrants.
  const std::string emf =
      Put("emf.wmf", fixtures::Emf(100, 80, {{10, 10, 50, 40, qRgb(255, 0, 0)}}));
  EXPECT_EQ(Drawn(*LoadGraphic(emf)).Pixel(30, 25) & 0xFFFFFF, kRed);
}

// A picture larger than its bound is decoded at the size it will be shown; one that fits
// decodes exactly as without a bound.
TEST_F(PictureTest, LargePicturesDecodeAtTheSizeShown) {
  const QImage src = fixtures::Quadrants(400, 300);
  struct Case {
    std::string name;
    QByteArray bytes;
    // For a 400 by 300 source in a 100 by 100 box the scales are 0.25 and 0.333. Fitting takes the
    // smaller, giving 100 by 75; covering takes the larger, giving 133 by 100. The turned JPEG is
    // measured upright, as 300 by 400, and so gives 75 by 100.
    int bw, bh;
    bool cover;
    int w, h;
    std::array<uint32_t, 4> quads;
  } cases[] = {
      {"fit.jpg",
       fixtures::Encode(src, "JPEG", 95),
       100,
       100,
       false,
       100,
       75,
       {kRed, kGreen, kBlue, kWhite}},
      {"cover.jpg",
       fixtures::Encode(src, "JPEG", 95),
       100,
       100,
       true,
       133,
       100,
       {kRed, kGreen, kBlue, kWhite}},
      {"turned.jpg",
       fixtures::WithExifOrientation(fixtures::Encode(src, "JPEG", 95), 6),
       100,
       100,
       false,
       75,
       100,
       {kBlue, kRed, kWhite, kGreen}},
      {"fit.png",
       fixtures::Encode(src, "PNG"),
       160,
       90,
       false,
       120,
       90,
       {kRed, kGreen, kBlue, kWhite}},
      {"fit.heic",
       fixtures::Heif(src, false),
       200,
       200,
       false,
       200,
       150,
       {kRed, kGreen, kBlue, kWhite}},
      {"fit.svg",
       fixtures::Svg(400, 300,
                     {{0, 0, 200, 150, qRgb(255, 0, 0)},
                      {200, 0, 400, 150, qRgb(0, 255, 0)},
                      {0, 150, 200, 300, qRgb(0, 0, 255)},
                      {200, 150, 400, 300, qRgb(255, 255, 255)}}),
       80,
       80,
       false,
       80,
       60,
       {kRed, kGreen, kBlue, kWhite}},
      {"small.png",
       fixtures::Encode(src, "PNG"),
       400,
       300,
       false,
       400,
       300,
       {kRed, kGreen, kBlue, kWhite}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeOptions o;
    o.boundWidth = c.bw, o.boundHeight = c.bh, o.cover = c.cover;
    auto g = LoadGraphic(Put(c.name, c.bytes), o);
    ASSERT_EQ(g->Width(), c.w);
    ASSERT_EQ(g->Height(), c.h);
    // One wide tolerance serves all the cases, since lossy coding and the reduction can both shift
    // colours.
    ExpectQuads(Drawn(*g), c.quads, 40);
  }
  // At or below the bound: the same pixels as an unbounded decode.
  const std::string p = Put("same.jpg", fixtures::Encode(src, "JPEG", 80));
  DecodeOptions o;
  // A bound equal to the picture's size counts as fitting, so no reduction may happen.
  o.boundWidth = 400, o.boundHeight = 300;
  const auto bounded = LoadGraphic(p, o), whole = LoadGraphic(p);
  // static_cast does not check the type, so this relies on a JPEG being loaded as a
  // TBitmapGraphic.
  EXPECT_TRUE(testsupport::Equal(static_cast<const TBitmapGraphic&>(*bounded).Pixels(),
                                 static_cast<const TBitmapGraphic&>(*whole).Pixels()));
}

// A reduction is filtered: a fine checkerboard shrunk by 4 comes out an even grey, where a
// nearest-pixel reduction would keep one of the two colours.
TEST_F(PictureTest, ReductionIsFiltered) {
  QImage checker(256, 256, QImage::Format_RGB32);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  for (const char* name : {"c.png", "c.jpg"}) {
    SCOPED_TRACE(name);
    DecodeOptions o;
    // 256 to 64 is a reduction by 4, so each result pixel stands for a 4 by 4 block with 8 black
    // and 8 white pixels, whose mean is 127.5.
    o.boundWidth = o.boundHeight = 64;
    const gdi::Bitmap b = Drawn(*LoadGraphic(
        Put(name, fixtures::Encode(checker, std::string(name) == "c.png" ? "PNG" : "JPEG", 100)),
        o));
    ASSERT_EQ(b.Width(), 64);
    // A tolerance of 40 accepts 88 to 168 in each channel, while an unfiltered 0 or 255 is off by
    // at least 127.
    EXPECT_TRUE(Near(b.Pixel(31, 31), 0x808080, 40)) << std::hex << b.Pixel(31, 31);
  }
}

TEST_F(PictureTest, DateTakenComesFromExif) {
  const QImage src = fixtures::Quadrants(16, 12);
  const QByteArray exif = fixtures::ExifBlock(1, "2023:07:14 18:05:59");
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, QByteArray>>{
           {"d.jpg", fixtures::WithExif(fixtures::Encode(src, "JPEG"), exif)},
           {"d.png", fixtures::WithExif(fixtures::Encode(src, "PNG"), exif)},
           {"d.webp", fixtures::WithExif(fixtures::Encode(src, "WEBP"), exif)}}) {
    SCOPED_TRACE(name);
    const auto d = picture::ReadDateTaken(Put(name, bytes));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->text, "2023:07:14 18:05:59");
    EXPECT_EQ(d->year, 2023);
    EXPECT_EQ(d->month, 7);
    EXPECT_EQ(d->second, 59);
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 2023 is 123 and July is 6. With
    // tm_isdst at -1, mktime works out by itself whether summer time applies, so the test holds in
    // any time zone.
    tm.tm_year = 123, tm.tm_mon = 6, tm.tm_mday = 14, tm.tm_hour = 18, tm.tm_min = 5,
    tm.tm_sec = 59, tm.tm_isdst = -1;
    EXPECT_EQ(d->seconds, std::mktime(&tm));
  }
  // No date is an ordinary answer, not an error: none is returned for a file without EXIF, for
  // EXIF with only an orientation, for a date of zeros and for a missing file.
  EXPECT_FALSE(picture::ReadDateTaken(Put("none.jpg", fixtures::Encode(src, "JPEG"))));
  EXPECT_FALSE(picture::ReadDateTaken(
      Put("orient.jpg", fixtures::WithExifOrientation(fixtures::Encode(src, "JPEG"), 6))));
  EXPECT_FALSE(picture::ReadDateTaken(
      Put("zero.jpg", fixtures::WithExif(fixtures::Encode(src, "JPEG"),
                                         fixtures::ExifBlock(1, "0000:00:00 00:00:00")))));
  EXPECT_FALSE(picture::ReadDateTaken(dir.File("missing.jpg")));
}

// Our PNG reader gives the pixels Qt's reader gives, for each kind of PNG Qt writes.
TEST_F(PictureTest, PngPixelsAreThoseQtReads) {
  // The width of 37 is not a multiple of 8, so in the one-bit kind each row ends partway through a
  // byte.
  QImage rgba(37, 23, QImage::Format_ARGB32);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      rgba.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) & 255, (x + y) * 5 & 255));
  // Masks keep the products within a byte where they can exceed it: x * 7 reaches only 252 and y *
  // 11 only 242, but (x + y) * 5 reaches 290.
  QImage indexed = rgba.convertToFormat(QImage::Format_Indexed8);
  // Makes palette entry 0 fully transparent, so transparency held in a palette is tested as well.
  indexed.setColor(0, qRgba(0, 0, 0, 0));
  const QImage kinds[] = {rgba,
                          rgba.convertToFormat(QImage::Format_RGB32),
                          rgba.convertToFormat(QImage::Format_Grayscale8),
                          rgba.convertToFormat(QImage::Format_Grayscale16),
                          rgba.convertToFormat(QImage::Format_RGBA64),
                          rgba.convertToFormat(QImage::Format_Mono),
                          indexed};
  int i = 0;
  for (const QImage& k : kinds) {
    SCOPED_TRACE(i);
    const QByteArray png = fixtures::Encode(k, "PNG");
    const QImage qt = QImage::fromData(png, "PNG");
    // Qt's reading goes through GraphicFromImage, so both sides of the comparison are graphics and
    // can be compared pixel by pixel.
    const auto want = GraphicFromImage(qt);
    const auto got = LoadGraphic(Put("k" + std::to_string(i++) + ".png", png));
    // Compared separately from the pixels, because Draw chooses between blending and plain copying
    // by this flag.
    EXPECT_EQ(static_cast<const TBitmapGraphic&>(*got).HasAlpha(), qt.hasAlphaChannel());
    EXPECT_TRUE(testsupport::Equal(static_cast<const TBitmapGraphic&>(*got).Pixels(),
                                   static_cast<const TBitmapGraphic&>(*want).Pixels()));
  }
}

TEST(BackgroundTile, IsANearBlackSeamlessTexture) {
  const gdi::Bitmap a = MakeBackgroundTile();
  ASSERT_EQ(a.Width(), 128);
  ASSERT_EQ(a.Height(), 128);
  // Building the tile twice must give the same pixels, so it may not depend on a changing random
  // seed.
  EXPECT_TRUE(testsupport::Equal(a, MakeBackgroundTile()));
  int64_t sum = 0, inner = 0, seam = 0;
  uint32_t lo = 255, hi = 0;
  // Takes the green channel as the brightness. The shift binds tighter than the mask, so this
  // reads (pixel >> 8) & 0xFF.
  const auto lum = [&](int x, int y) { return int(a.Pixel(x, y) >> 8 & 0xFF); };
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const uint32_t g = a.Pixel(x, y) >> 8 & 0xFF;
      sum += g, lo = std::min(lo, g), hi = std::max(hi, g);
      // The value is unsigned, so at most 0 means that the top byte must be exactly zero.
      EXPECT_LE(a.Pixel(x, y) >> 24, 0u);
    }
  for (int y = 0; y < 128; ++y) {
    inner += std::abs(lum(63, y) - lum(64, y));
    // Adds the step across the left and right edges and the one across the top and bottom, so seam
    // gathers 256 differences while inner gathers 128.
    seam += std::abs(lum(127, y) - lum(0, y)) + std::abs(lum(y, 127) - lum(y, 0));
  }
  EXPECT_LT(sum / (128 * 128), 40);  // near black
  EXPECT_GE(hi - lo, 8u);  // a texture, not a flat fill
  // Edges as smooth as the inside would give about twice inner, and the factor 3 leaves some room.
  // The comparison is strict, so it also fails if inner is 0.
  EXPECT_LT(seam, 3 * inner);  // edges meet as smoothly as neighbours inside
}

}  // namespace

int main(int argc, char** argv) {
  // Metafile text needs Qt's fonts, which need a GUI application (no window is opened).
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt picks its platform plugin while this object is built, so the variable has to be set first.
  // The 0 passed to setenv keeps a value already set in the environment.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // The tests run while app is still in scope, so Qt's fonts stay available to them until the last
  // one ends.
  return RUN_ALL_TESTS();
}
