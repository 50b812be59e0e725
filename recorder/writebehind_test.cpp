/*
 * Drives the queue from both ends: the tests push frames and sound in, and a slow logging sink
 * notes what comes out. The log belongs to the test, declared before the sink, because the inner
 * sink is handed over and can't be asked afterwards. It has no lock, so its entries are compared
 * only once Close has returned.
 */
#include "recorder/writebehind.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "recorder/screencam.h"

using namespace recorder;

namespace {

// A sink that logs what reaches it, slowly, and fails from a given write on.
struct LogSink : media::VideoSink {
  std::vector<std::string>* log;
  int failAt;
  LogSink(std::vector<std::string>* l, int f) : log(l), failAt(f) {}
  bool Open(const std::string&, const uint8_t*) override { return true; }
  bool WriteFrame(const void* pixels, int64_t position) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    uint32_t first;
    std::memcpy(&first, pixels, 4);
    log->push_back("frame " + std::to_string(position) + " " + std::to_string(first));
    return Step();
  }
  bool WriteAudio(const float* samples, int64_t count) override {
    // Sound is taken as interleaved stereo, so index 2 * count - 1 is the last sample: for count 3
    // that is sound[5], logged as 5.
    log->push_back("audio " + std::to_string(count) + " " +
                   std::to_string(int(samples[2 * count - 1])));
    return Step();
  }
  bool Close() override {
    log->push_back("close");
    return true;
  }
  bool Step() {
    // The entry is logged before this check, so the failing write is in the log too: with failAt 3
    // the third write fails.
    if (int(log->size()) < failAt) return true;
    error_ = "disk full";
    return false;
  }
};

PFrame Frame(uint32_t value) {
  gdi::Bitmap b(8, 4);
  b.Fill(value);
  return BitmapToDIB(b, 32);
}

TEST(WriteBehind, EverythingReachesTheSinkInOrderAndFramesAreReused) {
  std::vector<std::string> log;
  WriteBehindSink s(std::make_unique<LogSink>(&log, 1000), 2, 2);
  PFrame sample = Frame(0);
  ASSERT_TRUE(s.Open("x", sample->data.get()));
  EXPECT_EQ(s.FrameBytes(), 8u * 4u * 4u);
  const float sound[] = {0, 1, 2, 3, 4, 5};
  int reused = 0;
  for (int i = 0; i < 6; ++i) {
    PFrame spare = s.Spare();
    reused += spare != nullptr;
    // Even frames are copied out of a temporary that dies with the statement; odd ones hand the
    // frame itself over. Mixing them shows that both keep one order.
    ASSERT_TRUE(i % 2 ? s.WriteFrame(Frame(uint32_t(i)), i)
                      : s.WriteFrame(Frame(uint32_t(i))->Pixels(), i));
    ASSERT_TRUE(s.WriteAudio(sound, 3));
  }
  ASSERT_TRUE(s.WriteRepeat(7));  // the last frame again, without its pixels
  EXPECT_TRUE(s.Close());
  std::vector<std::string> want;
  for (int i = 0; i < 6; ++i) {
    want.push_back("frame " + std::to_string(i) + " " + std::to_string(i));
    want.push_back("audio 3 5");
  }
  want.push_back("frame 7 5");
  want.push_back("close");
  EXPECT_EQ(log, want);
  EXPECT_GT(reused, 0) << "frames the writer is done with come back";
}

TEST(WriteBehind, AFailureStopsLaterWritesAndReachesClose) {
  std::vector<std::string> log;
  WriteBehindSink s(std::make_unique<LogSink>(&log, 3), 0, 2);
  PFrame sample = Frame(0);
  ASSERT_TRUE(s.Open("x", sample->data.get()));
  bool refused = false;
  // The failure happens behind the caller, so the refusal may come some writes after the third
  // frame; 50 tries bound the loop.
  for (int i = 0; i < 50 && !refused; ++i) refused = !s.WriteFrame(Frame(uint32_t(i)), i);
  EXPECT_TRUE(refused) << "a write after the failure is refused";
  EXPECT_EQ(s.Error(), "disk full");
  EXPECT_FALSE(s.Close());
  EXPECT_EQ(s.Error(), "disk full");
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log.size(), 4u) << "nothing is written after the failing frame but the close";
  EXPECT_EQ(log.back(), "close");
}

}  // namespace
