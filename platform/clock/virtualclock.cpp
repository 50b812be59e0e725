#include "platform/clock/virtualclock.h"

namespace qclock {

thread_local VirtualClock* VirtualClock::tlsClock_ = nullptr;
thread_local ParticipantId VirtualClock::tlsWorker_ = 0;

namespace {
constexpr uint32_t kPeriodMin = 1, kPeriodMax = kMaxPeriod;
constexpr int kMaxForward = 16;
}  // namespace

VirtualClock::VirtualClock(uint32_t start) : now_(start), start_(start) {}
VirtualClock::~VirtualClock() = default;

uint32_t VirtualClock::Now() {
  std::lock_guard lk(m_);
  return uint32_t(now_);
}

uint64_t VirtualClock::Elapsed() {
  std::lock_guard lk(m_);
  return now_ - start_;
}

size_t VirtualClock::PendingCount() {
  std::lock_guard lk(m_);
  return posted_.size();
}

bool VirtualClock::Caps(TimeCaps& caps) {
  caps = {kPeriodMin, kPeriodMax};
  return true;
}

TimerId VirtualClock::SetTimer(uint32_t period, uint32_t, Task cb) {
  if (period < kPeriodMin || period > kPeriodMax || !cb) return 0;
  std::lock_guard lk(m_);
  const TimerId id = nextId_++;
  timers_[id] = Timer{period, now_ + period, seq_++, std::make_shared<Task>(std::move(cb))};
  return id;
}

void VirtualClock::KillTimer(TimerId id) {
  std::lock_guard lk(m_);
  timers_.erase(id);
}

// Under this clock a GUI timer is a timer like any other: all of them run on the driver.
TimerId VirtualClock::SetGuiTimer(uint32_t interval, Task cb) {
  return SetTimer(interval, 0, std::move(cb));
}
void VirtualClock::KillGuiTimer(TimerId id) { KillTimer(id); }

void VirtualClock::Post(Task t) {
  // Notified under the lock, so the driver cannot run the work and destroy the clock while
  // the posting thread is still inside the notification.
  std::lock_guard lk(m_);
  posted_.emplace(std::make_pair(now_, seq_++), std::move(t));
  cv_.notify_all();
}

ParticipantId VirtualClock::Enlist() {
  std::lock_guard lk(m_);
  const ParticipantId id = nextWorker_++;
  workers_[id] = Worker{};
  return id;
}

void VirtualClock::Attach(ParticipantId id) {
  tlsClock_ = this;
  tlsWorker_ = id;
}

void VirtualClock::Leave() {
  if (tlsClock_ != this) return;
  std::lock_guard lk(m_);
  workers_.erase(tlsWorker_);
  tlsClock_ = nullptr;
  tlsWorker_ = 0;
  cv_.notify_all();
}

void VirtualClock::Sleep(uint32_t ms) {
  if (tlsClock_ != this) {
    std::this_thread::yield();
    return;
  }
  std::unique_lock lk(m_);
  auto it = workers_.find(tlsWorker_);
  if (it == workers_.end()) return;
  Worker& w = it->second;
  w.wake = now_ + ms;
  w.seq = seq_++;
  if (WakesFirst(w, tlsWorker_) && ++w.forwarded < kMaxForward) {
    // The driver, waiting for this worker, would run its wake-up next: move time on here
    // and save the two thread switches. Every kMaxForward-th sleep still goes through the
    // driver, which then looks at its goal again (a stop, an interruption).
    now_ = w.wake;
    return;
  }
  w.forwarded = 0;
  w.state = Worker::Sleeping;
  cv_.notify_all();
  cv_.wait(lk, [&] { return w.state == Worker::Running; });
}

bool VirtualClock::WakesFirst(const Worker& w, ParticipantId self) const {
  if (!driving_ || w.wake > deadline_) return false;
  if (!posted_.empty() && posted_.begin()->first.first <= w.wake) return false;
  for (auto& [id, t] : timers_)
    if (t.next <= w.wake) return false;
  for (auto& [id, o] : workers_)
    if (id != self &&
        (o.state == Worker::Running || (o.state == Worker::Sleeping && o.wake <= w.wake)))
      return false;
  return true;
}

int VirtualClock::SleepSlices(uint32_t slice, int count, const std::function<bool()>& stop) {
  if (count <= 0) return 0;
  if (tlsClock_ != this) return Clock::SleepSlices(slice, count, stop);
  std::unique_lock lk(m_);
  auto it = workers_.find(tlsWorker_);
  if (it == workers_.end()) return 0;
  Worker& w = it->second;
  w.wake = now_ + slice;
  w.seq = seq_++;
  w.slice = slice;
  w.remaining = count - 1;
  w.slept = 0;
  w.stop = &stop;
  w.forwarded = 0;
  w.state = Worker::Sleeping;
  cv_.notify_all();
  cv_.wait(lk, [&] { return w.state == Worker::Running; });
  w.stop = nullptr;
  return w.slept;
}

VirtualClock::Kind VirtualClock::Next(std::unique_lock<std::mutex>& lk, uint64_t deadline,
                                      uint64_t* key) {
  // Lockstep: time stands still while a worker runs. Waiting for one counts as a step, so
  // the driver looks at its goal again after every pass of a worker.
  auto running = [&] {
    for (auto& [id, w] : workers_)
      if (w.state == Worker::Running) return true;
    return false;
  };
  if (running()) {
    cv_.wait(lk, [&] { return !running(); });
    return kWaited;
  }
  Kind kind = kNone;
  std::pair<uint64_t, uint64_t> best{UINT64_MAX, UINT64_MAX};
  if (!posted_.empty() && posted_.begin()->first < best) {
    best = posted_.begin()->first;
    kind = kPosted;
  }
  for (auto& [id, t] : timers_)
    if (std::make_pair(t.next, t.seq) < best) {
      best = {t.next, t.seq};
      kind = kTimer;
      *key = id;
    }
  for (auto& [id, w] : workers_)
    if (w.state == Worker::Sleeping && std::make_pair(w.wake, w.seq) < best) {
      best = {w.wake, w.seq};
      kind = kWorker;
      *key = id;
    }
  if (kind != kNone && best.first > deadline) return kNone;
  return kind;
}

bool VirtualClock::RunOne(std::unique_lock<std::mutex>& lk, uint64_t deadline) {
  uint64_t key = 0;
  driving_ = true;
  deadline_ = deadline;
  const Kind kind = Next(lk, deadline, &key);
  driving_ = false;
  switch (kind) {
    case kNone: return false;
    case kWaited: return true;
    case kPosted: {
      auto it = posted_.begin();
      if (it->first.first > now_) now_ = it->first.first;
      Task t = std::move(it->second);
      posted_.erase(it);
      lk.unlock();
      t();
      lk.lock();
      return true;
    }
    case kTimer: {
      Timer& t = timers_[TimerId(key)];
      if (t.next > now_) now_ = t.next;
      t.next += t.period;
      t.seq = seq_++;
      auto cb = t.cb;  // the timer may be killed from inside its callback
      lk.unlock();
      (*cb)();
      lk.lock();
      return true;
    }
    case kWorker: {
      Worker& w = workers_[key];
      if (w.wake > now_) now_ = w.wake;
      if (w.stop) {
        ++w.slept;
        if (w.remaining > 0 && !(*w.stop)()) {
          // Another slice: the worker would only look at its flag and sleep again.
          --w.remaining;
          w.wake += w.slice;
          w.seq = seq_++;
          return true;
        }
      }
      w.state = Worker::Running;
      cv_.notify_all();
      return true;  // the next Next() waits until it sleeps again or leaves
    }
  }
  return false;
}

bool VirtualClock::Step() {
  std::unique_lock lk(m_);
  return RunOne(lk, UINT64_MAX);
}

void VirtualClock::Advance(uint32_t ms) {
  std::unique_lock lk(m_);
  const uint64_t mark = now_ + ms;
  while (RunOne(lk, mark)) {}
  if (now_ < mark) now_ = mark;
}

bool VirtualClock::ProcessMessages() {
  std::unique_lock lk(m_);
  bool ran = false;
  while (RunOne(lk, now_)) ran = true;
  if (ran) return true;
  const uint64_t mark = now_ + 1;
  while (RunOne(lk, mark)) ran = true;
  if (now_ < mark) now_ = mark;
  return ran;
}

bool VirtualClock::RunUntil(const std::function<bool()>& pred, uint32_t limitMs) {
  uint64_t end;
  {
    std::lock_guard lk(m_);
    end = now_ + limitMs;
  }
  while (!pred()) {
    std::unique_lock lk(m_);
    if (!RunOne(lk, end)) {
      // Nothing more is due by the limit: the limit's time has come.
      if (now_ < end) now_ = end;
      lk.unlock();
      return pred();
    }
  }
  return true;
}

bool VirtualClock::RunUntilIdle(uint32_t limitMs) {
  RunUntil(
      [this] {
        std::lock_guard lk(m_);
        return timers_.empty() && posted_.empty() && workers_.empty();
      },
      limitMs);
  std::lock_guard lk(m_);
  return timers_.empty() && posted_.empty() && workers_.empty();
}

}  // namespace qclock
