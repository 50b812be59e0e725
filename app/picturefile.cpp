/*
 * Picks a picture format from a file name and writes a bitmap in it, PNG directly through libpng
 * and the other formats through Qt's image writer. Both writers answer false on failure, including
 * errors that show only when buffered bytes are flushed. WritePictureFile sits on top of them: it
 * lets them write to the path a TempOutput gives, commits only after success and turns false into
 * an exception.
 */
#include "app/picturefile.h"

#include <png.h>
#include <sys/stat.h>
#include <zlib.h>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <csetjmp>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "app/commands.h"
#include "app/tempoutput.h"

namespace app {

namespace {

// ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Qt's writers report a failed write on stderr themselves; the command says it in one line of
// its own, so such messages are dropped while this thread writes.
thread_local bool tQuietWrite = false;
QtMessageHandler gPreviousHandler = nullptr;

// Stays installed for the whole process, so messages of other threads still reach the previous
// handler, and a fatal one does even during a quiet write.
void QuietWriteHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (tQuietWrite && type != QtFatalMsg) return;
  if (gPreviousHandler) gPreviousHandler(type, ctx, msg);
}

bool WriteWithQt(const gdi::Bitmap& b, const std::string& path, const char* format) {
  static std::once_flag once;
  // Once only: a second install would return QuietWriteHandler as the previous handler, and it
  // would then call itself without end.
  std::call_once(once, [] { gPreviousHandler = qInstallMessageHandler(QuietWriteHandler); });
  QImage img(b.Width(), b.Height(), QImage::Format_RGB32);
  for (int32_t y = 0; y < b.Height(); ++y) {
    const uint32_t* src = b.Scanline(y);
    auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
    // Format_RGB32 expects 0xFF in the top byte, so 0x00102030 is stored as 0xFF102030.
    for (int32_t x = 0; x < b.Width(); ++x) dst[x] = src[x] | 0xFF000000u;
  }
  // Written through a file of our own, so that an error of the last buffered bytes (a full
  // disk) is seen.
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QImageWriter w(&f, format);
  w.setQuality(90);
  tQuietWrite = true;
  // The flush belongs inside the quiet span, as it can be the step that meets the full disk.
  const bool ok = w.write(img) && f.flush();
  tQuietWrite = false;
  f.close();
  return ok && f.error() == QFileDevice::NoError;
}

// libpng does not allow its error handler to return, so this jumps back to the setjmp in
// EncodePng, whose buffer was handed over as the error pointer.
void PngError(png_structp png, png_const_charp) {
  std::longjmp(*static_cast<std::jmp_buf*>(png_get_error_ptr(png)), 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame, so the error jump skips no destructor.
bool EncodePng(const gdi::Bitmap& b, std::FILE* f) {
  std::jmp_buf jump;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &jump, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 at first and 1 when a later libpng call fails, so one branch cleans up for both
  // cases. png and info must not be assigned after this point, or their values would be unreliable
  // after the jump.
  if (!info || setjmp(jump)) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(b.Width()), png_uint_32(b.Height()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, PNG_FILTER_UP);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  // The header declares three bytes a pixel but the rows hold four. The filler setting drops the
  // fourth and the next call swaps the rest to R, G, B; dropping filler is set up after
  // png_write_info.
  png_set_filler(png, 0, PNG_FILLER_AFTER);  // the rows are B, G, R, unused
  png_set_bgr(png);
  for (int32_t y = 0; y < b.Height(); ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(b.Scanline(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePngFile(const gdi::Bitmap& b, const std::string& path) {
  // Refused before fopen, so an existing file is not truncated for an empty bitmap.
  if (b.Width() <= 0 || b.Height() <= 0) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = EncodePng(b, f);
  // The operand order matters: fflush here and fclose below stand before ok, so both run even when
  // the encoding failed.
  ok = std::fflush(f) == 0 && !std::ferror(f) && ok;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool PictureFormatOf(const std::string& path, PictureFormat& format) {
  // Whichever of dot and slash comes last decides: "out/x.PNG" gives "png", while in "a.b/c" the
  // slash is last and the folder's dot is not taken for an extension.
  const size_t dot = path.find_last_of("./");
  if (dot == std::string::npos || path[dot] != '.') return false;
  const std::string ext = Lower(path.substr(dot + 1));
  if (ext == "png") format = PictureFormat::Png;
  else if (ext == "jpg" || ext == "jpeg") format = PictureFormat::Jpeg;
  else if (ext == "bmp") format = PictureFormat::Bmp;
  else if (ext == "webp") format = PictureFormat::WebP;
  else return false;
  return true;
}

PictureFormat OutputPictureFormat(const std::string& path, const std::string& opt) {
  PictureFormat f = PictureFormat::Png;
  if (PictureFormatOf(path, f)) return f;
  struct stat st;
  // A name that does not exist yet fails stat and gets the error below, as do regular files and
  // folders.
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    return PictureFormat::Png;
  throw UsageError(opt + " takes a name ending in .png, .jpg, .jpeg, .bmp or .webp, not '" + path +
                   "'");
}

bool WritePicture(const gdi::Bitmap& b, const std::string& path, PictureFormat format) {
  switch (format) {
    case PictureFormat::Png: return WritePngFile(b, path);
    case PictureFormat::Jpeg: return WriteWithQt(b, path, "JPEG");
    case PictureFormat::Bmp: return WriteWithQt(b, path, "BMP");
    case PictureFormat::WebP: return WriteWithQt(b, path, "WEBP");
  }
  return false;
}

void WritePictureFile(const gdi::Bitmap& b, const std::string& path, PictureFormat format,
                      const std::vector<std::string>& inputs) {
  TempOutput tmp(path, inputs, TempOutput::Devices::WriteThrough);
  // The message names the path the caller asked for, not the one opened. By the time of Commit the
  // writer has closed its file, so the content is complete.
  if (!WritePicture(b, tmp.OpenPath(), format)) throw std::runtime_error("cannot write " + path);
  tmp.Commit();
}

}  // namespace app
