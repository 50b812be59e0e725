#include "platform/media/sink.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/vfw/avirecording.h"
#include "platform/vfw/vfw_testutil.h"
#include "tests/support/testsupport.h"

namespace {

// A bottom-up 32-bit frame of one colour (0x00RRGGBB).
std::vector<uint8_t> Solid(int w, int h, uint32_t rgb) {
  std::vector<uint8_t> dib = vfw::MakeDib(w, h, 32);
  uint32_t* px = reinterpret_cast<uint32_t*>(dib.data() + 40);
  for (int i = 0; i < w * h; ++i) px[i] = rgb;
  return dib;
}

TEST(MediaFormats, ExtensionsChooseTheContainer) {
  using media::Container;
  const std::pair<const char*, std::optional<Container>> cases[] = {
      {"a.avi", Container::Avi},  {"A.AVI", Container::Avi},      {"x/y.mp4", Container::Mp4},
      {"b.M4V", Container::Mp4},  {"c.mov", Container::Mp4},      {"d.webm", Container::WebM},
      {"e.mkv", Container::WebM}, {"f.gif", Container::Gif},      {"g.flv", std::nullopt},
      {"noext", std::nullopt},    {"dir.mp4/name", std::nullopt}, {".mp4", Container::Mp4},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(media::ContainerOf(name), want) << name;
  EXPECT_EQ(media::MuxerOf("c.MOV"), "mov");
  EXPECT_EQ(media::MuxerOf("e.mkv"), "matroska");
  EXPECT_EQ(media::MuxerOf("b.m4v"), "mp4");
  EXPECT_EQ(media::MuxerOf("g.flv"), "");
}

// Positions skipped between writes (and before the first) show the frame before them, so the
// stream keeps a constant rate: red at 2 and blue at 5 make five red frames, then blue.
TEST(MediaSink, SkippedPositionsRepeatTheFrameBefore) {
  for (media::Container c :
       {media::Container::Mp4, media::Container::WebM, media::Container::Gif}) {
    SCOPED_TRACE(media::ContainerName(c));
    testsupport::TempDir dir;
    media::SinkSettings s;
    s.container = c;
    s.fps = 10;
    const std::string out = dir.File(c == media::Container::Gif   ? "g.gif"
                                     : c == media::Container::Mp4 ? "m.mp4"
                                                                  : "w.webm");
    auto sink = media::MakeSink(s);
    const auto red = Solid(32, 16, 0xFF0000), blue = Solid(32, 16, 0x0000FF);
    ASSERT_TRUE(sink->Open(out, red.data())) << sink->Error();
    ASSERT_TRUE(sink->WriteFrame(media::DibPixels(red.data()), 2));
    ASSERT_TRUE(sink->WriteFrame(media::DibPixels(blue.data()), 5));
    EXPECT_FALSE(sink->WriteFrame(media::DibPixels(blue.data()), 5))
        << "a position not after the last";
    ASSERT_TRUE(sink->Close()) << sink->Error();
    const auto frames = vfwtest::FfmpegFrames(out, 32, 16, nullptr);
    ASSERT_EQ(frames.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      const uint8_t* px = &frames[i][(8 * 32 + 16) * 3];
      EXPECT_EQ(px[0] > 200, i < 5) << i;
      EXPECT_EQ(px[2] > 200, i == 5) << i;
    }
  }
}

TEST(MediaSink, RefusalsAreClear) {
  testsupport::TempDir dir;
  const auto frame = Solid(32, 16, 0);
  struct Case {
    media::Container c;
    std::string encoder;
    int channels;
    std::string error;
  };
  const Case cases[] = {
      {media::Container::Mp4, "no-such-encoder", 0,
       "the MP4 encoder no-such-encoder is not in this libavcodec"},
      {media::Container::Gif, "", 2, "a GIF file has no sound"},
  };
  for (const Case& k : cases) {
    media::SinkSettings s;
    s.container = k.c;
    s.encoder = k.encoder;
    s.audioChannels = k.channels;
    s.audioRate = 48000;
    auto sink = media::MakeSink(s);
    EXPECT_FALSE(sink->Open(dir.File("x"), frame.data()));
    EXPECT_NE(sink->Error().find(k.error), std::string::npos) << sink->Error();
    sink->Close();
  }
  // Frames of 16 bits are the AVI compressor's; the other formats take 24 and 32.
  media::SinkSettings s;
  s.container = media::Container::WebM;
  auto sink = media::MakeSink(s);
  const auto d16 = vfw::MakeDib(32, 16, 16);
  EXPECT_FALSE(sink->Open(dir.File("x.webm"), d16.data()));
  EXPECT_NE(sink->Error().find("16 bits"), std::string::npos) << sink->Error();
}

}  // namespace

// A full disk is told apart from other failures by its error number, in every format: the
// caller says "disk full" without reading the message.
TEST(MediaSink, AFullDiskGivesItsErrorNumber) {
  for (const char* name : {"f.avi", "f.mp4", "f.webm", "f.gif"}) {
    SCOPED_TRACE(name);
    media::SinkSettings s;
    s.container = *media::ContainerOf(name);
    auto sink = media::MakeSink(s);
    const auto frame = Solid(64, 32, 0x336699);
    // /dev/full takes the file's creation and refuses every write with ENOSPC.
    bool ok = sink->Open("/dev/full", frame.data());
    for (int i = 0; ok && i < 200; ++i) ok = sink->WriteFrame(media::DibPixels(frame.data()), i);
    ok = sink->Close() && ok;
    EXPECT_FALSE(ok);
    EXPECT_EQ(sink->ErrorNumber(), ENOSPC) << sink->Error();
  }
}
