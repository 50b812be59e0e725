// HEIF (HEIC) and AVIF through libheif, which applies the file's own transforms (rotation,
// mirroring, crop), so the picture comes out upright.
#include <libheif/heif.h>

#include "platform/picture/decoders.h"

namespace picture::detail {
namespace {

struct Context {
  Context() : ctx(heif_context_alloc()) {}
  ~Context() {
    if (handle) heif_image_handle_release(handle);
    if (ctx) heif_context_free(ctx);
  }
  heif_context* ctx;
  heif_image_handle* handle = nullptr;
};

struct Image {
  ~Image() {
    if (img) heif_image_release(img);
  }
  heif_image* img = nullptr;
};

std::string Why(const heif_error& e) {
  return e.message && *e.message ? e.message : "unknown error";
}

// Opens the primary image; throws on a file libheif cannot read.
void Open(Context& c, const std::string& name, const QByteArray& bytes) {
  if (!c.ctx) throw std::bad_alloc();
  heif_context_set_maximum_image_size_limit(c.ctx, kMaxPictureSide);
  heif_error e = heif_context_read_from_memory_without_copy(c.ctx, bytes.constData(),
                                                            size_t(bytes.size()), nullptr);
  if (e.code == heif_error_Invalid_input && e.subcode == heif_suberror_End_of_data)
    Fail(name, "the file is cut short");
  if (e.code != heif_error_Ok) Fail(name, "the HEIF data is corrupt (" + Why(e) + ")");
  e = heif_context_get_primary_image_handle(c.ctx, &c.handle);
  if (e.code != heif_error_Ok) Fail(name, "the HEIF data is corrupt (" + Why(e) + ")");
}

}  // namespace

namespace {

std::shared_ptr<const TGraphic> Decode(const Input& in, const char* decoder) {
  const std::string& name = in.name;
  Context c;
  Open(c, name, in.bytes);
  const int w = heif_image_handle_get_width(c.handle), h = heif_image_handle_get_height(c.handle);
  if (w <= 0 || h <= 0) Fail(name, "the HEIF data is corrupt (it gives " + Dims(w, h) + " pixels)");
  CheckSize(name, w, h);
  in.Check();
  const bool alpha = heif_image_handle_has_alpha_channel(c.handle);
  Image img;
  heif_decoding_options* opt = heif_decoding_options_alloc();
  opt->convert_hdr_to_8bit = 1;
  opt->decoder_id = decoder;
  const heif_error e =
      heif_decode_image(c.handle, &img.img, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, opt);
  heif_decoding_options_free(opt);
  in.Check();
  if (e.code == heif_error_Memory_allocation_error) FailMemory(name, w, h);
  if (e.code == heif_error_Unsupported_feature || e.code == heif_error_Unsupported_filetype)
    Fail(name, "this kind of HEIF picture cannot be decoded here (" + Why(e) + ")");
  if (e.code == heif_error_Invalid_input && e.subcode == heif_suberror_End_of_data)
    Fail(name, "the file is cut short");
  if (e.code != heif_error_Ok) Fail(name, "the HEIF data is corrupt (" + Why(e) + ")");
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(img.img, heif_channel_interleaved, &stride);
  const int iw = heif_image_get_width(img.img, heif_channel_interleaved);
  const int ih = heif_image_get_height(img.img, heif_channel_interleaved);
  if (!plane || iw <= 0 || ih <= 0) Fail(name, "the HEIF data is corrupt (no pixels)");
  CheckSize(name, iw, ih);
  const QImage view(plane, iw, ih, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  const QSize target = ScaledSize(iw, ih, in.options);
  if (target != view.size()) {
    const QImage small = view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.isNull()) FailMemory(name, iw, ih);
    return FromImage(small, name);
  }
  return FromImage(view, name);
}

}  // namespace

std::shared_ptr<const TGraphic> DecodeHeif(const Input& in) { return Decode(in, nullptr); }

// AV1 through libaom where libheif has it: dav1d, its first choice, prints its complaints
// about a damaged stream on the terminal.
std::shared_ptr<const TGraphic> DecodeAvif(const Input& in) {
  static const bool aom = [] {
    const heif_decoder_descriptor* d[8];
    const int n = heif_get_decoder_descriptors(heif_compression_AV1, d, 8);
    for (int i = 0; i < n; ++i)
      if (std::string(heif_decoder_descriptor_get_id_name(d[i])) == "aom") return true;
    return false;
  }();
  return Decode(in, aom ? "aom" : nullptr);
}

QByteArray HeifExif(const QByteArray& bytes) {
  try {
    Context c;
    Open(c, "", bytes);
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(c.handle, "Exif", &id, 1) < 1) return {};
    const size_t n = heif_image_handle_get_metadata_size(c.handle, id);
    if (n < 4 || n > size_t(kMaxMetadataBytes)) return {};
    QByteArray data(qsizetype(n), '\0');
    if (heif_image_handle_get_metadata(c.handle, id, data.data()).code != heif_error_Ok) return {};
    const uint32_t skip = Be32(data, 0);  // to the TIFF header
    if (skip > n - 4) return {};
    return data.mid(4 + qsizetype(skip));
  } catch (const PictureError&) {
    return {};
  }
}

}  // namespace picture::detail
