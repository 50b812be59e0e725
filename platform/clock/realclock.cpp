#include "platform/clock/realclock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace qclock {

namespace {
using steady = std::chrono::steady_clock;
constexpr uint32_t kPeriodMin = 1, kPeriodMax = kMaxPeriod;
}  // namespace

struct RealClock::TimerThread {
  std::mutex m;
  std::condition_variable cv;
  bool killed = false;
  std::thread th;
};

RealClock::RealClock() = default;

RealClock::~RealClock() {
  std::map<TimerId, std::shared_ptr<TimerThread>> left;
  {
    std::lock_guard lk(m_);
    left.swap(timers_);
  }
  for (auto& [id, t] : left) {
    {
      std::lock_guard lk(t->m);
      t->killed = true;
    }
    t->cv.notify_all();
    if (t->th.get_id() == std::this_thread::get_id()) t->th.detach();
    else if (t->th.joinable()) t->th.join();
  }
}

uint32_t RealClock::Now() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(steady::now().time_since_epoch());
  return uint32_t(uint64_t(ms.count()));
}

bool RealClock::Caps(TimeCaps& caps) {
  caps = {kPeriodMin, kPeriodMax};
  return true;
}

TimerId RealClock::SetTimer(uint32_t period, uint32_t /*resolution*/, Task cb) {
  if (period < kPeriodMin || period > kPeriodMax || !cb) return 0;
  auto t = std::make_shared<TimerThread>();
  TimerId id;
  {
    std::lock_guard lk(m_);
    id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    timers_[id] = t;
    // Started under m_ so that a KillTimer from another thread finds th set.
    t->th = std::thread([t, period, cb = std::move(cb)] {
      const auto step = std::chrono::milliseconds(period);
      auto next = steady::now() + step;
      for (;;) {
        {
          std::unique_lock lk(t->m);
          if (t->cv.wait_until(lk, next, [&] { return t->killed; })) return;
        }
        cb();
        {
          std::lock_guard lk(t->m);
          if (t->killed) return;
        }
        next += step;
        // Ticks missed while the callback ran late are dropped, not made up in a burst;
        // the deadlines stay on the original grid.
        const auto now = steady::now();
        while (next <= now) next += step;
      }
    });
  }
  return id;
}

void RealClock::KillTimer(TimerId id) {
  std::shared_ptr<TimerThread> t;
  {
    std::lock_guard lk(m_);
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    t = std::move(it->second);
    timers_.erase(it);
  }
  {
    std::lock_guard lk(t->m);
    t->killed = true;
  }
  t->cv.notify_all();
  // From inside its own callback the thread cannot be joined: it ends on its own after the
  // callback returns, keeping t alive through its capture.
  if (t->th.get_id() == std::this_thread::get_id()) t->th.detach();
  else t->th.join();
}

void RealClock::Sleep(uint32_t ms) {
  if (ms == 0) std::this_thread::yield();
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void RealClock::SetDispatcher(std::function<void(Task)> d) {
  std::lock_guard lk(m_);
  dispatcher_ = std::move(d);
}

void RealClock::Post(Task t) {
  std::unique_lock lk(m_);
  if (dispatcher_) {
    auto d = dispatcher_;
    lk.unlock();
    d(std::move(t));
    return;
  }
  queue_.push_back(std::move(t));
  // Notified under the lock: the pumping thread cannot take the work, finish and destroy the
  // clock while this thread is still inside the notification.
  cv_.notify_all();
}

TimerId RealClock::SetGuiTimer(uint32_t interval, Task cb) {
  // A thread timer that posts its ticks; a tick still queued is not queued twice.
  auto pending = std::make_shared<std::atomic<bool>>(false);
  auto alive = std::make_shared<std::atomic<bool>>(true);
  auto shared = std::make_shared<Task>(std::move(cb));
  const TimerId id = SetTimer(interval, 0, [this, pending, alive, shared] {
    if (pending->exchange(true)) return;
    Post([pending, alive, shared] {
      pending->store(false);
      if (alive->load()) (*shared)();
    });
  });
  if (id) {
    std::lock_guard lk(m_);
    guiAlive_[id] = alive;
  }
  return id;
}

void RealClock::KillGuiTimer(TimerId id) {
  std::shared_ptr<std::atomic<bool>> alive;
  {
    std::lock_guard lk(m_);
    auto it = guiAlive_.find(id);
    if (it == guiAlive_.end()) return;
    alive = it->second;
    guiAlive_.erase(it);
  }
  KillTimer(id);
  alive->store(false);  // a tick already posted does not run
}

bool RealClock::ProcessMessages() {
  std::deque<Task> batch;
  {
    std::unique_lock lk(m_);
    if (queue_.empty()) cv_.wait_for(lk, std::chrono::milliseconds(1));
    batch.swap(queue_);
  }
  for (auto& t : batch) t();
  return !batch.empty();
}

bool RealClock::RunUntil(const std::function<bool()>& pred, uint32_t limitMs) {
  const auto end = steady::now() + std::chrono::milliseconds(limitMs);
  while (!pred()) {
    if (steady::now() >= end) return pred();
    ProcessMessages();
  }
  return true;
}

}  // namespace qclock
