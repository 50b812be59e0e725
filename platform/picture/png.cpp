// PNG through libpng directly, with error and warning functions of our own: Qt's reader
// leaves libpng's default error function in place, which prints "libpng error: ..." on the
// terminal for every damaged file. The pixels are the ones Qt's reader gives (no gamma
// correction; 16-bit channels reduced to 8, palette and transparency expanded).
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/picture/decoders.h"

namespace picture::detail {
namespace {

struct Reader {
  const Input* in = nullptr;
  const QByteArray* data = nullptr;
  qsizetype at = 0;
  std::string error;
  bool stopped = false;
  png_uint_32 w = 0, h = 0;
};

[[noreturn]] void OnError(png_structp png, png_const_charp msg) {
  auto* r = static_cast<Reader*>(png_get_error_ptr(png));
  if (r->error.empty()) r->error = msg ? msg : "unknown error";
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}  // about ancillary chunks only

void OnRead(png_structp png, png_bytep out, size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (r->in->Stopped()) {
    r->stopped = true;
    png_error(png, "stopped");
  }
  if (n > size_t(r->data->size() - r->at)) png_error(png, "Read Error");
  std::memcpy(out, r->data->constData() + r->at, n);
  r->at += qsizetype(n);
}

struct Png {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Png() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

QImage ReadPng(const Input& in, const QByteArray& data, bool& alpha) {
  Reader r;
  r.in = &in, r.data = &data;
  Png p;
  p.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, OnError, OnWarning);
  if (!p.png) throw std::bad_alloc();
  p.info = png_create_info_struct(p.png);
  if (!p.info) throw std::bad_alloc();
  // Everything with a destructor exists before the jump point.
  QImage img;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(p.png))) {
    in.Check();
    if (r.error == "Read Error") Fail(in.name, "the file is cut short");
    if (r.error.find("alloc") != std::string::npos || r.error.find("memory") != std::string::npos)
      FailMemory(in.name, r.w, r.h);
    Fail(in.name, "the PNG data is corrupt (" + r.error + ")");
  }
  png_set_read_fn(p.png, &r, OnRead);
  png_set_user_limits(p.png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(p.png, size_t(kMaxMetadataBytes));
  png_read_info(p.png, p.info);
  const png_uint_32 w = png_get_image_width(p.png, p.info), h = png_get_image_height(p.png, p.info);
  r.w = w, r.h = h;
  const int type = png_get_color_type(p.png, p.info), depth = png_get_bit_depth(p.png, p.info);
  CheckSize(in.name, w, h);
  alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(p.png, p.info, PNG_INFO_tRNS);
  png_set_expand(p.png);
  if (depth == 16) png_set_scale_16(p.png);  // rounded, as Qt reduces them
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(p.png);
  png_set_bgr(p.png);
  if (!alpha) png_set_filler(p.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(p.png);
  png_read_update_info(p.png, p.info);
  if (png_get_rowbytes(p.png, p.info) != size_t(w) * 4)
    Fail(in.name, "the PNG data is corrupt (an unexpected row format)");
  img = QImage(int(w), int(h), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (img.isNull()) FailMemory(in.name, w, h);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = img.scanLine(int(y));
  png_read_image(p.png, rows.data());
  png_read_end(p.png, nullptr);
  return img;
}

}  // namespace picture::detail
