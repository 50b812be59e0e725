// qifeng-make-pictures DIR [COUNT]: writes the demo pictures (our own drawings, several sizes
// and formats) into DIR.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "samples/picturegen.h"

namespace {

constexpr const char* kUsage = "usage: qifeng-make-pictures DIR [COUNT]";
constexpr const char* kAbout =
    "Writes the demo pictures, drawings of several sizes in PNG, JPEG, BMP, ICO and WMF, into\n"
    "DIR (made when missing): the whole set, or COUNT pictures (the set again, numbered, past\n"
    "its end). -h, --help: this text. -- ends the options (for a DIR that starts with -).\n";

// Returns the exit status for a wrong command line, 2, so main can return the call directly;
// failures while writing give 1.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "qifeng-make-pictures: %s\n%s\n", problem.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (options && (a == "-h" || a == "--help")) {
      std::printf("%s\n\n%s", kUsage, kAbout);
      return 0;
    }
    if (options && a == "--") {
      options = false;
      continue;
    }
    // A lone "-" is too short to count as an option and is taken as a folder name; after "--" this
    // test is off altogether.
    if (options && a.size() > 1 && a[0] == '-') return Usage("unknown option " + a);
    words.push_back(a);
  }
  if (words.empty() || words.size() > 2)
    return Usage(words.empty() ? "no folder given" : "too many arguments");
  const std::string& dir = words[0];
  // 0 stands for the whole set; a COUNT of 0 is refused below, so the two can't be confused.
  int count = 0;
  if (words.size() == 2) {
    const std::string& c = words[1];
    // Five digits at most keep atoi far from overflow, and the digit test comes first, so signs,
    // spaces and trailing letters don't reach it.
    if (c.empty() || c.size() > 5 || c.find_first_not_of("0123456789") != std::string::npos ||
        std::atoi(c.c_str()) < 1)
      return Usage("COUNT takes a number from 1 to 99999, not '" + c + "'");
    count = std::atoi(c.c_str());
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "qifeng-make-pictures: %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  try {
    const auto set = picturegen::DemoSet();
    const int n = count > 0 ? count : int(set.size());
    for (int i = 0; i < n; ++i) {
      // A copy, since the name may change. With 12 samples, i = 12 takes the first again as
      // "13-01.png", which keeps it from overwriting "01.png"; it is drawn with the number 13.
      picturegen::Sample s = set[size_t(i) % set.size()];
      if (i >= int(set.size())) s.name = std::to_string(i + 1) + "-" + s.name;
      picturegen::Write(dir, s, i + 1);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qifeng-make-pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
