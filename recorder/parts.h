// A recording made in parts side by side: each part films its run of positions into an
// encoder of its own, and one writer puts the parts' packets into the file in order, with the
// music under them, as one stream.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/music.h"
#include "platform/media/sink.h"

namespace recorder {

// What one part hands to the writer: packets as they come, then its end.
class PartOutput {
 public:
  void Put(std::vector<media::Packet>&& packets);
  // The part has ended; ok false when it failed (why says so).
  void End(bool ok, const std::string& why = {});
  // The packets that have come since the last take; waits for some or for the end, at most
  // waitMs. False once the part has ended and everything was taken.
  bool Take(std::vector<media::Packet>& out, int waitMs = 1 << 30);
  bool Failed() const;
  std::string Why() const;

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<media::Packet> packets_;
  bool ended_ = false, failed_ = false;
  std::string why_;
};

// The sink a part's recorder writes to: frames coded by an encoder of the file's sink, its
// packets handed to the part's output. It writes no file and takes no sound. Its encoder's
// stream header must be header (the file's), or it fails to open.
class PartSink : public media::VideoSink {
 public:
  PartSink(std::unique_ptr<media::VideoEncoder> encoder, std::vector<uint8_t> header,
           PartOutput& out);
  bool Open(const std::string& path, const uint8_t* sample) override;
  bool WriteFrame(const void* pixels, int64_t position) override;
  bool WriteAudio(const float* samples, int64_t count) override;
  bool Close() override;

 private:
  std::unique_ptr<media::VideoEncoder> encoder_;
  std::vector<uint8_t> header_;
  PartOutput& out_;
  std::vector<media::Packet> packets_;
  bool open_ = false;
};

// Writes the parts' packets into sink (open), part after part, each as soon as it comes; the
// music (none: no sound), up to the end of each frame written, at rate fps. Returns false on
// the first failure, the sink's or a part's, with Error().
class PartWriter {
 public:
  PartWriter(media::VideoSink& sink, media::MusicTrack* music, int fps);
  // Writes part after part until parts have been written or one failed; next(i) gives part
  // i's output, waiting until it exists.
  // idle, when set, is called about every 50 ms while the writer waits (progress, cancel).
  bool Write(int parts, const std::function<PartOutput&(int)>& next,
             const std::function<void()>& idle = nullptr);
  // Frames (packets) written so far; safe from any thread.
  int64_t Written() const { return written_; }
  const std::string& Error() const { return error_; }

 private:
  bool MusicFailed();
  media::VideoSink& sink_;
  media::MusicTrack* music_;
  int fps_;
  std::atomic<int64_t> written_{0};
  std::string error_;
};

}  // namespace recorder
