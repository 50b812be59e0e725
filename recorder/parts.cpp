/*
 * Carries coded packets from several producers to one sink. A PartSink encodes its part's frames
 * and puts the packets into a PartOutput, a locked queue; PartWriter drains the outputs in part
 * order, writing the music due after each packet. Every output needs its End call, because the
 * writer moves on only when an output has ended and is empty.
 */
#include "recorder/parts.h"

#include <algorithm>
#include <chrono>

namespace recorder {

void PartOutput::Put(std::vector<media::Packet>&& packets) {
  if (packets.empty()) return;
  std::lock_guard lk(m_);
  for (media::Packet& p : packets) packets_.push_back(std::move(p));
  // The packets were moved out one by one, so the caller's vector is emptied here and can be
  // filled again.
  packets.clear();
  cv_.notify_all();
}

void PartOutput::End(bool ok, const std::string& why) {
  std::lock_guard lk(m_);
  ended_ = true;
  failed_ = !ok;
  why_ = why;
  cv_.notify_all();
}

bool PartOutput::Take(std::vector<media::Packet>& out, int waitMs) {
  std::unique_lock lk(m_);
  cv_.wait_for(lk, std::chrono::milliseconds(waitMs), [&] { return ended_ || !packets_.empty(); });
  out.clear();
  out.swap(packets_);
  // A timeout gives true with out empty, so callers simply loop. If a part ends with packets
  // queued, this call gives true and the next one false.
  return !out.empty() || !ended_;
}

bool PartOutput::Failed() const {
  std::lock_guard lk(m_);
  return failed_;
}

std::string PartOutput::Why() const {
  std::lock_guard lk(m_);
  return why_;
}

PartSink::PartSink(std::unique_ptr<media::VideoEncoder> encoder, std::vector<uint8_t> header,
                   PartOutput& out)
    : encoder_(std::move(encoder)), header_(std::move(header)), out_(out) {}

bool PartSink::Open(const std::string&, const uint8_t* sample) {
  if (!encoder_ || !encoder_->Open(sample)) {
    error_ = encoder_ ? encoder_->Error() : "this format cannot be written in parts";
    return false;
  }
  // The file has one stream header for all its packets, so a part coded under a different one
  // could not be decoded from it.
  if (encoder_->StreamHeader() != header_) {
    error_ = "the parts' encoders code unlike the file's";
    return false;
  }
  open_ = true;
  return true;
}

bool PartSink::WriteFrame(const void* pixels, int64_t position) {
  if (!open_) {
    error_ = "the file is not open";
    return false;
  }
  if (!encoder_->Encode(pixels, position, packets_)) {
    error_ = encoder_->Error();
    return false;
  }
  out_.Put(std::move(packets_));
  return true;
}

bool PartSink::WriteAudio(const float*, int64_t) {
  error_ = "a part takes no sound";
  return false;
}

bool PartSink::Close() {
  // Also covers a failed Open and a second Close, so callers may close whatever happened before.
  if (!open_) return true;
  open_ = false;
  if (!encoder_->Finish(packets_)) {
    error_ = encoder_->Error();
    return false;
  }
  out_.Put(std::move(packets_));
  return true;
}

PartWriter::PartWriter(media::VideoSink& sink, media::MusicTrack* music, int fps)
    : sink_(sink), music_(music), fps_(std::max(fps, 1)) {}

bool PartWriter::MusicFailed() {
  error_ = !music_->Error().empty() ? music_->Error() : sink_.Error();
  return false;
}

bool PartWriter::Write(int parts, const std::function<PartOutput&(int)>& next,
                       const std::function<void()>& idle) {
  // Multiplying before dividing keeps rounding from adding up: at 44100 samples and 10 frames a
  // second, position 0 ends at 4410 and position 29 at 132300.
  const int rate = music_ ? music_->Layout().rate : 0;
  // Where frame position p ends in the sound's samples.
  auto soundEnd = [&](int64_t p) { return (p + 1) * int64_t(rate) / fps_; };
  int64_t last = -1;  // the latest position written
  std::vector<media::Packet> packets;
  for (int i = 0; i < parts; ++i) {
    PartOutput& out = next(i);
    while (out.Take(packets, idle ? 50 : 1 << 30)) {
      if (idle) idle();
      for (const media::Packet& p : packets) {
        if (!sink_.WritePacket(p)) {
          error_ = sink_.Error();
          return false;
        }
        ++written_;
        // Packets may come out of display order: after pts 0, 3, 1 this stays 3, so the sound is
        // never asked to go back.
        last = std::max(last, p.pts);
        if (music_ && !music_->WriteUpTo(sink_, soundEnd(last), false)) return MusicFailed();
      }
    }
    // Asked only after Take has returned false, so packets a failing part had already handed over
    // are in the file.
    if (out.Failed()) {
      error_ = out.Why();
      return false;
    }
  }
  // The sound ends with the last frame.
  if (music_ && last >= 0 && !music_->WriteUpTo(sink_, soundEnd(last), true)) return MusicFailed();
  return true;
}

}  // namespace recorder
