// Metafiles are checked before the converter libraries see them: the header's fields and
// every record's size against what its type needs (counts of points, strings, bitmaps and
// region data included), so that the libraries never read past a record or the file.
#include <map>

#include "platform/picture/decoders.h"

namespace picture::detail {
namespace {

[[noreturn]] void Malformed(const std::string& name, const char* kind, qsizetype at,
                            const std::string& why) {
  Fail(name, std::string("the ") + kind + " data is corrupt (the record at byte " +
                 std::to_string(at) + " " + why + ")");
}

// --- EMF -----------------------------------------------------------------------------------

// The fixed part of each record type the converter reads, in bytes.
const std::map<uint32_t, uint32_t>& EmfMinimum() {
  static const std::map<uint32_t, uint32_t> m = {
      {1, 88},   {2, 28},    {3, 28},   {4, 28},   {5, 28},   {6, 28},   {7, 32},   {8, 32},
      {9, 16},   {10, 16},   {11, 16},  {12, 16},  {13, 16},  {14, 20},  {15, 20},  {16, 12},
      {17, 12},  {18, 12},   {19, 12},  {20, 12},  {21, 12},  {22, 12},  {23, 32},  {24, 12},
      {25, 12},  {26, 16},   {27, 16},  {28, 8},   {29, 24},  {30, 24},  {31, 24},  {32, 24},
      {33, 8},   {34, 12},   {35, 32},  {36, 36},  {37, 12},  {38, 28},  {39, 24},  {40, 12},
      {41, 28},  {42, 24},   {43, 24},  {44, 32},  {45, 40},  {46, 40},  {47, 40},  {48, 12},
      {49, 16},  {50, 20},   {51, 16},  {52, 8},   {53, 24},  {54, 16},  {55, 40},  {56, 28},
      {57, 12},  {58, 12},   {59, 8},   {60, 8},   {61, 8},   {62, 24},  {63, 24},  {64, 24},
      {65, 8},   {66, 8},    {67, 12},  {68, 8},   {70, 12},  {71, 32},  {72, 40},  {73, 28},
      {74, 28},  {75, 16},   {76, 100}, {77, 108}, {78, 128}, {79, 140}, {80, 76},  {81, 80},
      {82, 104}, {83, 76},   {84, 76},  {85, 28},  {86, 28},  {87, 28},  {88, 28},  {89, 28},
      {90, 32},  {91, 32},   {92, 28},  {93, 32},  {94, 32},  {95, 52},  {96, 40},  {97, 40},
      {98, 12},  {99, 340},  {100, 12}, {101, 12}, {102, 12}, {103, 28}, {104, 48}, {105, 16},
      {106, 16}, {108, 36},  {109, 24}, {110, 20}, {111, 24}, {112, 20}, {113, 20}, {114, 108},
      {115, 12}, {116, 108}, {118, 36}, {120, 16}, {121, 24},
  };
  return m;
}

class EmfRecord {
 public:
  EmfRecord(const std::string& name, const QByteArray& b, qsizetype at, uint32_t size)
      : name_(name), b_(b), at_(at), size_(size) {}
  uint32_t U32(uint32_t off) const { return Le32(b_, at_ + off); }
  // [off, off + n) lies inside the record.
  void Inside(uint64_t off, uint64_t n, const char* what) const {
    if (off > size_ || n > size_ - off)
      Malformed(name_, "EMF", at_, std::string("holds less than its ") + what);
  }
  // An (offset, size) pair of the record, at fields off and off + 4, past its fixed part.
  void Block(uint32_t field, uint32_t fixed, const char* what) const {
    const uint32_t o = U32(field), n = U32(field + 4);
    if (n == 0) return;
    if (o < fixed)
      Malformed(name_, "EMF", at_, std::string("puts its ") + what + " inside its fields");
    Inside(o, n, what);
  }
  // A bitmap (header at field, bits at field + 8): the bits must hold what the header says.
  void Bitmap(uint32_t field, uint32_t fixed) const {
    Block(field, fixed, "bitmap header");
    Block(field + 8, fixed, "bitmap bits");
    const uint32_t off = U32(field), cb = U32(field + 4), cbBits = U32(field + 12);
    if (cb == 0) return;
    if (cb < 12) Malformed(name_, "EMF", at_, "has a bitmap header too short");
    const uint32_t hs = U32(off);
    if (hs < 40 || cb < 40) return;  // core headers: the library checks those itself
    const int64_t w = int32_t(U32(off + 4)), h = std::abs(int64_t(int32_t(U32(off + 8))));
    const uint32_t bpp = Le16(b_, at_ + off + 14), compression = U32(off + 16);
    if (w < 0 || w > kMaxPictureSide * 4 || h > kMaxPictureSide * 4)
      Malformed(name_, "EMF", at_, "has a bitmap of an impossible size");
    if ((compression == 0 || compression == 3) && bpp > 0 && bpp <= 32) {
      const uint64_t stride = (uint64_t(w) * bpp + 31) / 32 * 4;
      if (stride * uint64_t(h) > cbBits)
        Malformed(name_, "EMF", at_, "holds fewer bitmap bits than its header says");
    }
  }

 private:
  const std::string& name_;
  const QByteArray& b_;
  qsizetype at_;
  uint32_t size_;
};

void CheckEmfRecord(const std::string& name, const QByteArray& b, qsizetype at, uint32_t type,
                    uint32_t size) {
  const auto& mins = EmfMinimum();
  const auto it = mins.find(type);
  if (it != mins.end() && size < it->second)
    Malformed(name, "EMF", at,
              "is " + std::to_string(size) + " bytes, shorter than its kind needs (" +
                  std::to_string(it->second) + ")");
  const EmfRecord r(name, b, at, size);
  switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:  // poly-shapes, 32-bit points
      r.Inside(28, uint64_t(r.U32(24)) * 8, "points");
      break;
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:  // 16-bit points
      r.Inside(28, uint64_t(r.U32(24)) * 4, "points");
      break;
    case 56: r.Inside(28, uint64_t(r.U32(24)) * 9, "points"); break;
    case 92: r.Inside(28, uint64_t(r.U32(24)) * 5, "points"); break;
    case 7:
    case 8:
    case 90:
    case 91: {  // poly-polygons: counts, then the points
      const uint64_t polys = r.U32(24), points = r.U32(28);
      r.Inside(32, polys * 4, "polygon counts");
      uint64_t sum = 0;
      for (uint64_t i = 0; i < polys; ++i) sum += r.U32(uint32_t(32 + 4 * i));
      if (sum != points) Malformed(name, "EMF", at, "counts its points two ways");
      r.Inside(32 + polys * 4, points * (type <= 8 ? 8 : 4), "points");
      break;
    }
    case 49: r.Inside(16, uint64_t(Le16(b, at + 14)) * 4, "palette entries"); break;
    case 50: r.Inside(20, uint64_t(r.U32(16)) * 4, "palette entries"); break;
    case 70: r.Inside(12, r.U32(8), "comment"); break;
    case 71: r.Inside(32, r.U32(24), "region"); break;
    case 72: r.Inside(40, r.U32(24), "region"); break;
    case 73:
    case 74: r.Inside(28, r.U32(24), "region"); break;
    case 75: r.Inside(16, r.U32(8), "region"); break;
    case 83:
    case 84: {  // one text run at 36
      const uint64_t chars = r.U32(44);
      r.Inside(r.U32(48), chars * (type == 84 ? 2 : 1), "text");
      if (r.U32(72) != 0)
        r.Inside(r.U32(72), chars * ((r.U32(52) & 0x2000) ? 8 : 4), "character spacing");
      break;
    }
    case 96:
    case 97: {  // several text runs of 40 bytes from 40
      const uint64_t runs = r.U32(36);
      r.Inside(40, runs * 40, "text runs");
      for (uint64_t i = 0; i < runs; ++i) {
        const uint32_t t = uint32_t(40 + 40 * i);
        const uint64_t chars = r.U32(t + 8);
        r.Inside(r.U32(t + 12), chars * (type == 97 ? 2 : 1), "text");
        if (r.U32(t + 36) != 0) r.Inside(r.U32(t + 36), chars * 4, "character spacing");
      }
      break;
    }
    case 76:
    case 77:
    case 114:
    case 116: r.Bitmap(84, it->second); break;
    case 78: r.Bitmap(84, 128), r.Bitmap(112, 128); break;
    case 79: r.Bitmap(100, 140), r.Bitmap(128, 140); break;
    case 80:
    case 81: r.Bitmap(48, it->second); break;
    case 93:
    case 94: r.Bitmap(16, 32); break;
    case 95:
      r.Bitmap(12, 52);
      r.Inside(52, uint64_t(r.U32(48)) * 4, "pen style entries");
      break;
    case 118: {  // gradient: vertices of 16 bytes, then the triangles or rectangles
      const uint64_t vertices = r.U32(24), shapes = r.U32(28), mode = r.U32(32);
      r.Inside(36, vertices * 16 + shapes * (mode == 2 ? 12 : 8), "gradient");
      break;
    }
    default: break;
  }
}

}  // namespace

void CheckEmf(const std::string& name, const QByteArray& b) {
  if (b.size() < 88) Fail(name, "the file is cut short");
  const uint32_t headerSize = Le32(b, 4);
  if (headerSize < 88 || headerSize % 4) Fail(name, "the EMF header is corrupt");
  if (headerSize > b.size()) Fail(name, "the file is cut short");
  // The description (UTF-16) and the pixel format lie inside the header record.
  const uint32_t nDesc = Le32(b, 60), offDesc = Le32(b, 64);
  if (nDesc != 0 &&
      (offDesc < 88 || offDesc > headerSize || uint64_t(nDesc) * 2 > headerSize - offDesc))
    Fail(name, "the EMF header is corrupt (its description lies outside it)");
  if (headerSize >= 100) {
    const uint32_t cbPf = Le32(b, 88), offPf = Le32(b, 92);
    if (cbPf != 0 && (offPf < 100 || offPf > headerSize || cbPf > headerSize - offPf))
      Fail(name, "the EMF header is corrupt (its pixel format lies outside it)");
  }
  // The records tile the file up to the end record.
  for (qsizetype at = 0;;) {
    if (at + 8 > b.size()) Fail(name, "the file is cut short");
    const uint32_t type = Le32(b, at), size = Le32(b, at + 4);
    if (size < 8 || size % 4 || (at == 0) != (type == 1))
      Fail(name,
           "the EMF data is corrupt (a record at byte " + std::to_string(at) + " is malformed)");
    if (at + qsizetype(size) > b.size()) Fail(name, "the file is cut short");
    CheckEmfRecord(name, b, at, type, size);
    if (type == 14) break;  // EMR_EOF
    at += size;
  }
}

// --- WMF -----------------------------------------------------------------------------------

namespace {

// The fixed part of each record function the library reads, in 16-bit words.
const std::map<uint32_t, uint32_t>& WmfMinimum() {
  static const std::map<uint32_t, uint32_t> m = {
      {0x0000, 3},  {0x001E, 3},  {0x0035, 3},  {0x0037, 5},  {0x00F7, 5},  {0x0102, 4},
      {0x0103, 4},  {0x0104, 4},  {0x0105, 4},  {0x0106, 4},  {0x0107, 4},  {0x0108, 4},
      {0x0127, 4},  {0x012A, 4},  {0x012B, 4},  {0x012C, 4},  {0x012D, 4},  {0x012E, 4},
      {0x0139, 4},  {0x0142, 5},  {0x01F0, 4},  {0x0201, 5},  {0x0209, 5},  {0x020A, 5},
      {0x020B, 5},  {0x020C, 5},  {0x020D, 5},  {0x020E, 5},  {0x020F, 5},  {0x0211, 5},
      {0x0213, 5},  {0x0214, 5},  {0x0220, 5},  {0x0228, 5},  {0x0231, 5},  {0x0234, 4},
      {0x02FA, 8},  {0x02FB, 12}, {0x02FC, 7},  {0x0324, 4},  {0x0325, 4},  {0x0410, 7},
      {0x0412, 7},  {0x0415, 7},  {0x0416, 7},  {0x0418, 7},  {0x0419, 7},  {0x041B, 7},
      {0x041F, 7},  {0x0429, 7},  {0x0436, 5},  {0x0521, 6},  {0x0538, 4},  {0x0548, 8},
      {0x061C, 9},  {0x061D, 9},  {0x0626, 5},  {0x06FF, 14}, {0x0817, 11}, {0x081A, 11},
      {0x0830, 11}, {0x0922, 11}, {0x0940, 11}, {0x0A32, 7},  {0x0B23, 13}, {0x0B41, 13},
      {0x0D33, 12}, {0x0F43, 14},
  };
  return m;
}

// A device-independent bitmap of `bytes` bytes from at: its bits must hold what it says.
void CheckDib(const std::string& name, const QByteArray& b, qsizetype rec, qsizetype at,
              qsizetype bytes) {
  if (bytes < 12) Malformed(name, "WMF", rec, "holds no whole bitmap header");
  const uint32_t hs = Le32(b, at);
  if (hs == 12) return;
  if (hs < 40 || hs > bytes) Malformed(name, "WMF", rec, "has a bitmap header of a wrong size");
  const int64_t w = int32_t(Le32(b, at + 4)), h = std::abs(int64_t(int32_t(Le32(b, at + 8))));
  const uint32_t bpp = Le16(b, at + 14), compression = Le32(b, at + 16), used = Le32(b, at + 32);
  if (w < 0 || w > kMaxPictureSide * 4 || h > kMaxPictureSide * 4)
    Malformed(name, "WMF", rec, "has a bitmap of an impossible size");
  if (compression != 0 || bpp == 0 || bpp > 32) return;
  const uint64_t colors = bpp <= 8 ? (used ? used : (1u << bpp)) : used;
  const uint64_t stride = (uint64_t(w) * bpp + 31) / 32 * 4;
  if (hs + colors * 4 + stride * uint64_t(h) > uint64_t(bytes))
    Malformed(name, "WMF", rec, "holds fewer bitmap bits than its header says");
}

void CheckWmfRecord(const std::string& name, const QByteArray& b, qsizetype at, uint32_t fn,
                    uint64_t words) {
  const auto it = WmfMinimum().find(fn);
  if (it != WmfMinimum().end() && words < it->second)
    Malformed(name, "WMF", at,
              "is " + std::to_string(words) + " words, shorter than its kind needs (" +
                  std::to_string(it->second) + ")");
  const auto need = [&](uint64_t n, const char* what) {
    if (n > words) Malformed(name, "WMF", at, std::string("holds less than its ") + what);
  };
  const qsizetype p = at + 6;  // the parameters
  const auto param = [&](int i) { return Le16(b, p + 2 * i); };
  switch (fn) {
    case 0x0324:
    case 0x0325: need(4 + 2 * uint64_t(param(0)), "points"); break;
    case 0x0538: {
      const uint64_t polys = param(0);
      need(4 + polys, "polygon counts");
      uint64_t points = 0;
      for (uint64_t i = 0; i < polys; ++i) points += param(int(1 + i));
      need(4 + polys + 2 * points, "points");
      break;
    }
    case 0x0521: need(3 + 1 + (uint64_t(param(0)) + 1) / 2 + 2, "text"); break;
    case 0x0A32: {
      const uint64_t len = param(2), opts = param(3);
      need(7 + ((opts & 0x0006) ? 4 : 0) + (len + 1) / 2, "text");
      break;
    }
    case 0x0037:
    case 0x00F7: need(5 + 2 * uint64_t(param(1)), "palette entries"); break;
    case 0x0436: need(5 + 2 * uint64_t(param(1)), "palette entries"); break;
    case 0x0626: need(5 + (uint64_t(param(1)) + 1) / 2, "escape data"); break;
    case 0x0142: CheckDib(name, b, at, p + 4, qsizetype(words * 2) - 10); break;
    case 0x0F43: CheckDib(name, b, at, p + 22, qsizetype(words * 2) - 28); break;
    case 0x0D33: CheckDib(name, b, at, p + 18, qsizetype(words * 2) - 24); break;
    case 0x0940:
      if (words > 3 + 9) CheckDib(name, b, at, p + 16, qsizetype(words * 2) - 22);
      break;
    case 0x0B41:
      if (words > 3 + 11) CheckDib(name, b, at, p + 20, qsizetype(words * 2) - 26);
      break;
    default: break;
  }
}

}  // namespace

void CheckWmf(const std::string& name, const QByteArray& b) {
  const bool placeable = b.size() >= 4 && Le32(b, 0) == 0x9AC6CDD7u;
  const qsizetype h = placeable ? 22 : 0;
  if (b.size() < h + 18) Fail(name, "the file is cut short");
  const uint32_t type = Le16(b, h), headerWords = Le16(b, h + 2), version = Le16(b, h + 4);
  const uint64_t totalWords = Le32(b, h + 6), maxRecord = Le32(b, h + 12);
  if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
    Fail(name, "the WMF header is corrupt");
  if (totalWords * 2 > uint64_t(b.size() - h)) Fail(name, "the file is cut short");
  if (totalWords < 9 + 3) Fail(name, "the WMF header is corrupt (it gives no records)");
  // The library allocates its largest record up front: it must be one that fits the file.
  if (maxRecord < 3 || maxRecord > totalWords - 9)
    Fail(name, "the WMF header is corrupt (its largest record is " + std::to_string(maxRecord) +
                   " words)");
  uint64_t largest = 0;
  for (qsizetype at = h + 18;;) {
    if (at + 6 > b.size()) Fail(name, "the file is cut short");
    const uint64_t words = Le32(b, at);
    const uint32_t fn = Le16(b, at + 4);
    if (words < 3)
      Fail(name,
           "the WMF data is corrupt (a record at byte " + std::to_string(at) + " is malformed)");
    if (words * 2 > uint64_t(b.size() - at)) Fail(name, "the file is cut short");
    CheckWmfRecord(name, b, at, fn, words);
    largest = std::max(largest, words);
    if (fn == 0x0000) break;  // META_EOF
    at += qsizetype(words * 2);
  }
  if (largest > maxRecord)
    Fail(name, "the WMF header is corrupt (a record is larger than its largest record)");
}

}  // namespace picture::detail
