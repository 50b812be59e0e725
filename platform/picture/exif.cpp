// EXIF: the TIFF-structured block a picture carries (orientation, date taken), found in
// JPEG APP1 segments, PNG eXIf chunks, WebP EXIF chunks, TIFF files themselves and HEIF
// metadata items.
#include <cstring>

#include "platform/picture/decoders.h"
#include "platform/picture/fileio.h"

namespace picture::detail {

namespace {

// Reads fields of a TIFF block in the byte order its header declares. It holds only a reference to
// the bytes, so the block must outlive it, and callers check Ok() before trusting any offset.
class Tiff {
 public:
  explicit Tiff(const QByteArray& b) : b_(b) {
    // Eight bytes cover the byte order mark, the magic number 42 and the first directory's offset,
    // which FirstIfd() reads at 4.
    ok_ = b.size() >= 8 &&
          ((b.startsWith("II*") && b[3] == 0) || (b.startsWith("MM") && b[2] == 0 && b[3] == '*'));
    le_ = ok_ && b[0] == 'I';
  }
  bool Ok() const { return ok_; }
  // A read outside the block gives 0 instead of failing, so callers can follow offsets from the
  // file without checking each one.
  uint32_t U16(qsizetype at) const { return In(at, 2) ? (le_ ? Le16(b_, at) : Be16(b_, at)) : 0; }
  uint32_t U32(qsizetype at) const { return In(at, 4) ? (le_ ? Le32(b_, at) : Be32(b_, at)) : 0; }
  // Subtracting n from the size, not adding it to `at`, keeps a huge offset from overflowing.
  bool In(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at <= b_.size() - n; }

  // The entry of `tag` in the directory at `ifd`: its byte offset, or -1.
  qsizetype Find(uint32_t ifd, uint32_t tag) const {
    const uint32_t count = U16(ifd);
    // The whole table must fit: 3 entries need 2 + 36 = 38 bytes from `ifd`. An `ifd` outside the
    // block reads as count 0 and still fails here.
    if (!In(ifd, 2 + 12 * qsizetype(count))) return -1;
    for (uint32_t i = 0; i < count; ++i) {
      const qsizetype e = qsizetype(ifd) + 2 + 12 * qsizetype(i);
      if (U16(e) == tag) return e;
    }
    return -1;
  }
  uint32_t FirstIfd() const { return U32(4); }
  const QByteArray& Bytes() const { return b_; }

 private:
  const QByteArray& b_;
  bool ok_ = false, le_ = true;
};

}  // namespace

int ExifOrientation(const QByteArray& block) {
  const Tiff t(block);
  if (!t.Ok()) return 1;
  const qsizetype e = t.Find(t.FirstIfd(), 0x0112);
  // An entry is tag (2 bytes), type (2), count (4), then the value or its offset (4). A SHORT fits
  // in the value field, in its first two bytes under either byte order.
  if (e < 0 || t.U16(e + 2) != 3 || t.U32(e + 4) < 1) return 1;  // SHORT
  const uint32_t v = t.U16(e + 8);
  // Values outside 1 to 8 count as 1, the upright orientation.
  return v >= 1 && v <= 8 ? int(v) : 1;
}

std::string ExifDateTaken(const QByteArray& block) {
  const Tiff t(block);
  if (!t.Ok()) return {};
  const qsizetype sub = t.Find(t.FirstIfd(), 0x8769);  // the Exif directory
  if (sub < 0) return {};
  const qsizetype e = t.Find(t.U32(sub + 8), 0x9003);  // DateTimeOriginal
  if (e < 0 || t.U16(e + 2) != 2) return {};  // ASCII
  const uint32_t n = t.U32(e + 4);
  if (n < 19) return {};
  // Nineteen characters do not fit in the entry's 4-byte value field, so it holds their offset
  // from the start of the block.
  const qsizetype at = t.U32(e + 8);
  if (!t.In(at, 19)) return {};
  std::string s(t.Bytes().constData() + at, 19);
  // "YYYY:MM:DD HH:MM:SS"
  for (int i = 0; i < 19; ++i) {
    // ReadDateTaken cuts this string at fixed positions and passes the pieces to std::stoi, which
    // would throw if they were not digits.
    const bool sep = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
    if (sep ? s[size_t(i)] != (i == 10 ? ' ' : ':')
            : !std::isdigit(static_cast<unsigned char>(s[size_t(i)])))
      return {};
  }
  return s;
}

// The container is told by its leading bytes, not by a file name. What is returned starts at the
// TIFF header; it is empty when there is no block.
QByteArray FindExif(const QByteArray& b) {
  if (b.startsWith("\xFF\xD8")) {
    qsizetype at = 2;
    while (at + 4 <= b.size() && uint8_t(b[at]) == 0xFF) {
      const uint8_t marker = uint8_t(b[at + 1]);
      // Extra FF bytes may pad the space before a marker, so move on by one and look again.
      if (marker == 0xFF) {
        ++at;
        continue;
      }
      // These markers stand alone, with no length after them.
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        at += 2;
        continue;
      }
      // Compressed data follows the scan header, so the walk by segment lengths ends here.
      if (marker == 0xDA || marker == 0xD9) break;
      const qsizetype len = Be16(b, at + 2);
      // The length counts its own 2 bytes and the 6 of "Exif\0\0": 100 leaves 92 bytes, starting
      // at at + 10. APP1 segments with another signature are stepped over.
      if (marker == 0xE1 && len >= 8 && at + 2 + len <= b.size() &&
          std::memcmp(b.constData() + at + 4, "Exif\0\0", 6) == 0)
        return b.mid(at + 10, len - 8);
      at += 2 + len;
    }
    return {};
  }
  if (b.startsWith("\x89PNG\r\n\x1A\n")) {
    for (qsizetype at = 8; at + 12 <= b.size();) {
      const qsizetype len = Be32(b, at);
      if (len > b.size()) break;
      if (std::memcmp(b.constData() + at + 4, "eXIf", 4) == 0) return b.mid(at + 8, len);
      if (std::memcmp(b.constData() + at + 4, "IEND", 4) == 0) break;
      // A chunk is length, type, data and checksum: 12 bytes besides its data.
      at += 12 + len;
    }
    return {};
  }
  if (b.size() >= 12 && b.startsWith("RIFF") && std::memcmp(b.constData() + 8, "WEBP", 4) == 0) {
    for (qsizetype at = 12; at + 8 <= b.size();) {
      const qsizetype len = Le32(b, at + 4);
      if (len > b.size()) break;
      if (std::memcmp(b.constData() + at, "EXIF", 4) == 0) {
        QByteArray x = b.mid(at + 8, len);
        // The prefix JPEG uses may appear here too; it is dropped so that the TIFF header comes
        // first.
        return x.startsWith(QByteArray("Exif\0\0", 6)) ? x.mid(6) : x;
      }
      // RIFF pads chunks to an even size: 5 bytes of data take 8 + 5 + 1 = 14.
      at += 8 + len + (len & 1);
    }
    return {};
  }
  if (Tiff(b).Ok()) return b;
  if (b.size() >= 12 && std::memcmp(b.constData() + 4, "ftyp", 4) == 0) return HeifExif(b);
  return {};
}

}  // namespace picture::detail

namespace picture {

std::optional<DateTaken> ReadDateTaken(const std::string& path) {
  using namespace detail;
  QByteArray head;
  try {
    // The EXIF block of a JPEG is in its first segments; other formats may put it anywhere.
    head = ReadFileHead(path, 128 << 10);
    // Reads again from the start, so a block beyond the first 64 MB is not found.
    if (!head.startsWith("\xFF\xD8")) head = ReadFileHead(path, 64 << 20);
  } catch (const PictureError&) {
    return std::nullopt;
  }
  const std::string s = ExifDateTaken(FindExif(head));
  if (s.empty()) return std::nullopt;
  DateTaken d;
  d.text = s;
  d.year = std::stoi(s.substr(0, 4)), d.month = std::stoi(s.substr(5, 2)),
  d.day = std::stoi(s.substr(8, 2));
  d.hour = std::stoi(s.substr(11, 2)), d.minute = std::stoi(s.substr(14, 2)),
  d.second = std::stoi(s.substr(17, 2));
  // A second of 60 is let through for leap seconds.
  if (d.year == 0 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 ||
      d.minute > 59 || d.second > 60)
    return std::nullopt;  // "0000:00:00 00:00:00" is how cameras write "unknown"
  std::tm tm{};
  tm.tm_year = d.year - 1900, tm.tm_mon = d.month - 1, tm.tm_mday = d.day;
  tm.tm_hour = d.hour, tm.tm_min = d.minute, tm.tm_sec = d.second;
  // Lets mktime decide whether summer time applied; the date is taken as local time in this
  // machine's zone.
  tm.tm_isdst = -1;
  d.seconds = std::mktime(&tm);
  return d;
}

}  // namespace picture
