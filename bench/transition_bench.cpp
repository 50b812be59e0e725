// Frames per second of one whole transition between two pictures, built as the player builds
// it: the base frame copied onto Display, then the effect at the frame's progress.
//
//   transition_bench --from A.png --to B.png --style NAME|NUMBER [--frames N] [--min-seconds S]
//
// Prints "fps <value>" on success.
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "effects/registry.h"

namespace {

bool Load(const char* path, gdi::Bitmap& out) {
  QImage img(QString::fromLocal8Bit(path));
  if (img.isNull()) return false;
  img = img.convertToFormat(QImage::Format_RGB32);  // 0xffRRGGBB, the bitmap's byte order
  out.SetSize(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y)
    std::memcpy(out.Scanline(y), img.constScanLine(y), size_t(img.width()) * 4);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: transition_bench --from A --to B --style NAME|NUMBER [--frames N] "
               "[--min-seconds S]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char *from = nullptr, *to = nullptr, *style = nullptr;
  int frames = 100;
  double minSeconds = 1.0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--from")) from = argv[i + 1];
    else if (!std::strcmp(argv[i], "--to")) to = argv[i + 1];
    else if (!std::strcmp(argv[i], "--style")) style = argv[i + 1];
    else if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--min-seconds")) minSeconds = std::atof(argv[i + 1]);
    else return Usage();
  }
  if (!from || !to || !style || frames < 1 || argc % 2 == 0) return Usage();

  char* end = nullptr;
  long number = std::strtol(style, &end, 10);
  if (*end != '\0') number = effects::FindStyle(style);
  if (number < 1 || number > effects::kEffectCount) {
    std::fprintf(stderr, "transition_bench: no style \"%s\"\n", style);
    return 2;
  }
  const effects::TEffectProc proc = effects::Effects[number - 1].Proc;

  gdi::Bitmap base, image;
  if (!Load(from, base) || !Load(to, image)) {
    std::fprintf(stderr, "transition_bench: cannot read %s\n", !base.Width() ? from : to);
    return 1;
  }
  if (base.Width() != image.Width() || base.Height() != image.Height()) {
    std::fprintf(stderr, "transition_bench: the pictures differ in size\n");
    return 1;
  }
  const int W = image.Width(), H = image.Height();
  gdi::Bitmap display(W, H);
  gdi::SetStretchBltMode(display, gdi::COLORONCOLOR);

  // Frame k of N is at progress 1 + 99k / N, so a pass covers the transition evenly.
  auto pass = [&] {
    for (int k = 0; k < frames; ++k) {
      const int p = 1 + 99 * k / frames;
      gdi::BitBlt(display, 0, 0, W, H, base, 0, 0);
      const effects::ProgressShare xy = effects::ComputeShare(W, H, p);
      proc(display, image, W, H, xy.X, xy.Y, uint8_t(p));
    }
  };
  pass();  // warm up
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  long done = 0;
  double seconds = 0;
  do {
    pass();
    done += frames;
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  } while (seconds < minSeconds);
  std::printf("fps %.1f\n", double(done) / seconds);
  return 0;
}
