// Simulated time. Everything scheduled on the clock (periodic timers, GUI timers, posted
// work, the wake-ups of attached workers) runs in (time, sequence) order when the clock is
// driven, timers and posted work on the driving thread. Time moves only when the driver
// reaches the next event, and never while an enlisted worker is running.
#pragma once
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock/clock.h"

namespace qclock {

class VirtualClock : public Clock {
 public:
  explicit VirtualClock(uint32_t start = 0);
  ~VirtualClock() override;

  uint32_t Now() override;
  bool Caps(TimeCaps& caps) override;
  TimerId SetTimer(uint32_t period, uint32_t resolution, Task cb) override;
  void KillTimer(TimerId id) override;
  void Sleep(uint32_t ms) override;
  // The driver checks stop at each slice's end itself and wakes the worker only at the
  // last slice or when stop holds: one switch of threads instead of one per slice.
  int SleepSlices(uint32_t slice, int count, const std::function<bool()>& stop) override;

  void Post(Task t) override;
  TimerId SetGuiTimer(uint32_t interval, Task cb) override;
  void KillGuiTimer(TimerId id) override;
  bool ProcessMessages() override;
  bool RunUntil(const std::function<bool()>& pred, uint32_t limitMs) override;

  ParticipantId Enlist() override;
  void Attach(ParticipantId id) override;
  void Leave() override;

  // Runs the next event (waiting first for running workers); false when there is none.
  bool Step();
  // Runs everything due up to Now() + ms, then sets the time to that mark.
  void Advance(uint32_t ms);
  // Runs until no work, timer or worker is left, or limitMs have passed; true when idle.
  bool RunUntilIdle(uint32_t limitMs = 3600u * 1000u);
  // Simulated milliseconds since construction, not wrapping.
  uint64_t Elapsed();
  size_t PendingCount();  // posted work not yet run

 private:
  struct Timer {
    uint32_t period;
    uint64_t next, seq;
    std::shared_ptr<Task> cb;
  };
  struct Worker {
    enum State { Running, Sleeping, Done } state = Running;
    uint64_t wake = 0, seq = 0;
    int forwarded = 0;  // sleeps in a row that moved time on without the driver
    // SleepSlices: slices left after the current one, their length, the early stop.
    int remaining = 0, slept = 0;
    uint32_t slice = 0;
    const std::function<bool()>* stop = nullptr;
  };
  enum Kind { kNone, kWaited, kPosted, kTimer, kWorker };

  // Under m_: the earliest event, waiting until no worker runs. deadline: only events due
  // by then count.
  Kind Next(std::unique_lock<std::mutex>& lk, uint64_t deadline, uint64_t* key);
  // Under m_: whether a worker about to sleep until w.wake would be the driver's next event,
  // the driver waiting for it now.
  bool WakesFirst(const Worker& w, ParticipantId self) const;
  bool RunOne(std::unique_lock<std::mutex>& lk, uint64_t deadline);

  std::mutex m_;
  std::condition_variable cv_;
  uint64_t now_;
  const uint64_t start_;
  uint64_t seq_ = 0;
  bool driving_ = false;  // a driver is inside RunOne, waiting for the workers or running
  uint64_t deadline_ = 0;  // the latest time that driver may reach
  std::map<std::pair<uint64_t, uint64_t>, Task> posted_;  // (time, seq)
  std::map<TimerId, Timer> timers_;
  TimerId nextId_ = 1;
  std::map<ParticipantId, Worker> workers_;
  ParticipantId nextWorker_ = 1;
  static thread_local VirtualClock* tlsClock_;
  static thread_local ParticipantId tlsWorker_;
};

}  // namespace qclock
