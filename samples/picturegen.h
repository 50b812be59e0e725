// Pictures made by our own code: for the demo, the gallery, the tests and the benchmarks.
#pragma once
#include <QImage>
#include <string>
#include <vector>

namespace picturegen {

// A picture w x h with soft gradients, a few shapes and the number n drawn large in the
// middle; its dominant colour is KeyColor(n).
QImage Make(int w, int h, int n);
// The colour that picture n is mostly made of; distinct for n = 1..24.
QRgb KeyColor(int n);

struct Sample {
  std::string name;  // file name with extension
  int w, h;
};
// The demo set: a dozen pictures of several sizes, landscape and portrait.
std::vector<Sample> DemoSet();
// Writes picture n of the sample into folder (format from the extension; Qt writers). Returns the
// path. Throws std::runtime_error when writing fails or the format has no Qt writer.
std::string Write(const std::string& folder, const Sample& sample, int n);

}  // namespace picturegen
