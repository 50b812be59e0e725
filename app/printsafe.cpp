#include "app/printsafe.h"

#include <cstdio>
#include <string>

namespace app::printsafe {

namespace {

// Length of the valid UTF-8 sequence at s[i], 0 when there is none; *cpOut its code point.
size_t Utf8Sequence(const std::string& s, size_t i, uint32_t* cpOut) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  size_t n = c < 0x80             ? 1
             : (c & 0xE0) == 0xC0 ? 2
             : (c & 0xF0) == 0xE0 ? 3
             : (c & 0xF8) == 0xF0 ? 4
                                  : 0;
  if (n == 0 || i + n > s.size()) return 0;
  uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;  // overlong, surrogate
  *cpOut = cp;
  return n;
}

}  // namespace

size_t Utf8Length(const std::string& s, size_t i) {
  uint32_t cp = 0;
  const size_t n = Utf8Sequence(s, i, &cp);
  if (n == 0) return 0;
  if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return 0;  // a control
  return n;
}

bool IsUtf8Text(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    const size_t n = Utf8Sequence(s, i, &cp);
    if (n == 0) return false;
    if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r' && cp != '\f') || cp == 0x7F)
      return false;
    i += n;
  }
  return true;
}

namespace {

std::string Escaped(const std::string& s);

// Moves i back to the start of the UTF-8 sequence it is inside.
size_t Boundary(const std::string& s, size_t i) {
  for (int k = 0;
       k < 3 && i > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; ++k)
    --i;
  return i;
}

}  // namespace

std::string Line(const std::string& s) {
  if (s.size() <= kMaxLine) return Escaped(s);
  // A name can be as long as the file it came from: the line keeps its start and its end.
  const size_t head = Boundary(s, kMaxLine * 3 / 5), tail = Boundary(s, s.size() - kMaxLine / 5);
  return Escaped(s.substr(0, head)) + "\u2026(" + std::to_string(tail - head) +
         " bytes left out)\u2026" + Escaped(s.substr(tail));
}

namespace {

std::string Escaped(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (const size_t n = Utf8Length(s, i)) {
      out.append(s, i, n);
      i += n;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
      }
    }
    ++i;
  }
  return out;
}

}  // namespace

}  // namespace app::printsafe
