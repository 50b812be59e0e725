// Windows metafiles: WMF through libwmf's SVG layer, EMF through libemf2svg; the SVG is then
// drawn by Qt SVG (svg.cpp) into a transparent bitmap at the metafile's natural size (96 dots
// per inch).
#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/picture/decoders.h"

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace picture::detail {
namespace {

// Neither library promises to be reentrant.
std::mutex gMetafileLock;

int32_t MfLong(const QByteArray& b, qsizetype at) { return int32_t(Le32(b, at)); }
int16_t MfShort(const QByteArray& b, qsizetype at) { return int16_t(Le16(b, at)); }

std::shared_ptr<const TGraphic> Transparent(int w, int h) {
  return std::make_shared<TBitmapGraphic>(gdi::Bitmap(w, h), true);
}

int Pixels(double v) { return int(std::lround(v)); }

// libwmf wants outline fonts for the standard PostScript names; we map them all to DejaVu.
struct WmfFonts {
  std::string dir;
  std::vector<char*> dirs;
  std::vector<wmfMapping> ps;
  wmfFontMap none[1] = {{nullptr, nullptr, nullptr, nullptr, nullptr}};
  std::vector<std::string> names;
};

const WmfFonts* Fonts() {
  static WmfFonts* fonts = [] {
    auto* f = new WmfFonts;
    for (const char* d : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu"})
      if (std::filesystem::exists(std::string(d) + "/DejaVuSans.ttf")) {
        f->dir = d;
        break;
      }
    if (f->dir.empty()) return f;
    const char* families[][2] = {{"Times", "Serif"},      {"Helvetica", "Sans"},
                                 {"Courier", "SansMono"}, {"AvantGarde", "Sans"},
                                 {"Bookman", "Serif"},    {"NewCenturySchlbk", "Serif"},
                                 {"Palatino", "Serif"},   {"Helvetica-Narrow", "SansCondensed"}};
    for (auto& fam : families) {
      const bool serif = std::string(fam[1]).find("Serif") != std::string::npos;
      const std::string base = std::string("DejaVu") + fam[1];
      const char* upright[] = {"-Roman", "", "-Book", "-Light", "-Medium", "-Regular"};
      for (const char* u : upright)
        f->names.push_back(std::string(fam[0]) + u), f->names.push_back(base + ".ttf");
      for (const char* s : {"-Italic", "-Oblique", "-BookOblique", "-LightItalic", "-MediumItalic"})
        f->names.push_back(std::string(fam[0]) + s),
            f->names.push_back(base + (serif ? "-Italic.ttf" : "-Oblique.ttf"));
      for (const char* s : {"-Bold", "-Demi", "-Black"})
        f->names.push_back(std::string(fam[0]) + s), f->names.push_back(base + "-Bold.ttf");
      for (const char* s :
           {"-BoldItalic", "-BoldOblique", "-DemiOblique", "-DemiItalic", "-BlackItalic"})
        f->names.push_back(std::string(fam[0]) + s),
            f->names.push_back(base + (serif ? "-BoldItalic.ttf" : "-BoldOblique.ttf"));
    }
    for (const char* n : {"Symbol", "ZapfDingbats", "ZapfChancery-MediumItalic"})
      f->names.push_back(n), f->names.push_back("DejaVuSans.ttf");
    for (size_t i = 0; i < f->names.size(); i += 2)
      f->ps.push_back({f->names[i].data(), f->names[i + 1].data(), FT_ENCODING_NONE});
    f->ps.push_back({nullptr, nullptr, FT_ENCODING_NONE});
    f->dirs = {f->dir.data(), nullptr};
    return f;
  }();
  return fonts;
}

std::string WmfError(wmf_error_t e) {
  switch (e) {
    case wmf_E_EOF: return "the file is cut short";
    case wmf_E_BadFormat: return "the WMF data is corrupt";
    case wmf_E_InsMem: return "not enough memory for the drawing";
    default: return "the WMF data cannot be drawn (library error " + std::to_string(int(e)) + ")";
  }
}

class WmfApi {
 public:
  ~WmfApi() {
    if (api) wmf_api_destroy(api);
  }
  wmfAPI* api = nullptr;
};

}  // namespace

std::shared_ptr<const TGraphic> DecodeWmf(const Input& in) {
  const std::string& name = in.name;
  const QByteArray& bytes = in.bytes;
  const bool placeable =
      bytes.size() >= 4 && uint8_t(bytes[0]) == 0xD7 && uint8_t(bytes[1]) == 0xCD;
  if (bytes.size() < (placeable ? 22 + 18 : 18)) Fail(name, "the file is cut short");
  CheckWmf(name, bytes);
  const WmfFonts* fonts = Fonts();
  if (fonts->dir.empty())
    Fail(name, "WMF pictures cannot be drawn here: the DejaVu fonts are not installed");

  std::vector<unsigned char> data(bytes.begin(), bytes.end());
  QByteArray svg;
  int w = 0, h = 0;
  {
    std::lock_guard<std::mutex> lock(gMetafileLock);
    WmfApi a;
    wmfAPI_Options opt{};
    opt.function = wmf_svg_function;
    opt.fontdirs = const_cast<char**>(fonts->dirs.data());
    opt.font.wmf = const_cast<wmfFontMap*>(fonts->none);
    opt.font.ps = const_cast<wmfMapping*>(fonts->ps.data());
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_FONTDIRS |
                                WMF_OPT_FONTMAP | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmf_error_t e = wmf_api_create(&a.api, flags, &opt);
    if (e != wmf_E_None) Fail(name, WmfError(e));
    e = wmf_mem_open(a.api, data.data(), long(data.size()));
    if (e != wmf_E_None) Fail(name, WmfError(e));
    wmfD_Rect bbox{};
    e = wmf_scan(a.api, 0, &bbox);
    if (e != wmf_E_None) Fail(name, WmfError(e));

    if (placeable) {
      const int l = MfShort(bytes, 6), t = MfShort(bytes, 8), r = MfShort(bytes, 10),
                b = MfShort(bytes, 12);
      const int inch = uint16_t(MfShort(bytes, 14));
      if (inch == 0) Fail(name, "the WMF header is corrupt (0 units per inch)");
      if (r < l || b < t) Fail(name, "the WMF header is corrupt (its bounds are inverted)");
      CheckSize(name, std::lround((r - l) * 96.0 / inch), std::lround((b - t) * 96.0 / inch));
      w = Pixels((r - l) * 96.0 / inch), h = Pixels((b - t) * 96.0 / inch);
      bbox.TL.x = 0, bbox.TL.y = 0;
      bbox.BR.x = float((r - l) * 72.0 / inch), bbox.BR.y = float((b - t) * 72.0 / inch);
    } else {
      unsigned int dw = 0, dh = 0;
      e = wmf_display_size(a.api, &dw, &dh, 96, 96);
      if (e != wmf_E_None) Fail(name, WmfError(e));
      CheckSize(name, dw, dh);
      w = int(dw), h = int(dh);
    }
    if (w == 0 || h == 0) return Transparent(w, h);

    wmf_svg_t* dev = WMF_SVG_GetData(a.api);
    dev->out = wmf_stream_create(a.api, nullptr);
    if (!dev->out) throw std::bad_alloc();
    dev->bbox = bbox;
    dev->width = unsigned(w), dev->height = unsigned(h);
    dev->flags |= WMF_SVG_INLINE_IMAGES;
    e = wmf_play(a.api, 0, &bbox);
    char* buf = nullptr;
    unsigned long len = 0;
    wmf_stream_destroy(a.api, dev->out, &buf, &len);
    dev->out = nullptr;
    if (buf) {
      svg = QByteArray(buf, qsizetype(len));
      wmf_free(a.api, buf);
    }
    if (e != wmf_E_None) Fail(name, WmfError(e));
  }
  return FromImage(RenderSvg(name, svg, w, h, [&](QSizeF) { return QRectF(0, 0, w, h); }), name);
}

std::shared_ptr<const TGraphic> DecodeEmf(const Input& in) {
  const std::string& name = in.name;
  const QByteArray& bytes = in.bytes;
  CheckEmf(name, bytes);
  const int64_t bl = MfLong(bytes, 8), bt = MfLong(bytes, 12);
  const int64_t fl = MfLong(bytes, 24), ft = MfLong(bytes, 28), fr = MfLong(bytes, 32),
                fb = MfLong(bytes, 36);
  const int64_t devW = MfLong(bytes, 72), devH = MfLong(bytes, 76), mmW = MfLong(bytes, 80),
                mmH = MfLong(bytes, 84);
  if (fr < fl || fb < ft) Fail(name, "the EMF header is corrupt (its frame is inverted)");
  const double pxW = double(fr - fl) * 96.0 / 2540.0, pxH = double(fb - ft) * 96.0 / 2540.0;
  if (pxW > kMaxPictureSide + 1 || pxH > kMaxPictureSide + 1)
    CheckSize(name, int64_t(pxW), int64_t(pxH));
  const int w = Pixels(pxW), h = Pixels(pxH);
  CheckSize(name, w, h);
  if (w == 0 || h == 0) return Transparent(w, h);
  // Frame pixels per reference-device pixel.
  const double sx = devW > 0 && mmW > 0 ? 96.0 / 25.4 * double(mmW) / double(devW) : 1.0;
  const double sy = devH > 0 && mmH > 0 ? 96.0 / 25.4 * double(mmH) / double(devH) : 1.0;

  QByteArray svg;
  {
    std::lock_guard<std::mutex> lock(gMetafileLock);
    QByteArray copy(bytes.constData(), bytes.size());
    generatorOptions opt{};
    char ns[] = "";
    opt.nameSpace = ns;
    opt.svgDelimiter = true;
    opt.emfplus = true;
    char* out = nullptr;
    size_t len = 0;
    const int ok = emf2svg(copy.data(), size_t(copy.size()), &out, &len, &opt);
    if (out) {
      svg = QByteArray(out, qsizetype(len));
      free(out);
    }
    if (!ok || svg.isEmpty()) Fail(name, "the EMF data is corrupt (it could not be converted)");
  }
  // The converter's canvas is the header's bounds, in reference-device pixels.
  const double fx = double(fl) * 96.0 / 2540.0, fy = double(ft) * 96.0 / 2540.0;
  return FromImage(RenderSvg(name, svg, w, h,
                             [&](QSizeF doc) {
                               return QRectF(double(bl) * sx - fx, double(bt) * sy - fy,
                                             doc.width() * sx, doc.height() * sy);
                             }),
                   name);
}

}  // namespace picture::detail
