// Helpers shared by the tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"

namespace testsupport {

// A bitmap whose every pixel is distinct and depends on (x, y, seed); fourth byte varies.
gdi::Bitmap Pattern(int32_t w, int32_t h, uint32_t seed = 1);
// A bitmap of one colour.
gdi::Bitmap Solid(int32_t w, int32_t h, uint32_t pixel);
bool Equal(const gdi::Bitmap& a, const gdi::Bitmap& b);
// Number of differing pixels (sizes must match).
int64_t DiffCount(const gdi::Bitmap& a, const gdi::Bitmap& b);

// A file's bytes, all of them ("" when it cannot be read).
std::string Slurp(const std::string& path);

// Pictures for a show: n files "p<number>.<ext>" of one colour each, the extensions taken in
// turn.
struct PictureSet {
  int width = 96, height = 72;
  std::vector<std::string> extensions = {"png"};
  int first = 0;  // the first file's number
  int quality = -1;  // JPEG and WebP quality (-1: the writer's default)
  // Picture i's colour, 0xRRGGBB; none: a hue of its own for each.
  std::function<uint32_t(int i)> color;
};
// Writes them into dir (made when missing) and returns their paths; a picture that cannot be
// written is a test failure.
std::vector<std::string> WritePictures(const std::string& dir, int n, const PictureSet& set = {});

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// What a child process made: body's text, and whether it exited (or died by signal).
struct ChildRun {
  std::string output;
  bool exited = false;
  int signal = 0;
};
// Runs body in a child process whose data segment is limited to dataLimit bytes, so that a
// test of memory exhaustion keeps the limit out of the test process.
ChildRun RunWithDataLimit(size_t dataLimit, const std::function<std::string()>& body);

}  // namespace testsupport
