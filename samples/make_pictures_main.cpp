// qifeng-make-pictures DIR [COUNT]: writes the demo pictures (our own drawings, several sizes
// and formats) into DIR.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "samples/picturegen.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: qifeng-make-pictures DIR [COUNT]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int count = argc == 3 ? std::atoi(argv[2]) : 0;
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
