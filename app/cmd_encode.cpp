#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cliargs.h"
#include "app/commands.h"
#include "app/tempoutput.h"
#include "platform/media/sink.h"
#include "platform/vfw/avirecording.h"

namespace {

constexpr const char* kUsage =
    "usage: qifeng encode --size WxH -i FRAMES -o OUT.avi|.mp4|.webm|.gif [--fps N] [--quality 6550] "
    "[--keyint 5] [--threads 0] [--crf N] [--preset NAME]";

struct EncodeArgs {
  int32_t w = 0, h = 0;
  std::string in, out;
  vfw::RecordingSettings settings;
  bool fpsGiven = false;
  media::SinkSettings sink;  // the formats other than AVI
};

EncodeArgs Parse(const Args& args) {
  EncodeArgs a;
  cli::Parser p(args, kUsage);
  while (p.More()) {
    const std::string& o = p.Next();
    if (o == "--size") cli::ParseSize(p.Value(o), a.w, a.h);
    else if (o == "-i") a.in = p.Value(o);
    else if (o == "-o") a.out = p.Value(o);
    else if (o == "--fps") a.settings.playbackRate = uint32_t(cli::ParseInt(p.Value(o), o, 1, 1000)), a.fpsGiven = true;
    else if (o == "--crf") a.sink.crf = int(cli::ParseInt(p.Value(o), o, 0, 63));
    else if (o == "--preset") {
      a.sink.preset = p.Value(o);
      if (!media::IsPreset(a.sink.preset))
        throw UsageError("--preset takes one of " + std::string(media::kPresets) + ", not '" + a.sink.preset + "'");
    }
    else if (o == "--quality") a.settings.quality = uint32_t(cli::ParseInt(p.Value(o), o, 0, 10000));
    else if (o == "--keyint") a.settings.keyFrameEvery = uint32_t(cli::ParseInt(p.Value(o), o, 0, 100000));
    else if (o == "--threads") a.settings.threads = int(cli::ParseInt(p.Value(o), o, 0, 64));
    else throw UsageError("unknown option '" + o + "' (" + kUsage + ")");
  }
  if (!a.w) throw UsageError(std::string("--size is required (") + kUsage + ")");
  if (a.in.empty()) throw UsageError(std::string("-i is required (") + kUsage + ")");
  if (a.out.empty()) throw UsageError(std::string("-o is required (") + kUsage + ")");
  if (a.out == "-") throw UsageError("-o needs a file: the index is written at the end");
  const std::optional<media::Container> c = media::ContainerOf(a.out);
  if (!c)
    throw UsageError(a.out + ": unknown video format; the name must end in one of " + media::SupportedExtensions());
  a.sink.container = *c;
  a.sink.muxer = media::MuxerOf(a.out);
  if (!a.fpsGiven) a.settings.playbackRate = uint32_t(media::DefaultFps(*c));
  if (*c != media::Container::Avi && a.settings.playbackRate > 60)
    throw UsageError("--fps takes a number from 1 to 60 for " + std::string(media::ContainerName(*c)));
  if (*c == media::Container::Mp4 && a.sink.crf > 51) throw UsageError("--crf takes a number from 0 to 51 for H.264");
  a.sink.fps = int(a.settings.playbackRate);
  a.sink.threads = a.settings.threads;
  return a;
}

// Reads exactly n bytes; returns the count read (less at the end of the input).
size_t ReadFull(std::FILE* f, uint8_t* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    size_t k = std::fread(p + got, 1, n - got, f);
    if (k == 0) break;
    got += k;
  }
  return got;
}

}  // namespace

// qifeng encode: raw BGRA frames (top row first, fourth byte ignored) into a video file at
// consecutive positions: Microsoft Video 1 in AVI, or the format the output's name asks for. The file is written under a temporary name and
// renamed when complete, so a failure leaves no partial file and keeps an older one.
int CmdEncode(const Args& args) {
  EncodeArgs a;
  try {
    a = Parse(args);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "qifeng encode: %s\n", e.what());
    return 2;
  }
  std::FILE* in = a.in == "-" ? stdin : std::fopen(a.in.c_str(), "rb");
  if (!in) throw std::runtime_error("cannot open " + a.in + ": " + std::strerror(errno));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(a.in == "-" ? nullptr : in, std::fclose);

  // A top-down 32-bit bitmap: the rows arrive in the order the frame stores them.
  std::vector<uint8_t> dib = vfw::MakeDib(a.w, -a.h, 32);
  const size_t header = dib.size() - size_t(a.w) * size_t(a.h) * 4;
  const size_t frameBytes = dib.size() - header;

  app::TempOutput tmp(a.out, {a.in});
  const bool avi = a.sink.container == media::Container::Avi;
  vfw::AviRecording aviFile(a.settings);
  std::unique_ptr<media::VideoSink> sink = avi ? nullptr : media::MakeSink(a.sink);
  auto fail = [&](const std::string& why) {
    if (avi) aviFile.Close();
    else sink->Close();
    tmp.Discard();
    throw std::runtime_error(why);
  };
  auto open = [&]() {
    if (!avi) {
      if (!sink->Open(tmp.OpenPath(), dib.data())) fail(a.out + ": " + sink->Error());
      return;
    }
    vfw::HRESULT r = aviFile.Open(tmp.OpenPath(), dib.data());
    if (r == vfw::AVIERR_FILEOPEN) fail("cannot create " + a.out);
    if (r != vfw::AVIERR_OK) fail("cannot set up the video stream of " + a.out);
  };
  auto write = [&](const uint8_t* pixels, int32_t i) {
    const bool ok = avi ? aviFile.WritePixels(pixels, int32_t(frameBytes), i) == vfw::AVIERR_OK
                        : sink->WriteFrame(pixels, i);
    if (!ok) fail("cannot write " + a.out + (avi ? "" : ": " + sink->Error()));
  };
  int32_t frames = 0;
  struct stat st;
  if (fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // A file: its frames are encoded where they lie, mapped, without a copy.
    const size_t size = size_t(st.st_size);
    if (size % frameBytes)
      throw std::runtime_error(a.in + " ends inside frame " + std::to_string(size / frameBytes) +
                               " (" + std::to_string(size % frameBytes) + " of " +
                               std::to_string(frameBytes) + " bytes)");
    if (size / frameBytes > INT32_MAX) throw std::runtime_error(a.in + " holds too many frames");
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(in), 0);
    if (map == MAP_FAILED) throw std::runtime_error("cannot map " + a.in + ": " + std::strerror(errno));
    madvise(map, size, MADV_SEQUENTIAL);
    std::unique_ptr<void, std::function<void(void*)>> unmap(map, [size](void* p) { munmap(p, size); });
    const auto* px = static_cast<const uint8_t*>(map);
    open();
    for (; size_t(frames) < size / frameBytes; ++frames) write(px + size_t(frames) * frameBytes, frames);
  } else {
    for (;; ++frames) {
      size_t got = ReadFull(in, dib.data() + header, frameBytes);
      if (got == 0 && !std::ferror(in)) break;
      if (std::ferror(in)) fail("cannot read " + a.in);
      if (got < frameBytes)
        fail(a.in + " ends inside frame " + std::to_string(frames) + " (" + std::to_string(got) +
             " of " + std::to_string(frameBytes) + " bytes)");
      if (frames == 0) open();
      write(dib.data() + header, frames);
    }
  }
  if (frames == 0) throw std::runtime_error(a.in + " holds no frame");
  if (avi) aviFile.Close();
  else if (!sink->Close()) fail("cannot write " + a.out + ": " + sink->Error());
  tmp.Commit();
  std::printf("%s: %d frames of %dx%d at %u frames a second\n", a.out.c_str(), frames, a.w, a.h,
              a.settings.playbackRate);
  return 0;
}
