/*
 * Makes test bitmaps and picture files, compares and reads back results, and gives tests scratch
 * directories and memory-limited child processes. A TempDir owns its directory from constructor to
 * destructor, so paths inside it hold only while the object lives. RunWithDataLimit forks so that
 * the lowered limit binds the child alone, and carries the body's text back through a pipe.
 */
#include "tests/support/testsupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

gdi::Bitmap Pattern(int32_t w, int32_t h, uint32_t seed) {
  gdi::Bitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps, so the same position and seed give the same pixel on every run.
      uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ seed * 97u;
      v ^= v >> 13;
      v *= 0x5bd1e995u;
      v ^= v >> 15;
      b.SetPixel(x, y, v);
    }
  return b;
}

gdi::Bitmap Solid(int32_t w, int32_t h, uint32_t pixel) {
  gdi::Bitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, pixel);
  return b;
}

bool Equal(const gdi::Bitmap& a, const gdi::Bitmap& b) {
  // The sizes are compared first because DiffCount throws when they differ.
  return a.Width() == b.Width() && a.Height() == b.Height() && DiffCount(a, b) == 0;
}

int64_t DiffCount(const gdi::Bitmap& a, const gdi::Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) throw std::logic_error("sizes differ");
  int64_t n = 0;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  return n;
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> WritePictures(const std::string& dir, int n, const PictureSet& set) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::vector<std::string> paths;
  for (int i = 0; i < n; ++i) {
    QImage img(set.width, set.height, QImage::Format_RGB32);
    img.fill(set.color ? QColor(QRgb(0xFF000000u | set.color(i)))
                       : QColor::fromHsv((i * 67) % 360, 200, 220));
    // Extensions repeat in turn while numbers run on from set.first: with five extensions and
    // first = 1, i = 5 takes the first extension again and the name p6.
    const std::string& ext = set.extensions[size_t(i) % set.extensions.size()];
    const std::string path = dir + "/p" + std::to_string(set.first + i) + "." + ext;
    EXPECT_TRUE(img.save(QString::fromStdString(path), nullptr, set.quality)) << path;
    paths.push_back(path);
  }
  return paths;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qifeng-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so tmpl holds the real path afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

ChildRun RunWithDataLimit(size_t dataLimit, const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    rlimit lim{dataLimit, dataLimit};
    setrlimit(RLIMIT_DATA, &lim);
    const std::string out = body();
    (void)!write(fds[1], out.data(), out.size());
    // _exit skips the exit handlers and static destructors the child inherited from the test
    // process.
    _exit(0);
  }
  // Without this close the parent would hold a write end itself and the read loop would not end.
  close(fds[1]);
  ChildRun r;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.output.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exited = WIFEXITED(status);
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return r;
}

}  // namespace testsupport
