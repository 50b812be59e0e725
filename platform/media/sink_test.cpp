#include "platform/media/sink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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
    const auto frames = testsupport::FfmpegFrames(out, 32, 16, nullptr);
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

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A frame of a moving gradient with a bar, bottom-up 32-bit: every frame differs.
std::vector<uint8_t> Moving(int w, int h, int t) {
  std::vector<uint8_t> dib = vfw::MakeDib(w, h, 32);
  uint32_t* px = reinterpret_cast<uint32_t*>(dib.data() + 40);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool bar = (x + 3 * t) % w < 8;
      px[y * w + x] = bar ? 0xFFFFFFu
                          : uint32_t(((x * 4 + t * 9) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 |
                                     ((x + y + t) & 0xFF));
    }
  return dib;
}

// A video coded in parts by encoders of the sink's settings, their packets written in order,
// is one stream: all frames, a key frame where each part opens, the sink's own stream
// header in every part, and (AVI, parts cut where a key frame is due) the very bytes of the
// file coded in one piece.
TEST(MediaSink, PartsCodedApartMakeOneStream) {
  for (media::Container c :
       {media::Container::Avi, media::Container::Mp4, media::Container::WebM}) {
    SCOPED_TRACE(media::ContainerName(c));
    testsupport::TempDir dir;
    media::SinkSettings s;
    s.container = c;
    s.fps = 10;
    constexpr int kW = 64, kH = 48, kFrames = 30;
    const std::vector<int64_t> cuts = {0, 10, 25, kFrames};  // multiples of the key frame interval
    std::vector<std::vector<uint8_t>> frames;
    for (int t = 0; t < kFrames; ++t) frames.push_back(Moving(kW, kH, t));
    const std::string ext = c == media::Container::Avi   ? ".avi"
                            : c == media::Container::Mp4 ? ".mp4"
                                                         : ".webm";
    const std::string whole = dir.File("whole" + ext), parts = dir.File("parts" + ext);
    {
      auto sink = media::MakeSink(s);
      ASSERT_TRUE(sink->Open(whole, frames[0].data())) << sink->Error();
      for (int t = 0; t < kFrames; ++t)
        ASSERT_TRUE(sink->WriteFrame(media::DibPixels(frames[size_t(t)].data()), t));
      ASSERT_TRUE(sink->Close()) << sink->Error();
    }
    auto sink = media::MakeSink(s);
    ASSERT_TRUE(sink->Open(parts, frames[0].data())) << sink->Error();
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      std::unique_ptr<media::VideoEncoder> e = sink->NewEncoder();
      ASSERT_TRUE(e);
      ASSERT_TRUE(e->Open(frames[0].data())) << e->Error();
      EXPECT_EQ(e->StreamHeader(), sink->StreamHeader());
      std::vector<media::Packet> packets;
      for (int64_t t = cuts[k]; t < cuts[k + 1]; ++t)
        ASSERT_TRUE(e->Encode(media::DibPixels(frames[size_t(t)].data()), t, packets))
            << e->Error();
      ASSERT_TRUE(e->Finish(packets)) << e->Error();
      ASSERT_FALSE(packets.empty());
      EXPECT_TRUE(packets.front().key);
      EXPECT_EQ(packets.front().pts, cuts[k]);
      for (const media::Packet& p : packets) ASSERT_TRUE(sink->WritePacket(p)) << sink->Error();
    }
    ASSERT_TRUE(sink->Close()) << sink->Error();
    if (c == media::Container::Avi) {
      EXPECT_EQ(ReadAll(parts), ReadAll(whole));
    }
    std::string warnings;
    const auto a = testsupport::FfmpegFrames(whole, kW, kH, nullptr);
    const auto b = testsupport::FfmpegFrames(parts, kW, kH, &warnings);
    EXPECT_EQ(warnings, "");
    ASSERT_EQ(b.size(), size_t(kFrames));
    ASSERT_EQ(a.size(), size_t(kFrames));
    for (int t = 0; t < kFrames; ++t)
      EXPECT_GT(vfwtest::Psnr(a[size_t(t)], kW, b[size_t(t)], kW, kW, kH), 30.0) << t;
    const std::string keys =
        testsupport::Probe(parts, "-select_streams v -show_entries packet=pts_time,flags");
    for (const char* cut : {"pts_time=1.000000\nflags=K", "pts_time=2.500000\nflags=K"})
      EXPECT_NE(keys.find(cut), std::string::npos) << cut << "\n" << keys;
  }
}

// The same frames give the same bytes, file after file in one process (whose memory holds
// what earlier files left): no encoder reads memory it never wrote.
TEST(MediaSink, TheSameFramesGiveTheSameBytes) {
  for (media::Container c : {media::Container::Mp4, media::Container::WebM}) {
    SCOPED_TRACE(media::ContainerName(c));
    std::vector<std::vector<uint8_t>> frames;
    for (int t = 0; t < 60; ++t) frames.push_back(Moving(320, 240, t));
    std::string first;
    for (int run = 0; run < 4; ++run) {
      testsupport::TempDir dir;
      media::SinkSettings s;
      s.container = c;
      s.fps = 30;
      const std::string out = dir.File(c == media::Container::Mp4 ? "a.mp4" : "a.webm");
      auto sink = media::MakeSink(s);
      ASSERT_TRUE(sink->Open(out, frames[0].data())) << sink->Error();
      for (int t = 0; t < 60; ++t)
        ASSERT_TRUE(sink->WriteFrame(media::DibPixels(frames[size_t(t)].data()), t));
      ASSERT_TRUE(sink->Close()) << sink->Error();
      const std::string bytes = ReadAll(out);
      if (run == 0) first = bytes;
      EXPECT_TRUE(bytes == first) << "run " << run;
    }
  }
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
