/*
 * Tests recording to AVI, many of them by writing a small file and letting ffprobe and ffmpeg read
 * it back, as judges independent of the encoder. Pictures and At turn generated images into timed
 * frames, RecordFrames writes them, and Probe, Values and FfmpegFrames tell what the file holds,
 * while Shown gathers the messages a user would see. Other tests check the records handed to the
 * library, the bitmap layout, the failure paths, and the AVIFile calls made one by one in the
 * order they demand: initialise, open, create the stream, compress, set the format, write,
 * release.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/vfw/avirecording.h"
#include "platform/vfw/vfw.h"
#include "platform/vfw/vfw_testutil.h"
#include "samples/picturegen.h"

namespace {

using namespace vfw;
using testsupport::Probe;

// Pairs each position with a bitmap, going round the list when positions outnumber bitmaps: two
// bitmaps at {0, 1, 2} give the first, the second and the first again. The frames point into dibs,
// which must outlive them and must not be empty when there are positions.
std::vector<TimedFrame> At(const std::vector<std::vector<uint8_t>>& dibs,
                           const std::vector<int32_t>& positions) {
  std::vector<TimedFrame> f;
  for (size_t i = 0; i < positions.size(); ++i)
    f.push_back({dibs[i % dibs.size()].data(), positions[i]});
  return f;
}

// The generator gets 1 to n as its last argument, so that successive frames differ and give the
// encoder changes to code.
std::vector<std::vector<uint8_t>> Pictures(int w, int h, int n, int bits = 32) {
  std::vector<std::vector<uint8_t>> out;
  for (int i = 0; i < n; ++i) out.push_back(vfwtest::DibOf(picturegen::Make(w, h, i + 1), bits));
  return out;
}

// Lines "key=value" of ffprobe's output, the values of one key in order.
std::vector<std::string> Values(const std::string& out, const std::string& key) {
  std::vector<std::string> v;
  std::istringstream in(out);
  // The '=' is part of the prefix compared, so asking for pts does not pick up a line starting
  // with pts_time=.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) v.push_back(line.substr(key.size() + 1));
  return v;
}

// Keeps the addresses of the messages shown, not copies. That holds for RecordFrames because it
// passes constants of static lifetime; a message built on the stack would dangle. Fn captures
// this, so the object must stay in place while the function is in use.
struct Shown {
  std::vector<const Message*> messages;
  std::function<void(const Message&)> Fn() {
    return [this](const Message& m) { messages.push_back(&m); };
  }
};

TEST(AviFile, StreamIsOneMsvcVideoAtTenFramesASecond) {
  testsupport::TempDir tmp;
  struct Case {
    int w, h, bits, codedW, codedH, codedBits;
  };
  // The coded size is the input size rounded up to whole 4 x 4 blocks: 801 x 601 becomes 804 x
  // 604, and 40 x 22 becomes 40 x 24.
  for (Case c : {Case{64, 48, 32, 64, 48, 16}, Case{801, 601, 24, 804, 604, 16},
                 Case{30, 20, 16, 32, 20, 16}, Case{40, 22, 8, 40, 24, 8}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bits);
    auto dibs = Pictures(c.w, c.h, 2, c.bits);
    std::string file = tmp.File("s.avi");
    Shown shown;
    ASSERT_EQ(RecordFrames(file, At(dibs, {0, 1, 2}), shown.Fn()), 1);
    EXPECT_TRUE(shown.messages.empty());
    std::string s = Probe(file,
                          "-show_entries stream=codec_type,codec_name,codec_tag_string,"
                          "width,height,r_frame_rate,avg_frame_rate,nb_frames");
    // The whole text is compared, so the fields stand in the order ffprobe prints them, not the
    // order requested above.
    EXPECT_EQ(s, "codec_name=msvideo1\ncodec_type=video\ncodec_tag_string=MSVC\nwidth=" +
                     std::to_string(c.codedW) + "\nheight=" + std::to_string(c.codedH) +
                     "\nr_frame_rate=10/1\navg_frame_rate=10/1\nnb_frames=3\n");
    std::string warnings;
    auto frames = testsupport::FfmpegFrames(file, c.codedW, c.codedH, &warnings);
    EXPECT_EQ(warnings, "");
    ASSERT_EQ(frames.size(), 3u);
    // The picture stands at the top left; the padding repeats its last column and row.
    auto rgb = vfwtest::RgbOf(dibs[0]);
    EXPECT_GT(vfwtest::Psnr(rgb, c.w, frames[0], c.codedW, c.w, c.h), 22);
    // Compares the columns right of the picture with its last column. At width 30, columns 30 and
    // 31 are held against column 29, which lies in the left half of the same block. The halves may
    // be coded with colours of their own, hence a tolerance instead of equality.
    for (int y = 0; y < c.codedH; ++y)
      for (int x = c.w; x < c.codedW; ++x)
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(frames[0][(size_t(y) * c.codedW + x) * 3 + k],
                      frames[0][(size_t(std::min(y, c.h - 1)) * c.codedW + c.w - 1) * 3 + k], 40);
  }
}

TEST(AviFile, SkippedPositionsKeepRealTime) {
  testsupport::TempDir tmp;
  auto dibs = Pictures(32, 32, 5);
  std::string file = tmp.File("gap.avi");
  // Positions 3 and 5 to 8 get no write. At ten positions a second, position 4 must still appear
  // at 0.4 s and position 9 at 0.9 s, so a slow recorder that drops frames does not make the
  // playback run fast.
  ASSERT_EQ(RecordFrames(file, At(dibs, {0, 1, 2, 4, 9}), nullptr), 1);
  std::string f = Probe(file, "-select_streams v -show_entries frame=best_effort_timestamp_time");
  EXPECT_EQ(Values(f, "best_effort_timestamp_time"),
            (std::vector<std::string>{"0.000000", "0.100000", "0.200000", "0.400000", "0.900000"}));
  EXPECT_EQ(Values(Probe(file, "-show_entries packet=pts"), "pts"),
            (std::vector<std::string>{"0", "1", "2", "4", "9"}));
  // The skipped positions count in the stream's length: ten frames, one second.
  EXPECT_EQ(Probe(file, "-show_entries stream=nb_frames,duration"),
            "duration=1.000000\nnb_frames=10\n");
  std::string warnings;
  // Just the five written pictures are decoded, although the stream counts ten frames: a gap adds
  // to the length without adding a picture.
  EXPECT_EQ(testsupport::FfmpegFrames(file, 32, 32, &warnings).size(), 5u);
  EXPECT_EQ(warnings, "");
}

TEST(AviFile, KeyFramesAreEveryFifthCodedFrame) {
  testsupport::TempDir tmp;
  auto dibs = Pictures(24, 16, 3);
  std::string file = tmp.File("k.avi");
  // The gaps at 4 and 10 show that the interval counts coded frames, not positions. Packets 0, 5
  // and 10 are the key frames, and they stand at positions 0, 6 and 12.
  ASSERT_EQ(RecordFrames(file, At(dibs, {0, 1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13}), nullptr), 1);
  auto flags = Values(Probe(file, "-show_entries packet=flags"), "flags");
  ASSERT_EQ(flags.size(), 12u);
  for (size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(flags[i][0] == 'K', i % 5 == 0) << i;
}

// The records handed to the library for a window of 800 x 600 on a 32-bit display.
TEST(AviFile, RecordingHandsTheLibraryTheTableValues) {
  testsupport::TempDir tmp;
  auto dib = MakeDib(800, 600, 32);
  AviRecording avi;
  ASSERT_EQ(avi.Open(tmp.File("r.avi"), dib.data()), AVIERR_OK);
  const AVISTREAMINFO& i = avi.StreamInfo();
  EXPECT_EQ(i.StreamType, MakeFourCC('v', 'i', 'd', 's'));
  EXPECT_EQ(i.Scale, 1u);
  EXPECT_EQ(i.Rate, 10u);
  // One uncompressed frame: 800 pixels of 4 bytes in 600 rows make 1,920,000 bytes.
  EXPECT_EQ(i.SuggestedBufferSize, 1920000u);
  EXPECT_EQ(i.Frame.left, 0);
  EXPECT_EQ(i.Frame.top, 0);
  EXPECT_EQ(i.Frame.right, 800);
  EXPECT_EQ(i.Frame.bottom, 600);
  // The fields are joined by OR, so the result is zero exactly when each of them is zero.
  EXPECT_EQ(i.Handler | i.Flags | i.Caps | i.Priority | i.Language | i.Start | i.Length |
                i.InitialFrames | i.Quality | i.SampleSize | i.EditCount | i.FormatChangeCount,
            0u);
  const AVICOMPRESSOPTIONS& o = avi.Options();
  EXPECT_EQ(o.StreamType, streamtypeVIDEO);
  EXPECT_EQ(o.Handler, 0x4356534Du);  // "MSVC"
  EXPECT_EQ(o.KeyFrameEvery, 5u);
  EXPECT_EQ(o.Quality, 6550u);
  // AVICOMPRESSF_KEYFRAMES and AVICOMPRESSF_VALID together.
  EXPECT_EQ(o.Flags, 12u);
  EXPECT_EQ(o.BytesPerSecond | o.FormatRef | o.FormatSize | o.ParamsRef | o.ParamsSize |
                o.InterleaveEvery,
            0u);
}

TEST(AviFile, FrameLayout) {
  BITMAPINFOHEADER h{};
  h.Size = 40;
  struct Case {
    int32_t w;
    int bits;
    int64_t stride;
    size_t pixelOffset;
  };
  // Rows are padded to a multiple of 4 bytes: 801 pixels at 24 bits take 2403 bytes, stored as
  // 2404. The pixels follow the 40-byte header and a colour table of 4-byte entries: 40 + 256 * 4
  // = 1064 at 8 bits, 40 + 16 * 4 = 104 at 4 bits. ClrUsed stays zero here, which stands for the
  // full table.
  for (Case c : {Case{800, 32, 3200, 40}, Case{801, 24, 2404, 40}, Case{801, 16, 1604, 40},
                 Case{801, 8, 804, 1064}, Case{3, 4, 4, 104}}) {
    h.Width = c.w;
    h.BitCount = uint16_t(c.bits);
    EXPECT_EQ(DibStride(c.w, c.bits), c.stride) << c.w << " " << c.bits;
    EXPECT_EQ(DibPixelOffset(h), c.pixelOffset) << c.w << " " << c.bits;
  }
  auto dib = MakeDib(801, 3, 8);
  EXPECT_EQ(dib.size(), 1064u + 804 * 3);
}

// What the user sees, and what is left on disk, when a recording cannot be made.
TEST(AviFile, FailureTable) {
  testsupport::TempDir tmp;
  auto dibs = Pictures(16, 16, 2);
  namespace fs = std::filesystem;
  {
    SCOPED_TRACE("version too old: the file is not touched");
    std::string file = tmp.File("old.avi");
    std::ofstream(file) << "keep";
    Shown shown;
    // The high word 0x0109 is below the 0x010A required, and RecordFrames returns before opening
    // anything, so the four bytes of the old file survive.
    EXPECT_EQ(RecordFrames(file, At(dibs, {0}), shown.Fn(), {}, 0x01090000), 0);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_STREQ(shown.messages[0]->text, "Failure: Video for Windows version too old!");
    EXPECT_STREQ(shown.messages[0]->caption, "Error");
    EXPECT_EQ(shown.messages[0]->icon, MessageIcon::Error);
    EXPECT_EQ(fs::file_size(file), 4u);
    // The lowest version accepted.
    EXPECT_TRUE(AviRecording::VersionCheck(0x010A0000));
    EXPECT_TRUE(AviRecording::VersionCheck(VideoForWindowsVersion()));
  }
  {
    SCOPED_TRACE("a folder that does not exist: nothing on disk");
    Shown shown;
    EXPECT_EQ(RecordFrames(tmp.File("none/x.avi"), At(dibs, {0, 1}), shown.Fn()), 0);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_STREQ(shown.messages[0]->text, "Error Creating AVI file");
    EXPECT_STREQ(shown.messages[0]->caption, "Error");
    EXPECT_EQ(shown.messages[0]->icon, MessageIcon::Warning);
    EXPECT_FALSE(fs::exists(tmp.File("none")));
  }
  {
    SCOPED_TRACE("a depth the compressor does not take: created, with no frames");
    auto four = MakeDib(16, 16, 4);
    std::string file = tmp.File("four.avi");
    Shown shown;
    EXPECT_EQ(RecordFrames(file, {{four.data(), 0}}, shown.Fn()), 0);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_STREQ(shown.messages[0]->text, "Error Creating AVI file");
    // The file is created before the compressor sees the format, so a refused format leaves an
    // empty file behind.
    EXPECT_EQ(fs::file_size(file), 0u);
    // The compressor's reason reaches the recording; a later good format clears it.
    AviRecording avi;
    EXPECT_EQ(avi.Open(file, four.data()), AVIERR_BADFORMAT);
    EXPECT_EQ(avi.FormatError(), "frames of 4 bits per pixel are not taken");
    // Opens again without a Close between: Open closes the failed attempt itself and clears its
    // reason.
    EXPECT_EQ(avi.Open(file, dibs[0].data()), AVIERR_OK);
    EXPECT_EQ(avi.FormatError(), "");
  }
  {
    SCOPED_TRACE("a device that is full");
    Shown shown;
    // The device can be opened, but writing to it fails for lack of space, so this reaches an
    // error that a bad path cannot.
    EXPECT_EQ(RecordFrames("/dev/full", At(dibs, {0, 1}), shown.Fn()), 0);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_STREQ(shown.messages[0]->text, "Error Creating AVI file");
  }
  {
    SCOPED_TRACE("an existing file is replaced");
    std::string file = tmp.File("old2.avi");
    std::ofstream(file) << std::string(100000, 'x');
    EXPECT_EQ(RecordFrames(file, At(dibs, {0, 1}), nullptr), 1);
    EXPECT_EQ(Probe(file, "-show_entries stream=nb_frames"), "nb_frames=2\n");
  }
}

// A disk that fills up during the recording: the write fails, and the file keeps the frames
// written before, complete with its index.
TEST(AviFile, FullDiskKeepsTheFramesBefore) {
  testsupport::TempDir tmp;
  std::string file = tmp.File("full.avi");
  // Grain everywhere: every block needs its eight colours, about 4.6 KB a frame.
  QImage img(64, 64, QImage::Format_RGB32);
  std::vector<std::vector<uint8_t>> dibs;
  // The seed runs on from the first picture into the second, so the two differ and alternating
  // them forces new code for each frame. A fixed start gives the same grain on each run, and the
  // shift drops the generator's low bits, which repeat quickly.
  uint32_t seed = 1;
  for (int f = 0; f < 2; ++f) {
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) img.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    dibs.push_back(vfwtest::DibOf(img, 32));
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The file size limit applies to a whole process, and a lowered hard limit cannot normally be
  // raised again. A child takes the limit and sends its count back through the pipe.
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error, as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    // 300 KB holds at most 66 frames of 4608 bytes (256 blocks of 18), so the loop of 1000 is sure
    // to hit the limit.
    rlimit limit{300 << 10, 300 << 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    AviRecording avi;
    // Stays -1 if Open fails. Otherwise the loop leaves it at the index of the refused frame,
    // which equals the number of frames written before it.
    int written = -1;
    if (avi.Open(file, dibs[0].data()) == AVIERR_OK)
      for (written = 0; written < 1000; ++written)
        if (avi.Write(dibs[written % 2].data(), written) != AVIERR_OK) break;
    // Closing comes before the report, so the file is finished by the time the parent reads the
    // count.
    avi.Close();
    (void)!write(fds[1], &written, sizeof written);
    // Leaves without returning into the test framework and without flushing output buffers copied
    // from the parent.
    _exit(0);
  }
  // With the parent's own write end closed, a child that dies early makes the read below return
  // zero bytes instead of waiting for ever.
  close(fds[1]);
  int written = -2;
  ASSERT_EQ(read(fds[0], &written, sizeof written), ssize_t(sizeof written));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  ASSERT_GT(written, 10);
  ASSERT_LT(written, 1000);
  EXPECT_LE(std::filesystem::file_size(file), 300u << 10);
  // The refused frame must not be counted, and the index must have fitted under the limit too.
  EXPECT_EQ(Probe(file, "-show_entries stream=nb_frames"),
            "nb_frames=" + std::to_string(written) + "\n");
  std::string warnings;
  EXPECT_EQ(testsupport::FfmpegFrames(file, 64, 64, &warnings).size(), size_t(written));
  EXPECT_EQ(warnings, "");
}

// The calls refuse what they cannot do, with their own results.
TEST(AviFile, CallsRefuseBadUse) {
  testsupport::TempDir tmp;
  std::string path = tmp.File("c.avi");
  PAVIFILE file = nullptr;
  // The library must be initialised first; a refused open leaves the handle null.
  EXPECT_EQ(AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_NOTINIT);
  EXPECT_EQ(file, nullptr);
  AVIFileInit();
  EXPECT_EQ(AVIFileOpen(&file, path.c_str(), OF_WRITE, nullptr), AVIERR_UNSUPPORTED);
  ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);

  AVISTREAMINFO info{};
  info.StreamType = MakeFourCC('t', 'x', 't', 's');
  info.Scale = 1, info.Rate = 10;
  PAVISTREAM raw = nullptr, comp = nullptr;
  EXPECT_EQ(AVIFileCreateStream(file, &raw, &info), AVIERR_UNSUPPORTED);
  info.StreamType = streamtypeVIDEO;
  info.Rate = 0;
  EXPECT_EQ(AVIFileCreateStream(file, &raw, &info), AVIERR_BADPARAM);
  info.Rate = 10;
  ASSERT_EQ(AVIFileCreateStream(file, &raw, &info), AVIERR_OK);
  PAVISTREAM second = nullptr;
  // A file takes one video stream.
  EXPECT_EQ(AVIFileCreateStream(file, &second, &info), AVIERR_UNSUPPORTED);

  AVICOMPRESSOPTIONS o{};
  o.StreamType = streamtypeVIDEO;
  o.Handler = MakeFourCC('X', 'V', 'I', 'D');
  o.Quality = 6550;
  EXPECT_EQ(AVIMakeCompressedStream(&comp, raw, &o, nullptr), AVIERR_NOCOMPRESSOR);
  o.Handler = kMsvcFourCC;
  o.Quality = 10001;
  EXPECT_EQ(AVIMakeCompressedStream(&comp, raw, &o, nullptr), AVIERR_BADPARAM);
  o.Quality = 6550;
  ASSERT_EQ(AVIMakeCompressedStream(&comp, raw, &o, nullptr), AVIERR_OK);

  auto dib = vfwtest::DibOf(picturegen::Make(20, 12, 1), 24);
  // At 24 bits there is no colour table, so the pixels start right after the header.
  const uint8_t* px = dib.data() + 40;
  int32_t size = int32_t(dib.size() - 40);
  EXPECT_EQ(AVIStreamWrite(comp, 0, 1, px, size, 0, nullptr, nullptr), AVIERR_NOFORMAT);
  ASSERT_EQ(AVIStreamSetFormat(comp, 0, dib.data(), 40), AVIERR_OK);
  EXPECT_EQ(AVIStreamSetFormat(comp, 0, dib.data(), 40), AVIERR_UNSUPPORTED);
  // The size must match the format exactly: rows of 60 bytes times 12 make 720, and one byte less
  // is refused.
  EXPECT_EQ(AVIStreamWrite(comp, 0, 1, px, size - 1, 0, nullptr, nullptr), AVIERR_BADSIZE);
  int32_t samples = -1, bytes = -1;
  // The first write need not be at position 0, but later ones must move forward: 3 again and 2 are
  // refused below, and 4 is still taken after those refusals.
  EXPECT_EQ(AVIStreamWrite(comp, 3, 1, px, size, 0, &samples, &bytes), AVIERR_OK);
  EXPECT_EQ(samples, 1);
  EXPECT_GT(bytes, 0);
  EXPECT_EQ(AVIStreamWrite(comp, 3, 1, px, size, 0, nullptr, nullptr), AVIERR_BADPARAM);
  EXPECT_EQ(AVIStreamWrite(comp, 2, 1, px, size, 0, nullptr, nullptr), AVIERR_BADPARAM);
  EXPECT_EQ(AVIStreamWrite(comp, 4, 1, px, size, 0, nullptr, nullptr), AVIERR_OK);

  // Released in another order than the recorder's: the file is complete after the last.
  EXPECT_EQ(AVIStreamRelease(comp), 0u);
  // One reference is left because the raw stream still holds the file; releasing that stream is
  // what completes it.
  EXPECT_EQ(AVIFileRelease(file), 1u);
  EXPECT_EQ(AVIStreamRelease(raw), 0u);
  AVIFileExit();
  EXPECT_EQ(Values(Probe(path, "-show_entries packet=pts"), "pts"),
            (std::vector<std::string>{"3", "4"}));
}

// Natural pictures at the default quality, as ffmpeg decodes them: a picture held, then a
// wipe to the next one.
TEST(AviFile, NaturalPicturesKeep32dB) {
  testsupport::TempDir tmp;
  const int w = 640, h = 480;
  QImage a = picturegen::Make(w, h, 4), b = picturegen::Make(w, h, 9);
  std::vector<std::vector<uint8_t>> dibs;
  for (int f = 0; f < 8; ++f) {
    QImage img = a.copy();
    // Frame f shows the first 640 * f / 7 columns of the second picture: none at 0, 91 at 1, the
    // full width at 7. Blocks behind the edge stop changing, so errors left in them by skipping
    // would show in the later frames.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * f / 7; ++x) img.setPixel(x, y, b.pixel(x, y));
    dibs.push_back(vfwtest::DibOf(img, 32));
  }
  std::string file = tmp.File("n.avi");
  ASSERT_EQ(RecordFrames(file, At(dibs, {0, 1, 2, 3, 4, 5, 6, 7}), nullptr), 1);
  std::string warnings;
  auto frames = testsupport::FfmpegFrames(file, w, h, &warnings);
  EXPECT_EQ(warnings, "");
  ASSERT_EQ(frames.size(), dibs.size());
  // The limit is checked frame by frame, so one poor frame cannot hide in an average.
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_GE(vfwtest::Psnr(vfwtest::RgbOf(dibs[i]), w, frames[i], w, w, h), 32) << i;
}

}  // namespace
