// HEIF (HEIC) and AVIF through libheif, which applies the file's own transforms (rotation,
// mirroring, crop), so the picture comes out upright.
#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

// The file's bytes as libheif reads them: it reads each image's (each tile's) data when it
// decodes it, so a read that fails once the decode is to stop (cancelled, past its time)
// ends a grid's decode at the next tile.
struct Source {
  const QByteArray* bytes = nullptr;
  const Input* in = nullptr;
  int64_t pos = 0;
};

int64_t SourcePosition(void* u) { return static_cast<Source*>(u)->pos; }
int SourceRead(void* data, size_t size, void* u) {
  Source& s = *static_cast<Source*>(u);
  if ((s.in && s.in->Stopped()) || s.pos < 0 || size > size_t(s.bytes->size() - s.pos)) return 1;
  if (size) std::memcpy(data, s.bytes->constData() + s.pos, size);  // libheif asks for 0 bytes
  s.pos += int64_t(size);
  return 0;
}
int SourceSeek(int64_t at, void* u) {
  Source& s = *static_cast<Source*>(u);
  if (at < 0 || at > s.bytes->size()) return 1;
  s.pos = at;
  return 0;
}
heif_reader_grow_status SourceSize(int64_t size, void* u) {
  return size > static_cast<Source*>(u)->bytes->size() ? heif_reader_grow_status_size_beyond_eof
                                                       : heif_reader_grow_status_size_reached;
}
const heif_reader kSourceReader = {1, SourcePosition, SourceRead, SourceSeek, SourceSize};

// Opens the primary image; throws on a file libheif cannot read. With in, reads stop when
// the decode is to.
void Open(Context& c, Source& src, const std::string& name, const QByteArray& bytes,
          const Input* in = nullptr) {
  if (!c.ctx) throw std::bad_alloc();
  heif_context_set_maximum_image_size_limit(c.ctx, kMaxPictureSide);
  // Tiles are decoded on the calling thread: no thread of libheif's to start (or to fail to
  // start when memory is short), and the cancel is seen between tiles.
  heif_context_set_max_decoding_threads(c.ctx, 0);
  src.bytes = &bytes, src.in = in, src.pos = 0;
  heif_error e = heif_context_read_from_reader(c.ctx, &kSourceReader, &src, nullptr);
  if (e.code != heif_error_Ok && in) in->Check();  // the reads stopped with the decode
  if (e.code == heif_error_Invalid_input && e.subcode == heif_suberror_End_of_data)
    Fail(name, "the file is cut short");
  if (e.code != heif_error_Ok) Fail(name, "the HEIF data is corrupt (" + Why(e) + ")");
  e = heif_context_get_primary_image_handle(c.ctx, &c.handle);
  if (e.code != heif_error_Ok) Fail(name, "the HEIF data is corrupt (" + Why(e) + ")");
}

// The ISO boxes of a file, read within their bounds.
struct Boxes {
  const QByteArray& b;
  qsizetype end;
  // The box at `at` (within [.., end)): its type, and where its contents and it end.
  bool Next(qsizetype& at, QByteArray& type, qsizetype& body, qsizetype& next) const {
    if (at + 8 > end) return false;
    uint64_t size = Be32(b, at);
    type = b.mid(at + 4, 4);
    body = at + 8;
    if (size == 1) {
      if (at + 16 > end) return false;
      size = uint64_t(Be32(b, at + 8)) << 32 | Be32(b, at + 12);
      body = at + 16;
    } else if (size == 0) {
      size = uint64_t(end - at);
    }
    if (size < uint64_t(body - at) || size > uint64_t(end - at)) return false;
    next = at + qsizetype(size);
    return true;
  }
};

// Reads an unsigned number of n bytes (0, 2, 4 or 8) at `at`, moving on; false past `end`.
bool Take(const QByteArray& b, qsizetype& at, qsizetype end, int n, uint64_t& v) {
  if (n == 0) {
    v = 0;
    return true;
  }
  if (at + n > end) return false;
  v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | uint8_t(b[at + i]);
  at += n;
  return true;
}

}  // namespace

// A grid (or overlay) is checked before its first tile is decoded: its tiles are counted
// and their sizes added up from the file's own boxes, and the size it declares is held to
// the limits. Files that do not parse are left to libheif's own errors.
void CheckGrid(const std::string& name, const QByteArray& b) {
  const Boxes top{b, b.size()};
  QByteArray type;
  qsizetype at = 0, body = 0, next = 0, meta = -1, metaEnd = 0;
  while (top.Next(at, type, body, next)) {
    if (type == "meta") meta = body + 4, metaEnd = next;
    at = next;
  }
  if (meta < 0) return;
  const Boxes inner{b, metaEnd};
  uint64_t primary = 0;
  qsizetype iinf = -1, iinfEnd = 0, iloc = -1, ilocEnd = 0, iref = -1, irefEnd = 0, idat = -1,
            idatEnd = 0, iprp = -1, iprpEnd = 0;
  for (at = meta; inner.Next(at, type, body, next); at = next) {
    if (type == "pitm") {
      qsizetype p = body + 4;
      if (!Take(b, p, next, uint8_t(b[body]) == 0 ? 2 : 4, primary)) return;
    }
    if (type == "iinf") iinf = body, iinfEnd = next;
    if (type == "iloc") iloc = body, ilocEnd = next;
    if (type == "iref") iref = body, irefEnd = next;
    if (type == "idat") idat = body, idatEnd = next;
    if (type == "iprp") iprp = body, iprpEnd = next;
  }
  if (iinf < 0 || iref < 0) return;
  // The primary item's type.
  QByteArray itemType;
  {
    qsizetype p = iinf + 4;
    uint64_t count = 0;
    if (!Take(b, p, iinfEnd, uint8_t(b[iinf]) == 0 ? 2 : 4, count)) return;
    const Boxes list{b, iinfEnd};
    for (; list.Next(p, type, body, next); p = next) {
      if (type != "infe" || body + 4 > next) continue;
      const int version = uint8_t(b[body]);
      qsizetype q = body + 4;
      uint64_t id = 0, protection = 0;
      if (version < 2 || !Take(b, q, next, version == 2 ? 2 : 4, id) ||
          !Take(b, q, next, 2, protection) || q + 4 > next)
        continue;
      if (id == primary) itemType = b.mid(q, 4);
    }
  }
  if (itemType != "grid" && itemType != "iovl") return;
  // Its tiles: the items it derives from.
  std::vector<uint64_t> tiles;
  {
    const int idBytes = uint8_t(b[iref]) == 0 ? 2 : 4;
    const Boxes refs{b, irefEnd};
    for (qsizetype p = iref + 4; refs.Next(p, type, body, next); p = next) {
      if (type != "dimg") continue;
      qsizetype q = body;
      uint64_t from = 0, count = 0;
      if (!Take(b, q, next, idBytes, from) || !Take(b, q, next, 2, count) || from != primary)
        continue;
      for (uint64_t i = 0; i < count; ++i) {
        uint64_t id = 0;
        if (!Take(b, q, next, idBytes, id)) break;
        tiles.push_back(id);
      }
    }
  }
  if (tiles.size() > size_t(kMaxGridTiles))
    Fail(name, "its grid has " + std::to_string(tiles.size()) + " tiles, more than the limit of " +
                   std::to_string(kMaxGridTiles));
  // The grid's declared size, from its data (in the file or in idat).
  if (itemType == "grid" && iloc >= 0) {
    const int version = uint8_t(b[iloc]);
    qsizetype p = iloc + 4;
    if (p + 2 > ilocEnd) return;
    const int offSize = uint8_t(b[p]) >> 4, lenSize = uint8_t(b[p]) & 15,
              baseSize = uint8_t(b[p + 1]) >> 4,
              indexSize = version >= 1 ? uint8_t(b[p + 1]) & 15 : 0;
    p += 2;
    uint64_t count = 0;
    if (!Take(b, p, ilocEnd, version < 2 ? 2 : 4, count)) return;
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t id = 0, method = 0, ref = 0, base = 0, extents = 0;
      if (!Take(b, p, ilocEnd, version < 2 ? 2 : 4, id)) return;
      if (version >= 1 && !Take(b, p, ilocEnd, 2, method)) return;
      if (!Take(b, p, ilocEnd, 2, ref) || !Take(b, p, ilocEnd, baseSize, base) ||
          !Take(b, p, ilocEnd, 2, extents))
        return;
      uint64_t offset = 0, length = 0;
      for (uint64_t k = 0; k < extents; ++k) {
        uint64_t index = 0, o = 0, l = 0;
        if (!Take(b, p, ilocEnd, indexSize, index) || !Take(b, p, ilocEnd, offSize, o) ||
            !Take(b, p, ilocEnd, lenSize, l))
          return;
        if (k == 0) offset = o, length = l;
      }
      if (id != primary) continue;
      method &= 15;
      const qsizetype origin = method == 1 ? idat : method == 0 ? 0 : -1;
      const qsizetype limit = method == 1 ? idatEnd : b.size();
      if (origin < 0 || base + offset > uint64_t(limit - origin)) return;
      qsizetype g = origin + qsizetype(base + offset);
      const qsizetype gEnd =
          length ? std::min<qsizetype>(limit,
                                       g + qsizetype(std::min<uint64_t>(length, uint64_t(limit))))
                 : limit;
      if (g + 4 > gEnd) return;
      const int flags = uint8_t(b[g + 1]);
      g += 4;
      uint64_t w = 0, h = 0;
      const int n = flags & 1 ? 4 : 2;
      if (!Take(b, g, gEnd, n, w) || !Take(b, g, gEnd, n, h)) return;
      CheckSize(name, int64_t(w), int64_t(h));
    }
  }
  // What decoding the tiles costs: their sizes (ispe) added up.
  if (iprp < 0) return;
  std::vector<std::pair<uint64_t, uint64_t>> sizes;  // of each property, 1-based; 0 x 0 else
  sizes.emplace_back(0, 0);
  std::vector<std::pair<uint64_t, std::vector<uint64_t>>> assoc;
  const Boxes props{b, iprpEnd};
  for (qsizetype p = iprp; props.Next(p, type, body, next); p = next) {
    if (type == "ipco") {
      const Boxes list{b, next};
      qsizetype q = body, qb = 0, qn = 0;
      while (list.Next(q, type, qb, qn) && sizes.size() < 100000) {
        uint64_t w = 0, h = 0;
        qsizetype r = qb + 4;
        if (type != "ispe" || !Take(b, r, qn, 4, w) || !Take(b, r, qn, 4, h)) w = h = 0;
        sizes.emplace_back(w, h);
        q = qn;
      }
    } else if (type == "ipma" && body + 4 <= next) {
      const int version = uint8_t(b[body]), wide = uint8_t(b[body + 3]) & 1;
      qsizetype q = body + 4;
      uint64_t entries = 0;
      if (!Take(b, q, next, 4, entries)) continue;
      for (uint64_t i = 0; i < entries && assoc.size() < 100000; ++i) {
        uint64_t id = 0, n = 0;
        if (!Take(b, q, next, version < 1 ? 2 : 4, id) || !Take(b, q, next, 1, n)) break;
        std::vector<uint64_t> list;
        for (uint64_t k = 0; k < n; ++k) {
          uint64_t v = 0;
          if (!Take(b, q, next, wide ? 2 : 1, v)) break;
          list.push_back(v & (wide ? 0x7FFF : 0x7F));
        }
        assoc.emplace_back(id, std::move(list));
      }
    }
  }
  std::sort(assoc.begin(), assoc.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  int64_t pixels = 0;
  for (uint64_t id : tiles) {
    auto it = std::lower_bound(assoc.begin(), assoc.end(), id,
                               [](const auto& x, uint64_t v) { return x.first < v; });
    if (it == assoc.end() || it->first != id) continue;
    for (uint64_t k : it->second)
      if (k < sizes.size() && sizes[k].first)
        pixels += int64_t(std::min<uint64_t>(sizes[k].first, 1u << 20) *
                          std::min<uint64_t>(sizes[k].second, 1u << 20));
    if (pixels > kMaxPicturePixels)
      Fail(name, "its grid's tiles hold more than the limit of " +
                     std::to_string(kMaxPicturePixels / 1000000) + " million pixels");
  }
}

namespace {

std::shared_ptr<const TGraphic> Decode(const Input& in, const char* decoder) {
  const std::string& name = in.name;
  CheckGrid(name, in.bytes);
  Context c;
  Source src;
  Open(c, src, name, in.bytes, &in);
  const int w = heif_image_handle_get_width(c.handle), h = heif_image_handle_get_height(c.handle);
  if (w <= 0 || h <= 0) Fail(name, "the HEIF data is corrupt (it gives " + Dims(w, h) + " pixels)");
  CheckSize(name, w, h);
  in.Check();
  // The decoded planes, the interleaved picture and the graphic made of it.
  const Reservation memory(in, int64_t(w) * h * 10, w, h);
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
  // libheif reports a conversion whose buffers could not be had as unsupported: when the
  // picture's pixels would not fit now, that is what it was.
  if (e.code == heif_error_Unsupported_feature && !Fits(int64_t(w) * h * 8)) FailMemory(name, w, h);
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
    Source src;
    Open(c, src, "", bytes);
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
