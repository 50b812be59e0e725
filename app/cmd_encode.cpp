/*
 * Encodes raw frames into a video file, through the AVI writer or through a sink for the other
 * formats. Parse settles every option before a file is touched; then the input takes one of two
 * paths. A regular file is checked for whole frames and mapped into memory, while a pipe is read
 * frame by frame into one reused bitmap. Both paths go through the same open and write steps,
 * which end in an exception on failure. The writer must be closed before the temporary file is
 * committed under the output's name.
 */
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
#include "app/printsafe.h"
#include "app/tempoutput.h"
#include "platform/media/sink.h"
#include "platform/vfw/avirecording.h"

namespace app {

namespace {

constexpr const char* kUsage =
    "usage: qifeng encode --size WxH -i FRAMES -o OUT.avi|.mp4|.webm|.gif [options]";
constexpr const char* kAbout =
    "Raw BGRA frames of W x H (top row first, the fourth byte ignored) from FRAMES (- for\n"
    "standard input) into a video file, one frame after another: Microsoft Video 1 in AVI, or\n"
    "the format the name's extension asks for. OUT appears only when complete.";

// The most frames one encode takes (55 hours at 100 frames a second); --frames takes fewer.
constexpr int64_t kMaxFrames = 20'000'000;

// The options write here in the order given; Parse then copies the rate and the threads into sink,
// so both kinds of writer get the same values.
struct EncodeArgs {
  int64_t frames = kMaxFrames;
  // Tells an explicit --frames from the default. Only without it is an input beyond the limit an
  // error; with it the rest is left out on purpose, even when N equals the limit.
  bool framesGiven = false;
  int32_t w = 0, h = 0;
  std::string in, out;
  vfw::RecordingSettings settings;
  // The default rate depends on the format, which is known only once the output's name has been
  // read.
  bool fpsGiven = false;
  media::SinkSettings sink;  // the formats other than AVI
};
using E = EncodeArgs;
using V = const std::string&;

const cli::Option<E> kOptions[] = {
    {"--size", "WxH", "the frames' size (required)",
     [](E& a, V v, V n) { cli::ParseSize(v, a.w, a.h, n); }},
    {"-i, --input", "FRAMES", "the raw frames, - for standard input (required)",
     [](E& a, V v, V) { a.in = v; }},
    {"-o, --output", "OUT", "the video file: .avi, .mp4, .webm or .gif (required)",
     [](E& a, V v, V) { a.out = v; }},
    {"--fps", "N",
     "frames a second, 1 to 1000 (60 outside AVI; default 10 for AVI and GIF, 30 for the others)",
     [](E& a, V v, V n) {
       a.settings.playbackRate = uint32_t(cli::ParseInt(v, n, 1, 1000));
       a.fpsGiven = true;
     }},
    {"--crf", "N", "MP4 and WebM: the constant quality, 0 to 51 (H.264) or 63 (VP9)",
     [](E& a, V v, V n) { a.sink.crf = int(cli::ParseInt(v, n, 0, 63)); }},
    {"--preset", "NAME",
     "MP4 and WebM: the encoder's speed, libx264's preset names (default medium)",
     [](E& a, V v, V) {
       a.sink.preset = v;
       // Checked while the option is parsed, so a wrong name is reported even for an output that
       // makes no use of a preset.
       if (!media::IsPreset(v))
         throw UsageError("--preset takes one of " + std::string(media::kPresets) + ", not '" + v +
                          "'");
     }},
    {"--quality", "0..10000", "the compressor's quality (default 6550)",
     [](E& a, V v, V n) { a.settings.quality = uint32_t(cli::ParseInt(v, n, 0, 10000)); }},
    {"--keyint", "N", "a key frame every N frames, 0 to 100000; 0: only the first (default 5)",
     [](E& a, V v, V n) { a.settings.keyFrameEvery = uint32_t(cli::ParseInt(v, n, 0, 100000)); }},
    {"--threads", "N", "encoder threads, 0 to 64; 0: chosen by the encoder (default 0)",
     [](E& a, V v, V n) { a.settings.threads = int(cli::ParseInt(v, n, 0, 64)); }},
    {"--frames", "N", "encode the first N frames only, 1 to 20000000 (the limit; default all)",
     [](E& a, V v, V n) {
       a.frames = cli::ParseInt(v, n, 1, kMaxFrames);
       a.framesGiven = true;
     }},
};

// Checks what a single option can't: required values, and limits that depend on the format. These
// wait until all options are read, since -o may come after --fps or --crf.
EncodeArgs Parse(const Args& args) {
  EncodeArgs a;
  cli::Parse(args, kOptions, a);
  // ParseSize stores nothing below 1, so 0 means that the option was not given.
  if (!a.w) throw UsageError("--size is required");
  if (a.in.empty()) throw UsageError("-i is required");
  if (a.out.empty()) throw UsageError("-o is required");
  if (a.out == "-") throw UsageError("-o needs a file: the index is written at the end");
  cli::CheckVideoSize(a.w, a.h);
  const std::optional<media::Container> c = media::ContainerOf(a.out);
  if (!c)
    throw UsageError(a.out + ": unknown video format; the name must end in one of " +
                     media::SupportedExtensions());
  a.sink.container = *c;
  a.sink.muxer = media::MuxerOf(a.out);
  if (!a.fpsGiven) a.settings.playbackRate = uint32_t(media::DefaultFps(*c));
  // The option itself takes rates up to 1000 for AVI; --fps 100 with a .gif output is refused only
  // here.
  if (*c != media::Container::Avi && a.settings.playbackRate > 60)
    throw UsageError("--fps takes a number from 1 to 60 for " +
                     std::string(media::ContainerName(*c)));
  // The option allows up to 63 for VP9, while H.264 ends at 51.
  if (*c == media::Container::Mp4 && a.sink.crf > 51)
    throw UsageError("--crf takes a number from 0 to 51 for H.264");
  // Comes after the default has been filled in; earlier it would miss the format's own rate.
  a.sink.fps = int(a.settings.playbackRate);
  a.sink.threads = a.settings.threads;
  return a;
}

}  // namespace

HelpPage EncodeHelp() { return {kUsage, kAbout, cli::Infos(kOptions)}; }

namespace {

// A sink's failure as one line: its own "cannot ..." as it stands, else under the output's name.
std::string SinkFailure(const std::string& e, const std::string& out) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  return e.rfind("cannot ", 0) == 0 ? e : "cannot write " + out + ": " + e;
}

// Reads exactly n bytes; returns the count read (less at the end of the input).
size_t ReadFull(std::FILE* f, uint8_t* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    size_t k = std::fread(p + got, 1, n - got, f);
    // A zero count is either the end of the input or an error; the caller tells them apart with
    // ferror.
    if (k == 0) break;
    got += k;
  }
  return got;
}

// Frames come from a file or a pipe: a device (/dev/zero, a terminal) would never end.
void RefuseDevice(std::FILE* in, const std::string& name) {
  struct stat is {};
  // When fstat fails the input is let through, and a later read reports any trouble.
  if (fstat(fileno(in), &is) == 0 && (S_ISCHR(is.st_mode) || S_ISBLK(is.st_mode)))
    throw std::runtime_error((name == "-" ? std::string("standard input") : name) +
                             ": a device, not a file or pipe of frames");
}

// The line that says what was written.
void PrintEncoded(const EncodeArgs& a, int32_t frames) {
  std::string size = std::to_string(a.w) + "x" + std::to_string(a.h);
  // Only AVI output rounds the sides up to blocks of 4: 98x64 is reported as coded at 100x64,
  // while 96x64 needs no remark.
  if (a.sink.container == media::Container::Avi &&
      (cli::CodedSide(a.w) != a.w || cli::CodedSide(a.h) != a.h))
    size += " (coded as " + std::to_string(cli::CodedSide(a.w)) + "x" +
            std::to_string(cli::CodedSide(a.h)) +
            ": Microsoft Video 1 codes whole blocks of 4 x 4 pixels)";
  std::printf("%s: %s of %s at %s\n", printsafe::Name(a.out).c_str(),
              cli::Count(frames, "frame").c_str(), size.c_str(),
              cli::Count(a.settings.playbackRate, "frame a second", "frames a second").c_str());
}

}  // namespace

// qifeng encode: raw BGRA frames (top row first, fourth byte ignored) into a video file at
// consecutive positions: Microsoft Video 1 in AVI, or the format the output's name asks for. The
// file is written under a temporary name and renamed when complete, so a failure leaves no partial
// file and keeps an older one.
int CmdEncode(const Args& args) {
  const EncodeArgs a = Parse(args);
  std::FILE* in = a.in == "-" ? stdin : std::fopen(a.in.c_str(), "rb");
  if (!in) throw std::runtime_error("cannot open " + a.in + ": " + std::strerror(errno));
  // For standard input the pointer is null, so the deleter doesn't run and stdin stays open.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(a.in == "-" ? nullptr : in, std::fclose);
  RefuseDevice(in, a.in);
  const std::string tooMany = a.in + " holds more than the limit of " + std::to_string(kMaxFrames) +
                              " frames (--frames N takes the first N)";

  // A top-down 32-bit bitmap: the rows arrive in the order the frame stores them.
  std::vector<uint8_t> dib = vfw::MakeDib(a.w, -a.h, 32);
  // What precedes the pixels in the bitmap. Rows of 32-bit pixels need no padding, so a frame is
  // exactly w x h x 4 bytes: 96x64 makes 24576.
  const size_t header = dib.size() - size_t(a.w) * size_t(a.h) * 4;
  const size_t frameBytes = dib.size() - header;

  app::TempOutput tmp(a.out, {a.in});
  const bool avi = a.sink.container == media::Container::Avi;
  vfw::AviRecording aviFile(a.settings);
  std::unique_ptr<media::VideoSink> sink = avi ? nullptr : media::MakeSink(a.sink);
  // Closes whichever writer is in use before its file is discarded, then throws, so the code after
  // a call to it doesn't run.
  auto fail = [&](const std::string& why) {
    if (avi) aviFile.Close();
    else sink->Close();
    tmp.Discard();
    throw std::runtime_error(why);
  };
  // The sink knows the file by the temporary's name; the user knows it by the output's.
  auto sinkError = [&] {
    std::string e = sink->Error();
    const std::string t = tmp.OpenPath();
    for (size_t at; (at = e.find(t)) != std::string::npos;) e.replace(at, t.size(), a.out);
    return e;
  };
  // Called once, just before the first frame is written. The bitmap gives the writer the frames'
  // size and layout.
  auto open = [&]() {
    if (!avi) {
      if (!sink->Open(tmp.OpenPath(), dib.data())) fail(a.out + ": " + sinkError());
      return;
    }
    vfw::HRESULT r = aviFile.Open(tmp.OpenPath(), dib.data());
    if (r == vfw::AVIERR_FILEOPEN) fail("cannot create " + a.out);
    // The compressor's own explanation is added only when there is one.
    if (r != vfw::AVIERR_OK) {
      const std::string& why = aviFile.FormatError();
      fail("cannot set up the video stream of " + a.out + (why.empty() ? "" : ": " + why));
    }
  };
  // i is the frame's position in the video. Callers pass consecutive values from 0, so each frame
  // follows the last without a gap.
  auto write = [&](const uint8_t* pixels, int32_t i) {
    const bool ok = avi ? aviFile.WritePixels(pixels, int32_t(frameBytes), i) == vfw::AVIERR_OK
                        : sink->WriteFrame(pixels, i);
    if (!ok) fail(avi ? "cannot write " + a.out : SinkFailure(sinkError(), a.out));
  };
  int32_t frames = 0;
  struct stat st;
  // Pipes take the other branch, and so does a regular file of size 0, which can't be mapped; an
  // empty one ends there with no frame read.
  if (fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // A file: its frames are encoded where they lie, mapped, without a copy.
    const size_t size = size_t(st.st_size);
    // The whole file must be made of full frames, even when --frames would stop earlier. At 8x8 a
    // frame has 256 bytes, so a file of 356 ends inside frame 1 with 100 of 256; frames count from
    // 0 in the message.
    if (size % frameBytes)
      throw std::runtime_error(a.in + " ends inside frame " + std::to_string(size / frameBytes) +
                               " (" + std::to_string(size % frameBytes) + " of " +
                               std::to_string(frameBytes) + " bytes)");
    if (int64_t(size / frameBytes) > kMaxFrames && !a.framesGiven)
      throw std::runtime_error(tooMany);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(in), 0);
    if (map == MAP_FAILED)
      throw std::runtime_error("cannot map " + a.in + ": " + std::strerror(errno));
    // Only a hint to read ahead, so its result doesn't matter.
    madvise(map, size, MADV_SEQUENTIAL);
    // Releases the mapping on every way out, including the exceptions thrown from open and write.
    std::unique_ptr<void, std::function<void(void*)>> unmap(map,
                                                            [size](void* p) { munmap(p, size); });
    const auto* px = static_cast<const uint8_t*>(map);
    open();
    // Stops at the end of the file or at the limit, whichever comes first, and leaves frames as
    // the number written.
    for (; size_t(frames) < size / frameBytes && frames < a.frames; ++frames)
      write(px + size_t(frames) * frameBytes, frames);
  } else {
    for (;; ++frames) {
      if (frames == a.frames) {
        // The rest of the stream is left unread, which is what --frames asks for.
        if (a.framesGiven) break;
        // One frame more than the limit: the input is longer, and nothing is kept.
        if (ReadFull(in, dib.data() + header, 1) == 1) fail(tooMany);
        break;
      }
      // Reads over the previous frame's pixels, behind the header, so memory use doesn't grow with
      // the length of the stream.
      size_t got = ReadFull(in, dib.data() + header, frameBytes);
      // The order matters: nothing read without an error is a proper end between two frames, an
      // error is reported as such, and only then does a short count mean a cut frame.
      if (got == 0 && !std::ferror(in)) break;
      if (std::ferror(in)) fail("cannot read " + a.in);
      if (got < frameBytes)
        fail(a.in + " ends inside frame " + std::to_string(frames) + " (" + std::to_string(got) +
             " of " + std::to_string(frameBytes) + " bytes)");
      // Opened only once a whole frame has arrived, so an empty stream never starts a video.
      if (frames == 0) open();
      write(dib.data() + header, frames);
    }
  }
  // Only the stream branch can get here with 0: a mapped file holds at least one whole frame and
  // the limit is at least 1.
  if (frames == 0) throw std::runtime_error(a.in + " holds no frame");
  if (avi) aviFile.Close();
  else if (!sink->Close()) fail(SinkFailure(sinkError(), a.out));
  // Comes after the close, because the index is written at the end and the file is complete only
  // then.
  tmp.Commit();
  PrintEncoded(a, frames);
  return 0;
}

}  // namespace app
