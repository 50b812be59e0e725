// libFuzzer target for the show-file reader: the bytes are a show file beside two pictures
// (a.png, b.jpg) and a folder of one (pics/); any outcome but a show or a ShowFileError is a
// finding, and every entry read must name a regular file or be a title card.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/showfile.h"

namespace {

std::string g_dir;

void Touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

// With QIFENG_FUZZ_SEEDS=<dir> the target writes its seed corpus there and exits.
void WriteSeeds(const std::string& dir) {
  const char* const seeds[] = {
      "# a show\ntitle Our holiday | 3s\na.png hold=4s effect=\"Fade\" caption=\"Lake\"\n",
      "b.jpg effect=130\n\"a.png\" caption=\"he said \\\"hi\\\"\" hold=500ms\npics/\n",
      "\xEF\xBB\xBF"
      "a.png hold=1.5s effect=random caption-from=date\r\n",
      "title \"quoted\" | 1500ms\n../a.png\n/dev/zero\na.png hold=3600s effect=0005\n",
  };
  int n = 0;
  for (const char* s : seeds)
    std::ofstream(dir + "/seed" + std::to_string(n++), std::ios::binary) << s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = getenv("QIFENG_FUZZ_SEEDS")) {
    WriteSeeds(dir);
    exit(0);
  }
  char tmpl[] = "/tmp/qifeng-showfuzz-XXXXXX";
  if (!mkdtemp(tmpl)) abort();
  g_dir = tmpl;
  Touch(g_dir + "/a.png");
  Touch(g_dir + "/b.jpg");
  mkdir((g_dir + "/pics").c_str(), 0700);
  Touch(g_dir + "/pics/c.png");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = g_dir + "/show.txt";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  try {
    const app::ShowFile show = app::ReadShowFile(path);
    for (const app::ShowEntry& e : show.entries) {
      struct stat st {};
      if (!e.path.empty() && (stat(e.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) abort();
      if (e.path.empty() && e.title.empty()) abort();
      if (e.path.find('\0') != std::string::npos) abort();
    }
  } catch (const app::ShowFileError&) {}
  return 0;
}
