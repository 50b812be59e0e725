/*
 * Renders every frame of one transition and sends it either to numbered picture files or, as raw
 * pixels, to one file or standard output. NumberPattern splits an output name around its number
 * and builds each picture's name from it. With a pattern, CmdTransition hands the frames to
 * PictureWriters, whose threads share one locked queue, and removes the written pictures if
 * anything fails. Without one, it packs each frame into a buffer and writes it in order on the
 * calling thread.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/cliargs.h"
#include "app/commands.h"
#include "app/picturefile.h"
#include "app/tempoutput.h"
#include "player/offline.h"

namespace app {

// Text goes to head_ until the number conversion is met and to tail_ after it. "a%%b%03d.png"
// gives head_ "a%b", width_ 3 with zeros_ set, and tail_ ".png".
std::optional<NumberPattern> NumberPattern::Parse(const std::string& name, const std::string& opt) {
  NumberPattern p;
  bool found = false, other = false;
  std::string* part = &p.head_;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      *part += name[i];
      continue;
    }
    if (i + 1 < name.size() && name[i + 1] == '%') {
      *part += '%';
      ++i;
      continue;
    }
    size_t k = i + 1;
    const bool zeros = k < name.size() && name[k] == '0';
    if (zeros) ++k;
    int width = 0, digits = 0;
    // At most two digits of width are read after the optional zero, so "%100d" stops at its third
    // digit and counts as another conversion.
    for (; k < name.size() && name[k] >= '0' && name[k] <= '9' && digits < 2; ++k, ++digits)
      width = width * 10 + (name[k] - '0');
    if (k < name.size() && name[k] == 'd') {
      if (found)
        throw UsageError(opt + " takes one number pattern (%d, %03d), not two: '" + name + "'");
      found = true;
      p.zeros_ = zeros;
      p.width_ = width;
      part = &p.tail_;
      i = k;
    } else {
      // This is not an error yet, because a name without any number conversion is used unchanged.
      // Only the percent sign is consumed; the characters after it are read as ordinary text.
      other = true;
      *part += '%';
    }
  }
  if (!found) return std::nullopt;  // a file of raw frames, its name as it is
  if (other)
    throw UsageError(opt + " takes %d or %0Nd for the number and %% for a percent sign, not '" +
                     name + "'");
  return p;
}

std::string NumberPattern::Name(int n) const {
  std::string digits = std::to_string(n);
  // The width is a minimum: with "%03d", 7 becomes "007" and 1234 stays "1234".
  if (int(digits.size()) < width_)
    digits.insert(0, size_t(width_) - digits.size(), zeros_ ? '0' : ' ');
  return head_ + digits + tail_;
}

namespace {

// Numbered pictures encoded on a few threads while the player builds the next frames; at most
// two frames per thread wait, so memory stays bounded whatever the size.
class PictureWriters {
 public:
  PictureWriters(app::PictureFormat format, std::vector<std::string> inputs)
      : format_(format), inputs_(std::move(inputs)) {
    // hardware_concurrency may return 0 when the count is unknown, so at least one thread is
    // started.
    const unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~PictureWriters() { Finish(); }

  // Queues the frame; throws the first error a writer met.
  void Add(std::string name, const gdi::Bitmap& frame) {
    // The copy lets the frame outlive this call, and making it before taking the lock keeps the
    // writers from waiting on it.
    auto copy = std::make_unique<gdi::Bitmap>(frame.Clone());
    std::unique_lock lk(m_);
    // With 8 threads, a seventeenth waiting frame blocks here. An error must end the wait too,
    // since writers leave after one and the queue may never shrink.
    cv_.wait(lk, [&] { return queue_.size() < 2 * threads_.size() || !error_.empty(); });
    if (!error_.empty()) throw std::runtime_error(error_);
    queue_.push_back({std::move(name), std::move(copy)});
    // Add and the writers wait on the same condition variable, so waking just one thread could
    // wake the wrong side.
    cv_.notify_all();
  }
  // Waits for the queued pictures; throws the first error. The names written so far stay
  // in Written() for the caller to remove on failure.
  void Finish() {
    {
      std::lock_guard lk(m_);
      // The destructor calls Finish again after an explicit call, and that second call has nothing
      // left to join.
      if (done_) return;
      done_ = true;
      cv_.notify_all();
    }
    for (auto& t : threads_) t.join();
    threads_.clear();
  }
  // Error and Written take no lock, so read them only after Finish has joined the threads.
  const std::string& Error() const { return error_; }
  const std::vector<std::string>& Written() const { return written_; }

 private:
  struct Job {
    std::string name;
    std::unique_ptr<gdi::Bitmap> frame;
  };
  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock lk(m_);
        cv_.wait(lk, [&] { return !queue_.empty() || done_; });
        // After Finish sets done_, the writers still empty the queue; after an error, the frames
        // still waiting are dropped.
        if (queue_.empty() || !error_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
        cv_.notify_all();
      }
      std::string error;
      // The picture is encoded outside the lock so that the threads work in parallel. An exception
      // leaving a thread's function would end the program, so it is kept as text.
      try {
        app::WritePictureFile(*job.frame, job.name, format_, inputs_);
      } catch (const std::exception& e) {
        error = e.what();
      }
      std::lock_guard lk(m_);
      if (error.empty()) written_.push_back(job.name);
      else if (error_.empty()) error_ = error;
      cv_.notify_all();
    }
  }

  app::PictureFormat format_;
  std::vector<std::string> inputs_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  std::vector<std::thread> threads_;
  std::vector<std::string> written_;
  std::string error_;
  bool done_ = false;
};

}  // namespace

// qifeng transition: every frame of one transition, as numbered pictures or raw BGRA frames
// (rows top-down, fourth byte 255).
int CmdTransition(const Args& args) {
  const TransitionArgs a = ParseTransitionArgs(args, false);
  const player::OfflineTransition t = LoadTransition(a, "transition");
  const std::vector<std::string> inputs = {a.from, a.to};

  if (a.pattern) {
    PictureWriters writers(a.format, inputs);
    int index = 0;
    std::string error;
    try {
      player::RenderTransition(t, a.step, [&](int, const gdi::Bitmap& frame) {
        // Names count from 0 with an index of their own, not with the number the renderer passes.
        writers.Add(a.pattern->Name(index++), frame);
      });
    } catch (const std::exception& e) {
      // The error is held back until the writers have stopped; only then is the list of pictures
      // to remove complete.
      error = e.what();
    }
    writers.Finish();
    if (error.empty()) error = writers.Error();
    if (!error.empty()) {
      for (const auto& f : writers.Written()) RemovePartialOutput(f);
      throw std::runtime_error(error);
    }
    return 0;
  }

  const bool toStdout = a.out == "-";
  std::optional<app::TempOutput> tmp;
  int fd = STDOUT_FILENO;
  if (!toStdout) {
    tmp.emplace(a.out, inputs, app::TempOutput::Devices::WriteThrough);
    fd = tmp->Fd();
  }
  // Each frame goes out in one write of the whole frame.
  std::vector<uint32_t> buf;
  player::RenderTransition(t, a.step, [&](int, const gdi::Bitmap& frame) {
    const size_t w = size_t(frame.Width());
    buf.resize(w * size_t(frame.Height()));
    // Copying row by row leaves the rows in buf top-down and without gaps, whatever the bitmap's
    // own layout.
    for (int32_t y = 0; y < frame.Height(); ++y) {
      const uint32_t* src = frame.Scanline(y);
      uint32_t* dst = buf.data() + size_t(y) * w;
      for (size_t x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
    }
    const char* p = reinterpret_cast<const char*>(buf.data());
    // A pipe may take only part of a frame, so the rest is offered again until nothing is left.
    for (size_t left = buf.size() * 4; left > 0;) {
      const ssize_t n = write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      // A write that takes nothing sets no errno, so it is reported as a lack of space.
      if (n <= 0)
        throw std::runtime_error("cannot write " + a.out + ": " +
                                 std::strerror(n < 0 ? errno : ENOSPC));
      p += n;
      left -= size_t(n);
    }
  });
  // Reached only when every frame has been written, since a failed write throws past it.
  if (tmp) tmp->Commit();
  return 0;
}

}  // namespace app
