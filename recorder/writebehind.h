// A sink that encodes and writes behind the recorder: frames and sound go to a queue of a
// few entries, and a thread of its own hands them to the real sink in the order they came.
// A failure of the real sink is reported by the next write (or Close), with its error.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/sink.h"
#include "recorder/frame.h"

namespace recorder {

class WriteBehindSink : public media::VideoSink {
 public:
  // audioChannels: of the samples WriteAudio takes. depth: frames that may wait in the
  // queue before a write waits for room.
  WriteBehindSink(std::unique_ptr<media::VideoSink> inner, int audioChannels, size_t depth = 3);
  ~WriteBehindSink() override;

  bool Open(const std::string& path, const uint8_t* sample) override;
  // Copies the frame (FrameBytes() bytes) into a buffer of the queue.
  bool WriteFrame(const void* pixels, int64_t position) override;
  // Takes the frame as it is (a packed bitmap of the sample's format): no copy.
  bool WriteFrame(PFrame frame, int64_t position);
  // The last frame written, again, at position: no pixels are copied.
  bool WriteRepeat(int64_t position);
  bool WriteAudio(const float* samples, int64_t count) override;
  bool Close() override;

  // A frame the writer has finished with, to fill anew (none if none is free).
  PFrame Spare();
  size_t FrameBytes() const { return frameBytes_; }

 private:
  struct Job {
    bool audio = false, repeat = false;
    PFrame frame;
    std::vector<uint8_t> pixels;  // a copied frame
    std::vector<float> samples;
    int64_t position = 0;  // of a frame; of sound, its samples per channel
  };
  bool Push(Job&& job);
  void Run();

  std::unique_ptr<media::VideoSink> inner_;
  int channels_;
  size_t depth_;
  size_t frameBytes_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  size_t frames_ = 0;  // frames in the queue
  std::vector<PFrame> spare_;
  // The writer's: the last frame written (a repeat writes it again).
  PFrame held_;
  std::vector<uint8_t> heldCopy_;
  bool failed_ = false, closing_ = false;
  std::thread thread_;
};

}  // namespace recorder
