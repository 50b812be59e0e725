// Hostile pictures: files made to exhaust memory or time, to hang the reader, or to make the
// converter libraries read out of bounds. Each is refused (or read) with one clear error
// naming the file, quickly and within bounded memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/picture/picture.h"
#include "samples/picture_fixtures.h"
#include "tests/support/testsupport.h"

namespace {

QByteArray Le32(uint32_t v) {
  QByteArray o(4, 0);
  for (int i = 0; i < 4; ++i) o[i] = char(v >> (8 * i));
  return o;
}
QByteArray Le16(uint32_t v) { return Le32(v).left(2); }
QByteArray Be32(uint32_t v) {
  QByteArray o(4, 0);
  for (int i = 0; i < 4; ++i) o[i] = char(v >> (24 - 8 * i));
  return o;
}
void Put32(QByteArray& b, int at, uint32_t v) { b.replace(at, 4, Le32(v)); }

// An EMF with one more record just before its end record.
QByteArray EmfWith(const QByteArray& record) {
  QByteArray emf = fixtures::Emf(40, 30, {{2, 2, 20, 12, qRgb(255, 0, 0)}});
  emf.insert(emf.size() - 20, record);
  Put32(emf, 48, uint32_t(emf.size()));
  return emf;
}

QByteArray Record(uint32_t type, const QByteArray& params) {
  return Le32(type) + Le32(8 + params.size()) + params;
}

// A WMF (no placeable header) whose records are given, an end record after them.
QByteArray WmfOf(const std::vector<QByteArray>& records, uint32_t maxRecordOverride = 0) {
  QByteArray body;
  uint32_t largest = 3;
  for (const QByteArray& r : records)
    body += r, largest = std::max(largest, uint32_t(r.size() / 2));
  body += Le32(3) + Le16(0);
  const uint32_t words = 9 + uint32_t(body.size() / 2);
  return Le16(1) + Le16(9) + Le16(0x0300) + Le32(words) + Le16(0) +
         Le32(maxRecordOverride ? maxRecordOverride : largest) + Le16(0) + body;
}
QByteArray WmfRecord(uint32_t fn, const std::vector<int>& params) {
  QByteArray r = Le32(3 + uint32_t(params.size())) + Le16(fn);
  for (int p : params) r += Le16(uint32_t(uint16_t(p)));
  return r;
}

QByteArray PngOf(uint32_t w, uint32_t h, int depth, int colorType, const QByteArray& idatRaw,
                 const std::vector<QByteArray>& extra = {}) {
  QByteArray ihdr = Be32(w) + Be32(h);
  ihdr.append(char(depth)).append(char(colorType)).append('\0').append('\0').append('\0');
  QByteArray out("\x89PNG\r\n\x1A\n", 8);
  out += fixtures::PngChunk("IHDR", ihdr);
  for (const QByteArray& c : extra) out += c;
  out += fixtures::PngChunk("IDAT", qCompress(idatRaw, 9).mid(4));
  out += fixtures::PngChunk("IEND", {});
  return out;
}

class Hostile : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const QByteArray& bytes) {
    const std::string p = dir.File(name);
    fixtures::WriteFile(p, bytes);
    return p;
  }
  static std::string ErrorOf(const std::string& path, const DecodeOptions& o = {}) {
    try {
      LoadGraphic(path, o);
    } catch (const PictureError& e) {
      return e.what();
    }
    return "(no error)";
  }
  testsupport::TempDir dir;
};

// Files the converters would read out of bounds or allocate without limit on.
TEST_F(Hostile, MetafilesAreCheckedBeforeTheLibrariesSeeThem) {
  QByteArray descAtEnd = fixtures::Emf(40, 30, {});
  Put32(descAtEnd, 60, 40), Put32(descAtEnd, 64, uint32_t(descAtEnd.size() - 4));
  QByteArray descPastHeader = fixtures::Emf(40, 30, {});
  Put32(descPastHeader, 60, 200), Put32(descPastHeader, 64, 88);
  struct Case {
    std::string name;
    QByteArray bytes;
    std::string says;
  } cases[] = {
      {"desc-at-end.emf", descAtEnd, "its description lies outside it"},
      {"desc-long.emf", descPastHeader, "its description lies outside it"},
      {"font12.emf", EmfWith(Record(82, Le32(1))),
       "is 12 bytes, shorter than its kind needs (104)"},
      {"polygon.emf", EmfWith(Record(3, QByteArray(16, '\0') + Le32(1000) + QByteArray(8, '\0'))),
       "holds less than its points"},
      {"polypoly.emf", EmfWith(Record(8, QByteArray(16, '\0') + Le32(1) + Le32(5) + Le32(5))),
       "holds less than its points"},
      {"text.emf",
       EmfWith(Record(84, QByteArray(28, '\0') + Le32(0) + Le32(0) + Le32(500) + Le32(76) +
                              QByteArray(24, '\0'))),
       "holds less than its text"},
      {"bitmap.emf",
       EmfWith(Record(81, QByteArray(40, '\0') + Le32(80) + Le32(40) + Le32(120) + Le32(4000) +
                              QByteArray(16, '\0'))),
       "holds less than its bitmap"},
      {"maxrecord.wmf", WmfOf({}, 0x7FFFFFFF), "its largest record is 2147483647 words"},
      {"short-record.wmf", WmfOf({WmfRecord(0x041B, {1, 2})}), "shorter than its kind needs (7)"},
      {"polygon.wmf", WmfOf({WmfRecord(0x0324, {200, 0, 0})}), "holds less than its points"},
      {"textout.wmf", WmfOf({WmfRecord(0x0521, {300, 0x4141, 0, 0})}), "holds less than its text"},
      {"bad-header.wmf", Le16(1) + Le16(7) + Le16(0x0300) + QByteArray(34, '\0'),
       "not a WMF metafile file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string err = ErrorOf(Put(c.name, c.bytes));
    EXPECT_EQ(err.rfind(c.name + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  // The fixtures themselves pass the checks.
  EXPECT_EQ(LoadGraphic(Put("ok.emf", EmfWith(Record(37, Le32(0x80000008)))))->Width(), 40);
  EXPECT_NO_THROW(LoadGraphic(
      Put("ok.wmf", WmfOf({WmfRecord(0x020C, {30, 40}), WmfRecord(0x041B, {30, 40, 10, 10})}))));
}

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// 40 text chunks of 8 KB, each inflating to 8 MB: never inflated, so memory stays flat.
TEST_F(Hostile, PngTextChunksCostNoMemory) {
  const QByteArray zeros(8 << 20, '\0');
  const QByteArray ztxt =
      fixtures::PngChunk("zTXt", QByteArray("Comment\0\0", 9) + qCompress(zeros, 9).mid(4));
  std::vector<QByteArray> chunks(40, ztxt);
  const QByteArray png = PngOf(8, 8, 8, 0, QByteArray(8 * 9, '\0'), chunks);
  ASSERT_LT(png.size(), 1 << 20);
  const std::string p = Put("bomb.png", png);
  const long before = PeakRssKb();
  auto g = LoadGraphic(p);
  EXPECT_EQ(g->Width(), 8);
  EXPECT_LT(PeakRssKb() - before, 64 * 1024) << "KB more at peak";
  // Other metadata counts against its limit.
  const QByteArray big = fixtures::PngChunk("prVt", QByteArray(9 << 20, 'x'));
  const std::string err =
      ErrorOf(Put("meta.png", PngOf(8, 8, 8, 0, QByteArray(72, '\0'), {big, big})));
  EXPECT_NE(err.find("meta.png: its metadata is more than the limit of 16 MB"), std::string::npos)
      << err;
}

// A 0 x 0 PNG is refused by our checks, before libpng can print a line of its own.
TEST_F(Hostile, EmptyPngIsRefusedWithoutAStrayLine) {
  static QStringList messages;
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& m) { messages << m; });
  const std::string err = ErrorOf(Put("zero.png", PngOf(0, 0, 8, 0, {})));
  qInstallMessageHandler(previous);
  EXPECT_EQ(err, "zero.png: the PNG header is corrupt (it gives 0 \u00D7 0 pixels)");
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

QByteArray ProgressiveJpeg(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 7 & 255, y * 5 & 255, (x ^ y) & 255));
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  QImageWriter wr(&buf, "jpeg");
  wr.setProgressiveScanWrite(true);
  wr.setQuality(90);
  EXPECT_TRUE(wr.write(img));
  return out;
}

// The last scan repeated thousands of times: refused at once by its count of scans.
TEST_F(Hostile, JpegOfEndlessScansIsRefused) {
  const QByteArray jpeg = ProgressiveJpeg(64, 64);
  const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
  ASSERT_GT(lastScan, 0);
  const QByteArray scan = jpeg.mid(lastScan, jpeg.size() - 2 - lastScan);
  QByteArray hostile = jpeg.left(jpeg.size() - 2);
  for (int i = 0; i < 5000; ++i) hostile += scan;
  hostile += QByteArray("\xFF\xD9", 2);
  EXPECT_EQ(LoadGraphic(Put("ok.jpg", jpeg))->Width(), 64);
  const std::string err = ErrorOf(Put("scans.jpg", hostile));
  EXPECT_EQ(err, "scans.jpg: the JPEG has more than 100 scans (the limit)");
}

// A decode past its processor time, or one cancelled, is abandoned with its own error.
TEST_F(Hostile, DecodesStopOnTheirTimeLimitAndOnCancel) {
  const std::string p = Put("big.jpg", ProgressiveJpeg(1600, 1200));
  DecodeOptions o;
  o.cpuSeconds = 1e-6;
  EXPECT_EQ(ErrorOf(p, o),
            "big.jpg: decoding took more than the limit of 1e-06 s of processor time");
  // Wall time too, which counts what a decoder does on threads of its own (HEIF's tiles).
  DecodeOptions wall;
  wall.wallSeconds = 1e-6;
  EXPECT_EQ(ErrorOf(p, wall), "big.jpg: decoding took more than the limit of 1e-06 s");
  const std::string heic = Put("big.heic", fixtures::Heif(fixtures::Quadrants(640, 480), false));
  EXPECT_EQ(ErrorOf(heic, wall), "big.heic: decoding took more than the limit of 1e-06 s");
  std::atomic<bool> cancel{true};
  DecodeOptions c;
  c.cancel = &cancel;
  EXPECT_THROW(LoadGraphic(p, c), picture::DecodeCancelled);
  // Cancelled while decoding: it ends well before the decode would have.
  cancel = false;
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel = true;
  });
  bool cancelled = false;
  try {
    LoadGraphic(p, c);
  } catch (const picture::DecodeCancelled&) {
    cancelled = true;
  }
  t.join();
  EXPECT_TRUE(cancelled);
}

// Only regular files are opened, and opening never blocks: a FIFO (named or reached through
// a link) is refused at once.
TEST_F(Hostile, PipesAndDevicesAreRefusedWithoutBlocking) {
  const std::string fifo = dir.File("pipe.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(fifo.c_str(), dir.File("link.jpg").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.File("zero.png").c_str()), 0);
  EXPECT_EQ(ErrorOf(fifo), "pipe.png: it is not a regular file");
  EXPECT_EQ(ErrorOf(dir.File("link.jpg")), "link.jpg: it is not a regular file");
  EXPECT_EQ(ErrorOf(dir.File("zero.png")), "zero.png: it is not a regular file");
  EXPECT_FALSE(picture::ReadDateTaken(fifo));
}

// A name that is not UTF-8 is opened by its bytes, in a folder so named too.
TEST_F(Hostile, NamesAreOpenedByTheirBytes) {
  const std::string folder = dir.File("caf\xE9");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string p = folder + "/gr\xFC\xDF.png";
  const QByteArray png = fixtures::Encode(fixtures::Quadrants(6, 4), "PNG");
  std::ofstream(p, std::ios::binary).write(png.constData(), png.size());
  EXPECT_EQ(LoadGraphic(p)->Width(), 6);
  EXPECT_EQ(ErrorOf(folder + "/n\xE9"
                             "ant.png"),
            std::string("n\xE9"
                        "ant.png: the file cannot be opened (No such file or directory)"));
}

// Damaged files print nothing of the libraries' own on the terminal: the error says it all.
TEST_F(Hostile, DamagedFilesLeaveNoStrayLines) {
  const QImage src = fixtures::Quadrants(64, 48);
  const QByteArray png = fixtures::Encode(src, "PNG"), avif = fixtures::Heif(src, true);
  const std::string err = dir.File("stderr");
  fflush(stderr);
  const int saved = dup(2);
  const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(dup2(fd, 2), 0);
  int refused = 0;
  for (int i = 0; i < 12; ++i) {
    for (const auto& [name, bytes] :
         {std::pair<std::string, QByteArray>{"d.png", png}, {"d.avif", avif}}) {
      try {
        LoadGraphic(Put(std::to_string(i) + name,
                        fixtures::Corrupt(bytes, 0.3 + 0.05 * i, 3 + i, uint32_t(i))));
      } catch (const PictureError&) {
        ++refused;
      }
    }
  }
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(fd);
  std::ifstream in(err);
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(printed, "");
  EXPECT_GT(refused, 12);
}

uint32_t PixelAt(const std::shared_ptr<const TGraphic>& g, int x, int y) {
  const auto* b = dynamic_cast<const TBitmapGraphic*>(g.get());
  return b ? b->Pixels().Pixel(x, y) & 0xFFFFFF : 0xDEAD;
}

// An SVG draws what it holds and nothing else: pictures it names by an absolute or a
// relative path, or a FIFO that would block, are never opened (whatever the SVG's own name),
// each left out with a note naming the SVG; a picture it embeds is drawn.
TEST_F(Hostile, SvgDrawsOnlyWhatItHolds) {
  QImage green(40, 30, QImage::Format_RGB32);
  green.fill(qRgb(0, 255, 0));
  QImage solidBlue(40, 30, QImage::Format_RGB32);
  solidBlue.fill(qRgb(0, 0, 255));
  const std::string abs = Put("abs.png", fixtures::Encode(solidBlue, "PNG"));
  Put("near.png", fixtures::Encode(solidBlue, "PNG"));
  const std::string fifo = dir.File("fifo.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const QByteArray embedded = fixtures::Encode(green, "PNG").toBase64();
  const QByteArray svg =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
      "width='40' height='30'><rect width='40' height='30' fill='#ff0000'/>"
      "<image width='40' height='30' xlink:href='" +
      QByteArray::fromStdString(abs) +
      "'/><image width='40' height='30' xlink:href='near.png'/>"
      "<image width='40' height='30' xlink:href='file://" +
      QByteArray::fromStdString(fifo) +
      "'/><image width='20' height='30' xlink:href='data:image/png;base64," + embedded +
      "'/></svg>";
  for (const std::string name : {"refs.svg", "holiday.jpg"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> notes;
    DecodeOptions o;
    o.warn = [&](const std::string& n) { notes.push_back(n); };
    const auto g = LoadGraphic(Put(name, svg), o);
    EXPECT_EQ(PixelAt(g, 5, 15), 0x00FF00u) << "the embedded picture is drawn";
    EXPECT_EQ(PixelAt(g, 30, 15), 0xFF0000u) << "no picture outside the SVG is drawn";
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0],
              name + ": a reference to '" + abs +
                  "' outside the SVG is not followed (only what the file holds is drawn)");
    EXPECT_NE(notes[1].find("'near.png' outside the SVG"), std::string::npos) << notes[1];
    EXPECT_NE(notes[2].find("'file://" + fifo + "' outside"), std::string::npos) << notes[2];
  }
}

// The loader's limits hold inside an SVG: an embedded JPEG of endless scans is left out at
// once, as the same JPEG in a file is refused; gradients past their stops and an SVG past its
// time limit are refused.
TEST_F(Hostile, SvgContentsKeepTheLimits) {
  const QByteArray jpeg = ProgressiveJpeg(64, 64);
  const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
  QByteArray scans = jpeg.left(jpeg.size() - 2);
  for (int i = 0; i < 4000; ++i) scans += jpeg.mid(lastScan, jpeg.size() - 2 - lastScan);
  scans += QByteArray("\xFF\xD9", 2);
  std::vector<std::string> notes;
  DecodeOptions o;
  o.warn = [&](const std::string& n) { notes.push_back(n); };
  const auto g =
      LoadGraphic(Put("scans.svg",
                      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/"
                      "1999/xlink' width='64' height='64'><image width='64' height='64' "
                      "xlink:href='data:image/jpeg;base64," +
                          scans.toBase64() + "'/></svg>"),
                  o);
  EXPECT_EQ(g->Width(), 64);
  EXPECT_EQ(notes, std::vector<std::string>{"scans.svg (embedded picture).jpg: the JPEG has more "
                                            "than 100 scans (the limit); it is left out"});

  const auto gradient = [&](int stops) {
    QByteArray s =
        "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'><defs>"
        "<linearGradient id='g'>";
    for (int i = 0; i < stops; ++i)
      s += "<stop offset='" + QByteArray::number(double(i) / stops) + "' stop-color='#" +
           QByteArray::number(0x100000 + i * 37, 16) + "'/>";
    return s + "</linearGradient></defs><rect width='40' height='30' fill='url(#g)'/></svg>";
  };
  EXPECT_EQ(ErrorOf(Put("stops.svg", gradient(10001))),
            "stops.svg: its gradients have more than 10000 stops (the limit)");
  EXPECT_NO_THROW(LoadGraphic(Put("ok.svg", gradient(100))));
  DecodeOptions slow;
  slow.cpuSeconds = 1e-4;
  EXPECT_EQ(ErrorOf(Put("slow.svg", gradient(9000)), slow),
            "slow.svg: decoding took more than the limit of 0.0001 s of processor time");
}

QByteArray Be16(uint32_t v) { return Be32(v).mid(2); }
QByteArray Box(const char* type, const QByteArray& body) {
  return Be32(uint32_t(8 + body.size())) + QByteArray(type, 4) + body;
}
QByteArray FullBox(const char* type, int version, const QByteArray& body) {
  return Box(type, QByteArray(1, char(version)) + QByteArray(3, '\0') + body);
}

// A HEIF whose primary item is a grid of w x h made of `tiles` tiles of tw x th, declared in
// its boxes without their data.
QByteArray HeifGrid(uint32_t w, uint32_t h, int tiles, uint32_t tw, uint32_t th) {
  const int rows = std::min(tiles, 256), cols = (tiles + rows - 1) / rows;
  QByteArray infe = FullBox("infe", 2, Be16(1) + Be16(0) + "grid" + QByteArray(1, '\0'));
  QByteArray dimg = Be16(1) + Be16(uint32_t(tiles));
  QByteArray ipma = Be16(1) + QByteArray(1, 1) + QByteArray(1, char(0x81));
  for (int i = 0; i < tiles; ++i) {
    infe += FullBox("infe", 2, Be16(uint32_t(2 + i)) + Be16(0) + "hvc1" + QByteArray(1, '\0'));
    dimg += Be16(uint32_t(2 + i));
    ipma += Be16(uint32_t(2 + i)) + QByteArray(1, 1) + QByteArray(1, char(0x82));
  }
  const QByteArray grid = QByteArray(1, '\0') + QByteArray(1, 1) + QByteArray(1, char(rows - 1)) +
                          QByteArray(1, char(cols - 1)) + Be32(w) + Be32(h);
  const QByteArray ipco =
      Box("ipco", FullBox("ispe", 0, Be32(w) + Be32(h)) + FullBox("ispe", 0, Be32(tw) + Be32(th)));
  const QByteArray meta = FullBox(
      "meta", 0,
      FullBox("hdlr", 0, Be32(0) + "pict" + QByteArray(13, '\0')) + FullBox("pitm", 0, Be16(1)) +
          FullBox("iinf", 0, Be16(uint32_t(tiles + 1)) + infe) +
          FullBox("iref", 0, Box("dimg", dimg)) +
          FullBox("iloc", 1,
                  QByteArray(1, 0x44) + QByteArray(1, 0) + Be16(1) + Be16(1) + Be16(1) + Be16(0) +
                      Be16(1) + Be32(0) + Be32(uint32_t(grid.size()))) +
          Box("idat", grid) +
          Box("iprp", ipco + FullBox("ipma", 0, Be32(uint32_t(tiles + 1)) + ipma)));
  return Box("ftyp", QByteArray("heic") + Be32(0) + "mif1heic") + meta;
}

// A grid is held to the limits by what its boxes declare, before its first tile: too many
// tiles, a size past the limit, or tiles whose pixels add up past it are refused at once.
TEST_F(Hostile, HeifGridsAreCheckedBeforeTheirTiles) {
  struct Case {
    std::string name;
    QByteArray bytes;
    std::string says;
  } cases[] = {
      {"tiles.heic", HeifGrid(320, 240, 10000, 64, 64),
       "tiles.heic: its grid has 10000 tiles, more than the limit of 1024"},
      {"size.heic", HeifGrid(16000, 16080, 4, 8000, 8040),
       "size.heic: 16000 \u00D7 16080 pixels is more than the limit of 200 million pixels"},
      {"pixels.avif", HeifGrid(320, 240, 16, 4096, 4096),
       "pixels.avif: its grid's tiles hold more than the limit of 200 million pixels"},
  };
  for (Case& c : cases) {
    if (c.name.find(".avif") != std::string::npos) c.bytes.replace(16, 4, "avif");
    EXPECT_EQ(ErrorOf(Put(c.name, c.bytes)), c.says);
  }
  // Within the limits the grid goes on to libheif, which finds its tiles missing.
  const std::string err = ErrorOf(Put("ok.heic", HeifGrid(320, 240, 4, 160, 120)));
  EXPECT_EQ(err.rfind("ok.heic: ", 0), 0u) << err;
  EXPECT_EQ(err.find("limit"), std::string::npos) << err;
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Under an address-space limit a 14142 x 14142 picture of 30 KB gives the memory error
// naming it and its size, in a child process so the limit stays there.
TEST_F(Hostile, OutOfMemoryNamesThePictureAndItsSize) {
  const uint32_t side = 14142;
  const QByteArray rows(qsizetype(side) * (1 + (side + 7) / 8), '\0');
  const std::string p = Put("huge.png", PngOf(side, side, 1, 0, rows));
  const testsupport::ChildRun r = testsupport::RunWithDataLimit(size_t(600) << 20, [&] {
    try {
      LoadGraphic(p);
      return std::string("(loaded)");
    } catch (const PictureError& e) {
      return std::string(e.what());
    } catch (const std::exception& e) {
      return std::string("other: ") + e.what();
    }
  });
  EXPECT_TRUE(r.exited) << "the child died (signal " << r.signal << ")";
  EXPECT_EQ(r.output, "huge.png: not enough memory for huge.png (14142 \u00D7 14142)");
}
#endif

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
