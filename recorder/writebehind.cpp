/*
 * Passes frames, repeats and audio to an inner sink on a thread of its own, in the order they were
 * handed over. Open opens the inner sink on the caller's thread and then starts the worker; the
 * write methods queue jobs through Push, and Run carries them out. One mutex and condition
 * variable guard the queue and its counters. A failed write shows up at a later Push or at Close,
 * which drains the queue before closing the inner sink.
 */
#include "recorder/writebehind.h"

#include <algorithm>
#include <cstring>

namespace recorder {

WriteBehindSink::WriteBehindSink(std::unique_ptr<media::VideoSink> inner, int audioChannels,
                                 size_t depth)
    : inner_(std::move(inner)),
      channels_(std::max(audioChannels, 0)),
      depth_(depth < 1 ? 1 : depth) {}

WriteBehindSink::~WriteBehindSink() { Close(); }

bool WriteBehindSink::Open(const std::string& path, const uint8_t* sample) {
  const bool ok = inner_->Open(path, sample);
  width_ = inner_->Width();
  height_ = inner_->Height();
  if (!ok) {
    error_ = inner_->Error();
    errno_ = inner_->ErrorNumber();
    return false;
  }
  // The pixels of the sample's format: rows of 32 or 24 bits, padded to four bytes.
  int32_t w, h;
  uint16_t bits;
  std::memcpy(&w, sample + 4, 4);
  std::memcpy(&h, sample + 8, 4);
  std::memcpy(&bits, sample + 14, 2);
  // Rows round up to four bytes: 801 pixels at 24 bits give (19224 + 31) / 32 * 4 = 2404. A
  // negative height counts by its magnitude.
  frameBytes_ = size_t((int64_t(w) * bits + 31) / 32 * 4) * size_t(h < 0 ? -h : h);
  thread_ = std::thread([this] { Run(); });
  return true;
}

bool WriteBehindSink::Push(Job&& job) {
  std::unique_lock lk(m_);
  if (!thread_.joinable() || closing_) return false;
  // Audio never waits here. Frames and repeats count against depth_ until written, so at depth 1
  // the next one waits for the current write to end.
  if (!job.audio) cv_.wait(lk, [&] { return failed_ || frames_ < depth_; });
  if (failed_) {
    error_ = inner_->Error();
    errno_ = inner_->ErrorNumber();
    return false;
  }
  if (!job.audio) ++frames_;
  queue_.push_back(std::move(job));
  cv_.notify_all();
  return true;
}

PFrame WriteBehindSink::Spare() {
  std::lock_guard lk(m_);
  if (spare_.empty()) return nullptr;
  PFrame f = std::move(spare_.back());
  spare_.pop_back();
  return f;
}

bool WriteBehindSink::WriteFrame(const void* pixels, int64_t position) {
  Job j;
  j.pixels.resize(frameBytes_);
  std::memcpy(j.pixels.data(), pixels, frameBytes_);
  j.position = position;
  return Push(std::move(j));
}

bool WriteBehindSink::WriteFrame(PFrame frame, int64_t position) {
  Job j;
  j.frame = std::move(frame);
  j.position = position;
  return Push(std::move(j));
}

bool WriteBehindSink::WriteRepeat(int64_t position) {
  Job j;
  j.repeat = true;
  j.position = position;
  return Push(std::move(j));
}

bool WriteBehindSink::WriteAudio(const float* samples, int64_t count) {
  Job j;
  j.audio = true;
  j.position = count;
  j.samples.assign(samples, samples + std::max<int64_t>(count, 0) * channels_);
  return Push(std::move(j));
}

void WriteBehindSink::Run() {
  std::unique_lock lk(m_);
  for (;;) {
    cv_.wait(lk, [&] { return !queue_.empty() || closing_; });
    // Empty here implies closing_, so jobs queued before Close are still taken.
    if (queue_.empty()) return;
    Job j = std::move(queue_.front());
    queue_.pop_front();
    lk.unlock();
    // After a failure the remaining jobs are dropped without touching the inner sink, but still
    // counted off so that waiting callers wake.
    bool ok = !failed_;
    PFrame done;
    if (ok && j.audio) {
      ok = inner_->WriteAudio(j.samples.data(), j.position);
    } else if (ok && j.repeat) {
      const uint8_t* last = held_ ? held_->Pixels() : heldCopy_.data();
      // A repeat before the first frame has nothing to write again and counts as a failure.
      ok = (held_ || heldCopy_.size() == frameBytes_) && inner_->WriteFrame(last, j.position);
    } else if (ok) {
      ok = inner_->WriteFrame(j.frame ? j.frame->Pixels() : j.pixels.data(), j.position);
      done = std::move(held_);  // the frame before: free to be filled again
      // The frame just written stays held for a later repeat; only its predecessor can go to
      // spare_.
      held_ = std::move(j.frame);
      heldCopy_ = std::move(j.pixels);
    }
    lk.lock();
    if (!ok) failed_ = true;
    if (!j.audio) {
      --frames_;
      if (done && spare_.size() < depth_ + 1) spare_.push_back(std::move(done));
    }
    cv_.notify_all();
  }
}

bool WriteBehindSink::Close() {
  {
    std::lock_guard lk(m_);
    closing_ = true;
    cv_.notify_all();
  }
  // The lock is released by now, since the worker needs it to finish.
  if (thread_.joinable()) thread_.join();
  const bool ok = inner_->Close() && !failed_;
  if (!ok && error_.empty()) {
    error_ = inner_->Error();
    errno_ = inner_->ErrorNumber();
  }
  return ok;
}

}  // namespace recorder
