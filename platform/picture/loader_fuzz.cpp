// libFuzzer target for the picture loader. The first byte picks the extension, the rest is
// the file; any outcome but a graphic or a PictureError is a finding. One more pick reads the
// bytes as EXIF, as the loader finds it in a picture and reads its orientation and date.
#include <QGuiApplication>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "platform/picture/decoders.h"
#include "platform/picture/picture.h"
#include "samples/picture_fixtures.h"

namespace {

// One name per format: the contents decide the decoder, the name only admits the file.
const char* const kNames[] = {"f.png", "f.jpg",  "f.bmp", "f.ico",  "f.wmf",  "f.emf",
                              "f.gif", "f.webp", "f.tif", "f.heic", "f.avif", "f.svg"};
constexpr int kNameCount = int(std::size(kNames));
constexpr int kExif = kNameCount;  // the pick that reads EXIF

QByteArray Be32(uint32_t v) {
  QByteArray o(4, 0);
  for (int i = 0; i < 4; ++i) o[i] = char(v >> (24 - 8 * i));
  return o;
}
QByteArray Le32(uint32_t v) {
  QByteArray o(4, 0);
  for (int i = 0; i < 4; ++i) o[i] = char(v >> (8 * i));
  return o;
}

// The hostile files the loader was hardened against, small enough for the corpus.
std::vector<std::pair<int, QByteArray>> HostileSeeds(const QImage& q) {
  using namespace fixtures;
  std::vector<std::pair<int, QByteArray>> out;
  const auto png = [](uint32_t w, uint32_t h, const QByteArray& raw, const QByteArray& extra) {
    QByteArray ihdr = Be32(w) + Be32(h) + QByteArray("\x08\x00\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr) + extra +
           PngChunk("IDAT", qCompress(raw, 9).mid(4)) + PngChunk("IEND", {});
  };
  const QByteArray ztxt = PngChunk(
      "zTXt", QByteArray("Comment\0\0", 9) + qCompress(QByteArray(1 << 20, '\0'), 9).mid(4));
  out.push_back({0, png(4, 4, QByteArray(20, '\0'), ztxt + ztxt + ztxt)});  // text bomb
  out.push_back({0, png(0, 0, {}, {})});  // 0 x 0
  QByteArray emf = Emf(40, 30, {});
  emf.replace(60, 4, Le32(40));
  emf.replace(64, 4, Le32(uint32_t(emf.size() - 4)));  // description at the end
  out.push_back({5, emf});
  QByteArray font = Emf(40, 30, {});
  font.insert(font.size() - 20, Le32(82) + Le32(12) + Le32(1));  // 12-byte font record
  font.replace(48, 4, Le32(uint32_t(font.size())));
  out.push_back({5, font});
  QByteArray wmf = Wmf(40, 30, {}, 0);
  wmf.replace(12, 4, Le32(0x7FFFFFFF));  // largest record 8 GB
  out.push_back({4, wmf});
  QByteArray jpeg = Encode(q, "JPEG", 80);
  const qsizetype sos = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
  QByteArray scans = jpeg.left(jpeg.size() - 2);
  for (int i = 0; i < 150; ++i) scans += jpeg.mid(sos, jpeg.size() - 2 - sos);  // repeated scans
  out.push_back({1, scans + QByteArray("\xFF\xD9", 2)});
  return out;
}

// With QIFENG_FUZZ_SEEDS=<dir> the target writes its seed corpus there and exits.
void WriteSeeds(const std::string& dir) {
  using namespace fixtures;
  const QImage q = Quadrants(24, 16);
  QImage alpha(12, 10, QImage::Format_ARGB32);
  alpha.fill(qRgba(200, 30, 90, 120));
  const std::vector<MetaRect> rects = {{2, 2, 20, 12, qRgb(255, 0, 0)},
                                       {10, 5, 30, 25, qRgb(0, 0, 255)}};
  const std::pair<int, QByteArray> seeds[] = {
      {0, Encode(q, "PNG")},
      {0, Encode(alpha, "PNG")},
      {1, Encode(q, "JPEG", 80)},
      {1, WithExifOrientation(Encode(q, "JPEG", 50), 6)},
      {2, Encode(q, "BMP")},
      {2, Encode(alpha.convertToFormat(QImage::Format_Indexed8), "BMP")},
      {3, Encode(alpha, "ICO")},
      {3, Icon({q, alpha})},
      {4, Wmf(40, 30, rects)},
      {4, Wmf(40, 30, rects, 0)},
      {5, Emf(40, 30, rects)},
      {6, Gif(q)},
      {7, Encode(q, "WEBP", 80)},
      {7, WithExif(Encode(q, "WEBP", 80), ExifBlock(6, "2020:01:02 03:04:05"))},
      {8, TiffOriented(q, 6)},
      {9, Heif(q, false, 6)},
      {10, Heif(q, true)},
      {11, Svg(24, 16, {{2, 2, 20, 12, qRgb(255, 0, 0)}})},
  };
  const QByteArray exif = ExifBlock(6, "2020:01:02 03:04:05");
  const std::pair<int, QByteArray> exifSeeds[] = {
      {kExif, exif}, {kExif, WithExifOrientation(Encode(q, "JPEG", 50), 3)}};
  int n = 0;
  for (const auto& [kind, bytes] : exifSeeds)
    WriteFile(dir + "/exif" + std::to_string(n++), QByteArray(1, char(kind)) + bytes);
  for (const auto& [kind, bytes] : seeds)
    WriteFile(dir + "/seed" + std::to_string(n++), QByteArray(1, char(kind)) + bytes);
  for (const auto& [kind, bytes] : HostileSeeds(q))
    WriteFile(dir + "/hostile" + std::to_string(n++), QByteArray(1, char(kind)) + bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  if (const char* dir = getenv("QIFENG_FUZZ_SEEDS")) {
    WriteSeeds(dir);
    exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] % (kNameCount + 1) == kExif) {
    // A TIFF-structured block as it stands, and the one found inside a file's bytes.
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (const QByteArray& tiff : {bytes, picture::detail::FindExif(bytes)}) {
      const int o = picture::detail::ExifOrientation(tiff);
      if (o < 1 || o > 8) abort();
      const std::string date = picture::detail::ExifDateTaken(tiff);
      if (date.size() > 64) abort();
    }
    return 0;
  }
  const std::string name = kNames[data[0] % (kNameCount + 1)];
  try {
    auto g = DecodeGraphic(name, data + 1, size - 1);
    if (g->Width() < 0 || g->Height() < 0 || g->Width() > kMaxPictureSide ||
        g->Height() > kMaxPictureSide)
      abort();
    if (!g->Empty()) {
      gdi::Bitmap b(std::min(g->Width(), 64), std::min(g->Height(), 64));
      g->Draw(b, 0, 0);
    }
  } catch (const PictureError&) {}
  return 0;
}
