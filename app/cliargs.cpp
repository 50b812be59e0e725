/*
 * Turns command-line text into checked values and formats the text that commands print back. The
 * Parse template matches each argument through FindOption, whose index also selects the entry in
 * its own table, and the setter stored there usually calls one of the value parsers. A parser
 * either returns a value within its limits or throws UsageError with the option and the rejected
 * text, so a caller needs no range check of its own. HelpText lays out the same table as text.
 * ProgressLine keeps its own clock and the time of its last redraw, and shares no state with the
 * parsers.
 */
#include "app/cliargs.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "effects/registry.h"

namespace app::cli {

namespace {

// False when nothing follows from, so an empty string or a lone sign is no number. The size test
// comes first because it also keeps the start iterator inside the string.
bool AllDigits(const std::string& s, size_t from = 0) {
  return s.size() > from &&
         std::all_of(s.begin() + long(from), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The spellings of an entry: "-o, --output" gives "-o" and "--output".
std::vector<std::string> Spellings(const char* names) {
  // A heading has null names and yields no spelling, so no argument can match it.
  std::vector<std::string> v;
  if (!names) return v;
  std::string s(names);
  // "-o, --output" has 12 characters: the first pass takes "-o" and moves to 4, the second finds
  // no separator, takes the rest and moves to 14, which ends the loop.
  for (size_t at = 0; at <= s.size();) {
    size_t comma = s.find(", ", at);
    if (comma == std::string::npos) comma = s.size();
    v.push_back(s.substr(at, comma - at));
    at = comma + 2;
  }
  return v;
}

}  // namespace

int64_t ParseInt(const std::string& v, const std::string& opt, int64_t lo, int64_t hi) {
  // The minus sign is skipped only where the range reaches below zero. Elsewhere it stays in the
  // text and fails the digit test, so "-7" for a range from 0 to 10 is refused.
  const bool negative = lo < 0 && !v.empty() && v[0] == '-';
  const size_t from = negative ? 1 : 0;
  // The limit counts leading zeros too: nineteen zeros are refused although their value is 0.
  bool ok = AllDigits(v, from) && v.size() - from <= 18;  // no overflow below 10^18
  int64_t n = 0;
  if (ok) {
    for (size_t i = from; i < v.size(); ++i) n = n * 10 + (v[i] - '0');
    if (negative) n = -n;
    ok = n >= lo && n <= hi;
  }
  if (!ok)
    throw UsageError(opt + " takes a number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + v + "'");
  return n;
}

int64_t ParseBytes(const std::string& v, const std::string& opt) {
  size_t i = 0;
  // n collects the digits as if there were no point, and scale shrinks tenfold for each digit
  // after it: "1.5G" gives n = 15 and scale = 0.1, so 1.5 x 2^30 bytes.
  double n = 0, scale = 1;
  bool digits = false, point = false;
  // A second point ends the loop and is then read as the unit, which refuses "1.2.3G".
  for (; i < v.size() && ((v[i] >= '0' && v[i] <= '9') || (v[i] == '.' && !point)); ++i) {
    if (v[i] == '.') {
      point = true;
      continue;
    }
    digits = true;
    if (point) scale /= 10;
    n = n * 10 + (v[i] - '0');
    // The break leaves i on a digit, which is then taken for the unit letter and refused, so an
    // overlong number ends in the usual error.
    if (n > 1e18) break;
  }
  double unit = 0;
  if (i < v.size()) {
    const char c = char(std::toupper(static_cast<unsigned char>(v[i++])));
    // 0 marks a letter that is no unit, and also a number without one: "2" is refused rather than
    // read as bytes.
    unit = c == 'K' ? 0x1p10 : c == 'M' ? 0x1p20 : c == 'G' ? 0x1p30 : c == 'T' ? 0x1p40 : 0;
    if (i < v.size() && (v[i] == 'B' || v[i] == 'b')) ++i;
  }
  const double bytes = n * scale * unit;
  // 0x1p26 is 64M and 0x1p50 is 1024T. The upper bound also keeps the conversion to int64_t in
  // range, and a fraction of a byte left over is cut off there.
  if (!digits || unit == 0 || i != v.size() || bytes < 0x1p26 || bytes > 0x1p50)
    throw UsageError(opt + " takes a size such as 2G or 800M (at least 64M), not '" + v + "'");
  return int64_t(bytes);
}

uint32_t ParseColor(const std::string& v, const std::string& opt) {
  const size_t from = !v.empty() && v[0] == '#' ? 1 : 0;
  // The length and digit tests come before stoul, which would otherwise accept a sign, spaces or a
  // shorter number, and throw its own exceptions instead of UsageError.
  if (v.size() - from != 6 || !std::all_of(v.begin() + long(from), v.end(), HexDigit))
    throw UsageError(opt + " takes RRGGBB (six hexadecimal digits), not '" + v + "'");
  return uint32_t(std::stoul(v.substr(from), nullptr, 16));
}

void ParseSize(const std::string& v, int32_t& w, int32_t& h, const std::string& opt) {
  // Only the first x splits: "96x64x2" leaves "64x2" as the height, which is not all digits and is
  // refused.
  const size_t x = v.find_first_of("xX");
  const std::string a = x == std::string::npos ? "" : v.substr(0, x);
  const std::string b = x == std::string::npos ? "" : v.substr(x + 1);
  // 0 stands for a malformed side, since a valid one is at least 1. Five characters at most keep
  // stoi from overflowing.
  auto side = [](const std::string& s) { return AllDigits(s) && s.size() <= 5 ? std::stoi(s) : 0; };
  const int sw = side(a), sh = side(b);
  if (sw < 1 || sw > 16383 || sh < 1 || sh > 16383)
    throw UsageError(opt + " takes WxH, each from 1 to 16383, not '" + v + "'");
  // Both sides are stored only after both have passed, so the caller's values stay unchanged on an
  // error.
  w = sw;
  h = sh;
}

int ParseStyle(const std::string& v, const std::string& opt) {
  int s = -1;
  if (AllDigits(v)) {
    // Leading zeros as in every number: 0005 is 5.
    const size_t first = std::min(v.find_first_not_of('0'), v.size() - 1);
    // With the leading zeros gone, more than three digits are above the range, and stoi never sees
    // a number it can't hold. For "000" the search finds no other digit, and the minimum keeps the
    // last 0, which is style 0.
    if (v.size() - first <= 3) s = std::stoi(v.substr(first));
    if (s > effects::kMaxStyle) s = -1;
  } else {
    s = effects::FindEffect(v);
  }
  if (s < 0)
    throw UsageError(opt + " takes 0 to " + std::to_string(effects::kMaxStyle) +
                     " or an effect name (qifeng effects), not '" + v + "'");
  return s;
}

std::vector<std::string> SplitList(const std::string& v) {
  std::vector<std::string> items;
  // The <= gives an item after a trailing comma: "3," is "3" and an empty item, and an empty text
  // is one empty item.
  for (size_t at = 0; at <= v.size();) {
    size_t comma = v.find(',', at);
    if (comma == std::string::npos) comma = v.size();
    const std::string item = v.substr(at, comma - at);
    const size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
    items.push_back(a == std::string::npos ? std::string() : item.substr(a, b - a + 1));
    at = comma + 1;
  }
  return items;
}

std::vector<int> ParseStyleList(const std::string& v, const std::string& opt) {
  std::vector<int> list;
  // The first item refused throws, so no partial list is returned.
  for (const std::string& item : SplitList(v)) list.push_back(ParseStyle(item, opt));
  return list;
}

void CheckVideoSize(int32_t w, int32_t h, const std::string& opt) {
  const int64_t cw = CodedSide(w), ch = CodedSide(h);
  // 16252 is already a multiple of 4, and 16380 x 16380 is 268304400, below 2^28 = 268435456.
  // 16253 is coded as 16256, and 16384 x 16384 is exactly 2^28, which is refused.
  if ((cw + 128) * (ch + 128) >= (int64_t(1) << 28))
    throw UsageError(
        opt + " " + std::to_string(w) + "x" + std::to_string(h) + " is coded as " +
        std::to_string(cw) + "x" + std::to_string(ch) +
        ", more than video decoders accept: (W + 128) x (H + 128) must stay below 2^28 "
        "(16252x16252 is the largest square)");
}

std::string Count(long long n, const char* singular, const char* plural) {
  return std::to_string(n) + " " +
         (n == 1   ? std::string(singular)
          : plural ? std::string(plural)
                   : std::string(singular) + "s");
}

namespace {
// The steady clock doesn't jump when the system time is set, so elapsed times can't run backwards.
double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

std::string MinutesSeconds(double seconds) {
  // Rounds before choosing the form, so 3599.6 becomes 3600 and prints "1:00:00", not "60:00".
  // Zero, negative values and NaN print "0:00".
  const long long t = seconds > 0 ? (long long)(seconds + 0.5) : 0;
  char buf[48];
  if (t >= 3600)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", t / 3600, t / 60 % 60, t % 60);
  else std::snprintf(buf, sizeof buf, "%lld:%02lld", t / 60, t % 60);
  return buf;
}

// Both conditions are settled once here, and the elapsed time counts from construction, not from
// the first Update.
ProgressLine::ProgressLine(std::string command, bool enabled)
    : command_(std::move(command)), enabled_(enabled && isatty(STDERR_FILENO)), start_(Seconds()) {}

void ProgressLine::Update(double fraction, long long frames, bool force) {
  if (!enabled_) return;
  const double now = Seconds();
  // last_ starts at -1, so the first call draws at once. Later calls within a quarter of a second
  // are dropped unless forced, as a last update may need to be.
  if (!force && last_ >= 0 && now - last_ < 0.25) return;
  last_ = now;
  const double elapsed = now - start_;
  fraction = std::clamp(fraction, 0.0, 1.0);
  // Assumes the rest goes at the average speed so far: 30 seconds at a fraction of 0.25 leave 30 x
  // 0.75 / 0.25 = 90 seconds, "1:30". Up to half a percent the estimate would be wild, and at 0 a
  // division by zero.
  const std::string left =
      fraction > 0.005 ? MinutesSeconds(elapsed * (1 - fraction) / fraction) : "-:--";
  // The carriage return goes back to the start of the line, and the escape sequence at the end
  // erases what a longer earlier line left there. Rounding down shows 100 % only when the work is
  // complete.
  std::fprintf(stderr, "\r%s: %3d %%, %s, %s elapsed, %s left\x1b[K", command_.c_str(),
               int(std::floor(fraction * 100)), Count(frames, "frame").c_str(),
               MinutesSeconds(elapsed).c_str(), left.c_str());
  std::fflush(stderr);
  started_ = true;
}

void ProgressLine::Done() {
  // Nothing drawn means no line to end. Clearing the flag lets the destructor call this again
  // without a second newline.
  if (!started_) return;
  started_ = false;
  std::fprintf(stderr, "\n");
}

int FindOption(const std::vector<OptionInfo>& table, const std::string& name) {
  for (size_t i = 0; i < table.size(); ++i)
    for (const std::string& s : Spellings(table[i].names))
      if (s == name) return int(i);
  return -1;
}

std::string HelpText(const std::string& usage, const std::string& about,
                     const std::vector<OptionInfo>& table) {
  // An option wider than kColumn doesn't widen the help column for the others; its help starts on
  // a line of its own.
  constexpr size_t kColumn = 30, kLine = 100;
  std::string out = usage + "\n";
  if (!about.empty()) out += "\n" + about + "\n";
  auto left = [](const OptionInfo& o) {
    return std::string(o.names) + (o.arg ? std::string(" ") + o.arg : "");
  };
  size_t width = 0;
  for (const OptionInfo& o : table)
    if (o.names) width = std::max(width, std::min(kColumn, left(o).size()));
  // Two spaces before the option, the column, and two spaces between: the same offset that the
  // first help line reaches by padding.
  const std::string indent(2 + width + 2, ' ');
  // The help of an option from the help column on, its words wrapped at kLine.
  auto wrapped = [&](const std::string& text) {
    std::string lines, line;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find(' ', at);
      if (end == std::string::npos) end = text.size();
      const std::string word = text.substr(at, end - at);
      // A word too long for the line still goes on one of its own, unbroken, because an empty line
      // takes it without a test.
      if (!line.empty() && indent.size() + line.size() + 1 + word.size() > kLine) {
        lines += line + "\n" + indent;
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      at = end + 1;
    }
    return lines + line + "\n";
  };
  const char* heading = "options";
  for (const OptionInfo& o : table) {
    if (!o.names) {
      // A heading waits here until an option follows. Another heading before that replaces it, so
      // one without options is not printed.
      heading = o.help;
      continue;
    }
    if (heading) {
      out += std::string("\n") + heading + ":\n";
      heading = nullptr;
    }
    const std::string l = left(o);
    out += "  " + l;
    if (l.size() > width) out += "\n" + indent;
    else out += std::string(width - l.size() + 2, ' ');
    out += wrapped(o.help);
  }
  return out;
}

}  // namespace app::cli
