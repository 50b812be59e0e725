#include "app/showfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/printsafe.h"
#include "effects/registry.h"

namespace app {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  throw ShowFileError(file + ":" + std::to_string(line) + ": " + what);
}

// Splits a line into words: whitespace apart, double quotes holding spaces, "#" outside
// quotes ending the line. A word key="value" keeps its key and value.
std::vector<std::string> Words(const std::string& s, const std::string& file, int line) {
  std::vector<std::string> out;
  std::string cur;
  bool in = false, quoted = false, word = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (in) {
      if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
        cur += s[++i];
      } else if (c == '"') {
        in = false;
      } else {
        cur += c;
      }
      continue;
    }
    if (c == '"') {
      in = quoted = word = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (word) out.push_back(cur);
      cur.clear();
      word = quoted = false;
    } else if (c == '#' && !word) {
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

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

std::optional<double> ReadShowTime(const std::string& v) {
  std::string n = v;
  double scale = 1000;
  if (n.size() > 2 && n.compare(n.size() - 2, 2, "ms") == 0) {
    n.resize(n.size() - 2);
    scale = 1;
  } else if (!n.empty() && n.back() == 's') {
    n.pop_back();
  }
  if (n.empty() || n.find_first_not_of("0123456789.") != std::string::npos || n.front() == '.' ||
      std::count(n.begin(), n.end(), '.') > 1 || n.size() > 20)
    return std::nullopt;
  return std::strtod(n.c_str(), nullptr) * scale;
}

std::optional<uint32_t> ParseShowTime(const std::string& v) {
  const std::optional<double> t = ReadShowTime(v);
  if (!t || !(*t >= 0.5) || *t >= kMaxShowTimeMs + 0.5) return std::nullopt;
  return uint32_t(std::lround(*t));
}

std::string ShowTimeProblem(const std::string& v) {
  if (!ReadShowTime(v)) return "not a time (3s, 1.5s, 500ms)";
  return "out of range (1ms to 3600s)";
}

ShowFile ReadShowFile(const std::string& path, const ListOptions& listing) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ShowFileError(path + ": cannot be read", ErrorKind::NotReadable);
  ShowFile show;
  show.path = path;
  const fs::path base = fs::absolute(fs::path(path)).parent_path();
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (line == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a byte-order mark
    if (!printsafe::IsUtf8Text(text))
      throw ShowFileError(
          path + ": not a show file (line " + std::to_string(line) + " is not UTF-8 text)",
          ErrorKind::NotAShow);
    const std::string t = Trim(text);
    if (t.empty() || t[0] == '#') continue;
    if (t.rfind("title", 0) == 0 && (t.size() == 5 || t[5] == ' ' || t[5] == '\t')) {
      ShowEntry e;
      std::string body = t.substr(5);
      const size_t bar = body.rfind('|');
      e.holdMs = 3000;
      if (bar != std::string::npos) {
        const std::string time = Trim(body.substr(bar + 1));
        const auto ms = ParseShowTime(time);
        if (!ms) Fail(path, line, "'" + time + "' is " + ShowTimeProblem(time));
        e.holdMs = ms;
        body = body.substr(0, bar);
      }
      e.title = Trim(body);
      if (e.title.size() >= 2 && e.title.front() == '"' && e.title.back() == '"')
        e.title = e.title.substr(1, e.title.size() - 2);
      if (e.title.empty()) Fail(path, line, "a title needs its text");
      show.entries.push_back(std::move(e));
      continue;
    }
    const std::vector<std::string> words = Words(t, path, line);
    if (words.empty()) continue;
    ShowEntry e;
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      const size_t eq = w.find('=');
      const std::string key = eq == std::string::npos ? w : w.substr(0, eq);
      const std::string value = eq == std::string::npos ? std::string() : w.substr(eq + 1);
      if (eq == std::string::npos || (key != "hold" && key != "effect" && key != "caption"))
        Fail(path, line,
             "unknown setting '" + w + "' (hold, effect, caption; quote names with spaces)");
      if (key == "hold") {
        const auto ms = ParseShowTime(value);
        if (!ms) Fail(path, line, "hold=" + value + ": " + ShowTimeProblem(value));
        e.holdMs = ms;
      } else if (key == "effect") {
        int s = -1;
        if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos &&
            value.size() < 4)
          s = std::stoi(value) <= effects::kMaxStyle ? std::stoi(value) : -1;
        else s = effects::FindEffect(value);
        if (s < 0) Fail(path, line, "effect=" + value + ": no such effect (see qifeng effects)");
        e.style = s;
      } else {
        e.caption = value;
      }
    }
    const fs::path p = fs::path(words[0]).is_absolute() ? fs::path(words[0]) : base / words[0];
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      std::vector<std::string> names;
      try {
        names = ListPictures(p.string(), listing);
      } catch (const std::exception& x) {
        Fail(path, line, x.what());
      }
      if (names.empty()) Fail(path, line, "no pictures in the folder '" + words[0] + "'");
      for (const std::string& n : names) {
        ShowEntry f = e;
        f.path = (p / n).lexically_normal().string();
        show.entries.push_back(std::move(f));
      }
      continue;
    }
    if (!fs::is_regular_file(p, ec)) Fail(path, line, "no such picture '" + words[0] + "'");
    e.path = p.lexically_normal().string();
    show.entries.push_back(std::move(e));
  }
  if (in.bad()) throw ShowFileError(path + ": cannot be read", ErrorKind::NotReadable);
  if (show.entries.empty()) throw ShowFileError(path + ": lists no pictures");
  return show;
}

std::string ShowFileFor(const std::string& folder, const std::vector<std::string>& names) {
  std::ostringstream o;
  o << "# qifeng show file: one picture a line, with hold=4s effect=\"Fade\" caption=\"...\" after "
       "it\n";
  o << "# title Our holiday | 3s\n";
  const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const std::string& n : names) {
    const std::string p = dir + n;
    if (p.find_first_of(" \t\"#\\") == std::string::npos && p.rfind("title", 0) != 0) {
      o << p << "\n";
      continue;
    }
    o << '"';
    for (char c : p) {
      if (c == '"' || c == '\\') o << '\\';
      o << c;
    }
    o << "\"\n";
  }
  return o.str();
}

}  // namespace app
