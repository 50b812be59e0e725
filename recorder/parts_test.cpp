/*
 * Checks that a recording made in parts equals the one made whole, and that failed or mismatched
 * parts are refused. The first test runs three PartSinks on threads against one PartWriter and
 * compares the files byte for byte. The second fills the outputs on a single thread before Write
 * runs, which works because an output queues its packets until they are taken.
 */
#include "recorder/parts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/vfw/avirecording.h"
#include "tests/support/testsupport.h"

using namespace recorder;

namespace {

// Gives each t a different picture: a white stripe 6 columns wide moves 3 columns left a frame,
// wrapping round. At width 48 it covers columns 0 to 5 for t = 0, and 45 to 47 with 0 to 2 for t =
// 1.
std::vector<uint8_t> Frame(int w, int h, int t) {
  std::vector<uint8_t> dib = vfw::MakeDib(w, h, 32);
  uint32_t* px = reinterpret_cast<uint32_t*>(dib.data() + 40);
  for (int i = 0; i < w * h; ++i) px[i] = uint32_t((i % w + 3 * t) % w < 6 ? 0xFFFFFF : i * 7 + t);
  return dib;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

// Parts filmed on threads of their own, finishing in any order, are written in order: the
// AVI file, cut where key frames are due, is the one written in one piece.
TEST(Parts, WrittenInOrderWhateverOrderTheyFinish) {
  testsupport::TempDir dir;
  media::SinkSettings s;
  constexpr int kW = 48, kH = 32, kFrames = 30;
  std::vector<std::vector<uint8_t>> frames;
  for (int t = 0; t < kFrames; ++t) frames.push_back(Frame(kW, kH, t));
  {
    auto sink = media::MakeSink(s);
    ASSERT_TRUE(sink->Open(dir.File("whole.avi"), frames[0].data()));
    for (int t = 0; t < kFrames; ++t)
      ASSERT_TRUE(sink->WriteFrame(media::DibPixels(frames[size_t(t)].data()), t));
    ASSERT_TRUE(sink->Close());
  }
  auto sink = media::MakeSink(s);
  ASSERT_TRUE(sink->Open(dir.File("parts.avi"), frames[0].data()));
  const int cuts[] = {0, 10, 25, kFrames};
  // Sized once, before the threads start, because they keep references to the elements.
  std::vector<PartOutput> outs(3);
  std::vector<std::thread> threads;
  for (int k = 2; k >= 0; --k)  // the last part first
    threads.emplace_back([&, k] {
      PartSink part(sink->NewEncoder(), sink->StreamHeader(), outs[size_t(k)]);
      bool ok = part.Open("", frames[0].data());
      for (int t = cuts[k]; ok && t < cuts[k + 1]; ++t)
        ok = part.WriteFrame(media::DibPixels(frames[size_t(t)].data()), t);
      // Close stands first so that it runs even when ok is already false.
      ok = part.Close() && ok;
      // Reached on failure too; without it the writer would go on waiting for this part.
      outs[size_t(k)].End(ok, part.Error());
    });
  PartWriter writer(*sink, nullptr, 10);
  // An ASSERT here could return before the joins, and destroying a joinable std::thread ends the
  // process.
  EXPECT_TRUE(writer.Write(3, [&](int i) -> PartOutput& { return outs[size_t(i)]; }))
      << writer.Error();
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(writer.Written(), kFrames);
  ASSERT_TRUE(sink->Close());
  EXPECT_EQ(ReadAll(dir.File("parts.avi")), ReadAll(dir.File("whole.avi")));
}

// A part that fails stops the writing with its reason; an encoder that codes unlike the
// file's is refused.
TEST(Parts, AFailedPartStopsTheWriter) {
  testsupport::TempDir dir;
  media::SinkSettings s;
  const auto f = Frame(48, 32, 0);
  auto sink = media::MakeSink(s);
  ASSERT_TRUE(sink->Open(dir.File("x.avi"), f.data()));
  std::vector<PartOutput> outs(2);
  {
    PartSink part(sink->NewEncoder(), sink->StreamHeader(), outs[0]);
    ASSERT_TRUE(part.Open("", f.data()));
    ASSERT_TRUE(part.WriteFrame(media::DibPixels(f.data()), 0));
    ASSERT_TRUE(part.Close());
    // Must come before Write: on this single thread nobody could end the part later.
    outs[0].End(true);
  }
  outs[1].End(false, "pictures/b.jpg: not a picture we can read");
  PartWriter writer(*sink, nullptr, 10);
  EXPECT_FALSE(writer.Write(2, [&](int i) -> PartOutput& { return outs[size_t(i)]; }));
  EXPECT_EQ(writer.Error(), "pictures/b.jpg: not a picture we can read");
  // The frame of part 0 was written before the failure of part 1 was met.
  EXPECT_EQ(writer.Written(), 1);
  sink->Close();

  PartOutput other;
  const auto small = Frame(16, 16, 0);  // frames of another size: another header
  PartSink unlike(sink->NewEncoder(), sink->StreamHeader(), other);
  // The message checked next shows that the header comparison refused it, not the encoder's own
  // Open.
  EXPECT_FALSE(unlike.Open("", small.data()));
  EXPECT_EQ(unlike.Error(), "the parts' encoders code unlike the file's");
}
