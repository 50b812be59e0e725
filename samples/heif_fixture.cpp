// HEIF and AVIF sample files, through libheif's encoders (x265, aom).
#include <libheif/heif.h>

#include <cstring>
#include <stdexcept>

#include "samples/picture_fixtures.h"

namespace fixtures {
namespace {

void Check(const heif_error& e, const char* what) {
  if (e.code != heif_error_Ok)
    throw std::runtime_error(std::string(what) + ": " + (e.message ? e.message : ""));
}

heif_error Write(heif_context*, const void* data, size_t size, void* out) {
  static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
  return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

QByteArray Heif(const QImage& src, bool avif, int orientation) {
  const QImage rgb = src.convertToFormat(QImage::Format_RGB888);
  heif_context* ctx = heif_context_alloc();
  heif_encoder* enc = nullptr;
  heif_image* img = nullptr;
  heif_encoding_options* opt = heif_encoding_options_alloc();
  QByteArray out;
  try {
    Check(heif_context_get_encoder_for_format(
              ctx, avif ? heif_compression_AV1 : heif_compression_HEVC, &enc),
          "encoder");
    heif_encoder_set_lossy_quality(enc, 95);
    if (avif) heif_encoder_set_parameter(enc, "speed", "9");
    Check(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                            heif_chroma_interleaved_RGB, &img),
          "image");
    Check(heif_image_add_plane(img, heif_channel_interleaved, rgb.width(), rgb.height(), 8),
          "plane");
    int stride = 0;
    uint8_t* p = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
      std::memcpy(p + y * stride, rgb.constScanLine(y), size_t(rgb.width() * 3));
    opt->image_orientation = heif_orientation(orientation);
    Check(heif_context_encode_image(ctx, img, enc, opt, nullptr), "encode");
    heif_writer writer{1, Write};
    Check(heif_context_write(ctx, &writer, &out), "write");
  } catch (...) {
    heif_encoding_options_free(opt);
    if (img) heif_image_release(img);
    if (enc) heif_encoder_release(enc);
    heif_context_free(ctx);
    throw;
  }
  heif_encoding_options_free(opt);
  heif_image_release(img);
  heif_encoder_release(enc);
  heif_context_free(ctx);
  return out;
}

}  // namespace fixtures

// Allocations in libraries, not ours, that leak checking in the sanitizer builds is told of
// (for every program that links these samples): x265 keeps one to the end of the process;
// libheif 1.15's dav1d path leaks 40 bytes on an AV1 stream it refuses; the GLib main
// context Qt creates on first use of its event loop lives as long as the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libx265.so\nleak:libdav1d.so\nleak:libglib-2.0.so\n";
}
