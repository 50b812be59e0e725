/*
 * Turns the text of a show file into entries and entries back into text. Reading takes one line at
 * a time: it is checked as UTF-8, trimmed, then read either as a title or as words, the first a
 * path and the others settings, with a folder growing into one entry for each of its pictures.
 * Writing quotes whatever the reader would otherwise split, trim or take for a title, using only
 * escapes that Unescape knows, so the two sides must change together. A mistake in a line stops
 * the reading through Fail. Saving builds the whole text first and commits the temporary output
 * last.
 */
#include "app/showfile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "app/cliargs.h"
#include "app/printsafe.h"
#include "app/tempoutput.h"
#include "effects/registry.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Leaves the error at its default kind, ShowFileMistake; places that need NotReadable or NotAShow
// throw ShowFileError directly.
[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  throw ShowFileError(file + ":" + std::to_string(line) + ": " + what);
}

// Gives -1 for anything but a hex digit, so callers test for >= 0 before combining digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The escape at s[i] (a backslash inside quotes): appends what it stands for and returns the
// characters it took, or 0 when it is none (the backslash then stands for itself).
size_t Unescape(const std::string& s, size_t i, std::string& out) {
  if (i + 1 >= s.size()) return 0;
  switch (s[i + 1]) {
    case '"':
    case '\\': out += s[i + 1]; return 2;
    case 'n': out += '\n'; return 2;
    case 'r': out += '\r'; return 2;
    case 't': out += '\t'; return 2;
    case 'x':
      // Both digits must be there: \x20 gives 2 * 16 + 0 = 32, a space, while \x4 before a closing
      // quote is no escape and keeps its backslash.
      if (i + 3 < s.size() && HexDigit(s[i + 2]) >= 0 && HexDigit(s[i + 3]) >= 0) {
        out += char(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3]));
        return 4;
      }
      return 0;
    default: return 0;
  }
}

// Splits a line into words: whitespace apart, double quotes holding spaces, "#" outside
// quotes ending the line. A word key="value" keeps its key and value.
std::vector<std::string> Words(const std::string& s, const std::string& file, int line) {
  std::vector<std::string> out;
  std::string cur;
  // word is kept apart from cur because "" begins a word that has no characters.
  bool in = false, word = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (in) {
      if (c == '\\') {
        if (const size_t n = Unescape(s, i, cur)) {
          // The loop's own ++i steps over the last character of the escape.
          i += n - 1;
          continue;
        }
        cur += c;
      } else if (c == '"') {
        in = false;
      } else {
        cur += c;
      }
      continue;
    }
    // A quote may open in the middle of a word, so caption="a b" becomes the single word caption=a
    // b, its quotes gone.
    if (c == '"') {
      in = word = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (word) out.push_back(cur);
      cur.clear();
      word = false;
    } else if (c == '#' && !word) {
      // Only a "#" where a word would begin starts a comment; the one in a#1.png belongs to the
      // name.
      break;
    } else {
      cur += c;
      word = true;
    }
  }
  if (in) Fail(file, line, "a quote is not closed");
  if (word) out.push_back(cur);
  return out;
}

// Dropping "\r" is what lets lines ending in CRLF read like others, since getline removes only the
// "\n".
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A title line's body (after "title"): its text and its time. A text in quotes, escapes and
// all, ends at its closing quote; otherwise the time follows the last "|".
void ReadTitle(const std::string& given, ShowEntry& e, const std::string& path, int line) {
  const std::string body = Trim(given);
  std::string text, time;
  // quoted turns true only when the closing quote is followed by nothing or by a bar. Otherwise
  // the text gathered so far is thrown away and the body is read as unquoted: "A" and B | 2s has
  // the title "A" and B, quotes included.
  bool quoted = false, timed = false;
  if (!body.empty() && body[0] == '"') {
    for (size_t i = 1; i < body.size(); ++i) {
      if (body[i] == '\\') {
        if (const size_t n = Unescape(body, i, text)) {
          i += n - 1;
          continue;
        }
      } else if (body[i] == '"') {
        const std::string rest = Trim(body.substr(i + 1));
        if (rest.empty() || rest[0] == '|') {
          quoted = true;
          timed = !rest.empty();
          if (timed) time = Trim(rest.substr(1));
        }
        break;
      }
      // Also reached by a backslash that starts no escape, which stays in the text.
      text += body[i];
    }
  }
  if (!quoted) {
    // The last bar counts, so A | B | 2s is the text A | B with the time 2s.
    const size_t bar = body.rfind('|');
    timed = bar != std::string::npos;
    if (timed) time = Trim(body.substr(bar + 1));
    // Without a bar, npos makes substr take the whole body.
    text = Trim(body.substr(0, bar));
  }
  // The default is stored in the entry, so a title that has been read has a time even when its
  // line gives none.
  e.holdMs = 3000;
  if (timed) {
    const auto ms = ParseShowTime(time);
    if (!ms) Fail(path, line, "'" + time + "' is " + ShowTimeProblem(time));
    e.holdMs = ms;
  }
  e.title = std::move(text);
  if (e.title.empty()) Fail(path, line, "a title needs its text");
}

// s in double quotes, with every quote, backslash, control and stray byte escaped.
std::string Quoted(const std::string& s) {
  std::string o = "\"";
  for (size_t i = 0; i < s.size();) {
    // Length 0 sends a single byte to the escapes below, so a refused sequence of several bytes
    // goes out as one \xHH for each byte.
    if (const size_t n = printsafe::Utf8Length(s, i)) {
      if (s[i] == '"' || s[i] == '\\') o += '\\';
      o.append(s, i, n);
      i += n;
      continue;
    }
    // Unsigned, because a negative char would be widened by the call and print as more than two
    // hex digits.
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c == '\n') o += "\\n";
    else if (c == '\r') o += "\\r";
    else if (c == '\t') o += "\\t";
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      o += buf;
    }
  }
  return o + "\"";
}

// Whether s can stand unquoted as a word: no space, quote, "#", backslash, control or stray
// byte.
bool Plain(const std::string& s) {
  // An empty word written without quotes would vanish from the line.
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size();) {
    const size_t n = printsafe::Utf8Length(s, i);
    if (!n || s[i] == ' ' || s[i] == '"' || s[i] == '#' || s[i] == '\\') return false;
    i += n;
  }
  return true;
}

// Whether a title can stand unquoted: plain words between single spaces, no "|".
bool PlainTitle(const std::string& t) {
  if (t.empty() || t.front() == ' ' || t.back() == ' ' || t.front() == '"' ||
      t.find('|') != std::string::npos)
    return false;
  // Inner spaces are harmless in a title, which is not split into words, so they are masked before
  // Plain sees them. Leading and trailing ones were refused above because the reader trims them.
  std::string words = t;
  std::replace(words.begin(), words.end(), ' ', '_');
  return Plain(words);
}

// A path as the first word of its line: quoted unless plain, and never read as a title.
std::string PathWord(const std::string& p) {
  // Matches the reader's test for a title line: "title page.jpg" needs quotes, "titles.jpg" does
  // not. The opening quote is enough to make that test fail.
  const bool titleLike = p.rfind("title", 0) == 0 && (p.size() == 5 || p[5] == ' ');
  return Plain(p) && !titleLike ? p : Quoted(p);
}

std::string Written(const std::string& path, const std::string& base) {
  if (base.empty() || !fs::path(path).is_absolute()) return path;
  // Works on the text of the paths alone; links are not resolved.
  const fs::path rel =
      fs::path(path).lexically_normal().lexically_relative(fs::path(base).lexically_normal());
  // A first part of ".." means the path lies outside base. With base /a/show, /a/show/x.jpg
  // becomes x.jpg but /a/y.jpg stays absolute.
  if (rel.empty() || *rel.begin() == "..") return path;
  return rel.string();
}

}  // namespace

// "ms" is tested before "s" because 500ms ends in both. A bare "ms" is too short for the first
// test, loses its "s" and is refused for the "m" left over.
std::optional<double> ReadShowTime(const std::string& v) {
  std::string n = v;
  double scale = 1000;
  if (n.size() > 2 && n.compare(n.size() - 2, 2, "ms") == 0) {
    n.resize(n.size() - 2);
    scale = 1;
  } else if (!n.empty() && n.back() == 's') {
    n.pop_back();
  }
  // Letting through only digits and one dot keeps signs, exponents, hex and "inf", which strtod
  // would accept, out of the format.
  if (n.empty() || n.find_first_not_of("0123456789.") != std::string::npos || n.front() == '.' ||
      std::count(n.begin(), n.end(), '.') > 1 || n.size() > 20)
    return std::nullopt;
  return std::strtod(n.c_str(), nullptr) * scale;
}

std::optional<uint32_t> ParseShowTime(const std::string& v) {
  const std::optional<double> t = ReadShowTime(v);
  // The bounds are those of the rounded value: 0.5 rounds up to 1 and 3600000.4 down to 3600000,
  // while 0.4 would become 0 and is refused.
  if (!t || !(*t >= 0.5) || *t >= kMaxShowTimeMs + 0.5) return std::nullopt;
  return uint32_t(std::lround(*t));
}

// Meant for a time already refused: anything that ReadShowTime can read is reported as out of
// range.
std::string ShowTimeProblem(const std::string& v) {
  if (!ReadShowTime(v)) return "not a time (3s, 1.5s, 500ms)";
  return "out of range (1ms to 3600s)";
}

// Keeps whole milliseconds instead of a decimal fraction, so 1500 is written 1500ms and nothing is
// lost to rounding.
std::string ShowTimeText(uint32_t ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + "s" : std::to_string(ms) + "ms";
}

ShowFile ReadShowFile(const std::string& path, const ListOptions& listing) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ShowFileError(path + ": cannot be read", ErrorKind::NotReadable);
  ShowFile show;
  show.path = path;
  // Made absolute here so that the entries' paths do not depend on a later change of working
  // directory.
  const fs::path base = fs::absolute(fs::path(path)).parent_path();
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (line == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a byte-order mark
    // Comes before comments are skipped, so a comment that is not UTF-8 text also rejects the
    // file.
    if (!printsafe::IsUtf8Text(text))
      throw ShowFileError(
          path + ": not a show file (line " + std::to_string(line) + " is not UTF-8 text)",
          ErrorKind::NotAShow);
    const std::string t = Trim(text);
    if (t.empty() || t[0] == '#') continue;
    // The character after "title" decides: titles.jpg is a picture, and a bare "title" goes to
    // ReadTitle, which reports the missing text.
    if (t.rfind("title", 0) == 0 && (t.size() == 5 || t[5] == ' ' || t[5] == '\t')) {
      ShowEntry e;
      ReadTitle(t.substr(5), e, path, line);
      show.entries.push_back(std::move(e));
      continue;
    }
    const std::vector<std::string> words = Words(t, path, line);
    if (words.empty()) continue;
    ShowEntry e;
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      // The first "=" splits the word, so a value may itself contain "=".
      const size_t eq = w.find('=');
      const std::string key = eq == std::string::npos ? w : w.substr(0, eq);
      const std::string value = eq == std::string::npos ? std::string() : w.substr(eq + 1);
      // A word without "=" is most often the rest of an unquoted name: a b.jpg fails here on
      // b.jpg.
      if (eq == std::string::npos ||
          (key != "hold" && key != "effect" && key != "caption" && key != "caption-from"))
        Fail(path, line,
             "unknown setting '" + w +
                 "' (hold, effect, caption, caption-from; quote names with spaces)");
      if (key == "hold") {
        const auto ms = ParseShowTime(value);
        if (!ms) Fail(path, line, "hold=" + value + ": " + ShowTimeProblem(value));
        e.holdMs = ms;
      } else if (key == "effect") {
        int s = -1;
        if (value == "random") {
          e.randomEffect = true;
          // A fixed effect and a random one exclude each other; whichever comes last on the line
          // clears the earlier one.
          e.style.reset();
          continue;
        }
        if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) {
          // A number as --style takes it, leading zeros and all.
          try {
            s = cli::ParseStyle(value, "effect");
          } catch (const UsageError&) {
            // Turned into -1 so that the failure below can name the file and line.
            s = -1;
          }
        } else {
          s = effects::FindEffect(value);
        }
        if (s < 0) Fail(path, line, "effect=" + value + ": no such effect (see qifeng effects)");
        e.style = s;
        e.randomEffect = false;
      } else if (key == "caption-from") {
        if (value == "name") e.captionFrom = CaptionFrom::Name;
        else if (value == "date") e.captionFrom = CaptionFrom::Date;
        else Fail(path, line, "caption-from=" + value + ": takes name or date");
      } else {
        // Set even when the value is empty, which keeps caption="" distinct from no caption at
        // all.
        e.caption = value;
      }
    }
    const fs::path p = fs::path(words[0]).is_absolute() ? fs::path(words[0]) : base / words[0];
    std::error_code ec;
    // With ec given, a missing path answers false instead of throwing and is reported further down
    // as no such picture.
    if (fs::is_directory(p, ec)) {
      std::vector<std::string> names;
      try {
        names = ListPictures(p.string(), listing);
      } catch (const std::exception& x) {
        Fail(path, line, x.what());
      }
      if (names.empty()) Fail(path, line, "no pictures in the folder '" + words[0] + "'");
      for (const std::string& n : names) {
        // Each picture starts from a copy of the line's settings, so a hold or caption on a folder
        // applies to all of its pictures.
        ShowEntry f = e;
        f.path = (p / n).lexically_normal().string();
        show.entries.push_back(std::move(f));
      }
      continue;
    }
    const fs::file_status st = fs::status(p, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
      // The raw mode is fetched because NotAFile takes st_mode, not a file_status.
      struct stat raw {};
      ::stat(p.c_str(), &raw);
      Fail(path, line, NotAFile("'" + words[0] + "'", raw.st_mode));
    }
    if (!fs::is_regular_file(st)) Fail(path, line, "no such picture '" + words[0] + "'");
    e.path = p.lexically_normal().string();
    show.entries.push_back(std::move(e));
  }
  // getline ends the loop on a read error just as at the end of the file; without this check a
  // cut-off list would pass for the whole show.
  if (in.bad()) throw ShowFileError(path + ": cannot be read", ErrorKind::NotReadable);
  // Title cards count as entries, so a show of titles alone gets through.
  if (show.entries.empty()) throw ShowFileError(path + ": lists no pictures");
  return show;
}

std::string WriteShowText(const std::vector<ShowEntry>& entries, const std::string& base) {
  std::ostringstream o;
  o << "# qifeng show file: one picture a line, with hold=4s effect=\"Fade\" caption=\"...\" after "
       "it\n";
  o << "# title Our holiday | 3s\n";
  for (const ShowEntry& e : entries) {
    if (e.IsTitle()) {
      const std::string& t = e.title;
      const bool plain = PlainTitle(t);
      // The time is always written out, and its fallback equals the default in ReadTitle.
      o << "title " << (plain ? t : Quoted(t)) << " | " << ShowTimeText(e.holdMs.value_or(3000))
        << "\n";
      continue;
    }
    o << PathWord(Written(e.path, base));
    if (e.holdMs) o << " hold=" << ShowTimeText(*e.holdMs);
    if (e.randomEffect) {
      o << " effect=random";
    } else if (e.style) {
      const std::string name = std::string(effects::StyleNameOf(*e.style));
      // The name is used only if looking it up gives the same number back; otherwise, and for
      // style 0, the number itself is written.
      if (*e.style > 0 && effects::FindStyle(name) == *e.style) {
        o << " effect=" << (Plain(name) ? name : Quoted(name));
      } else {
        o << " effect=" << *e.style;
      }
    }
    if (e.caption) o << " caption=" << Quoted(*e.caption);
    if (e.captionFrom == CaptionFrom::Name) o << " caption-from=name";
    if (e.captionFrom == CaptionFrom::Date) o << " caption-from=date";
    o << "\n";
  }
  return o.str();
}

void SaveShowFile(const std::string& path, const std::vector<ShowEntry>& entries) {
  std::vector<std::string> inputs;
  for (const ShowEntry& e : entries)
    if (!e.IsTitle()) inputs.push_back(e.path);
  TempOutput tmp(path, inputs);
  const std::string text =
      WriteShowText(entries, fs::absolute(fs::path(path)).parent_path().string());
  size_t done = 0;
  while (done < text.size()) {
    // write may take fewer bytes than asked, so done records how far the text has got.
    const ssize_t n = ::write(tmp.Fd(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, or the loop could repeat without progress.
    if (n <= 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    done += size_t(n);
  }
  // EINVAL is let pass because fsync returns it for descriptors that cannot be synced.
  if (::fsync(tmp.Fd()) != 0 && errno != EINVAL)
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  // Reached only once all bytes are written and synced; every failure above throws before it.
  tmp.Commit();
}

std::string ShowFileFor(const std::string& folder, const std::vector<std::string>& names) {
  // "pics" and "pics/" both give pics/name, and an empty folder leaves the names bare.
  const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::vector<ShowEntry> entries;
  for (const std::string& n : names) entries.emplace_back().path = dir + n;
  return WriteShowText(entries);
}

}  // namespace app
