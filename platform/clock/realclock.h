// Wall-time clock: steady milliseconds, a thread per periodic timer.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/clock/clock.h"

namespace qclock {

class RealClock : public Clock {
 public:
  RealClock();
  ~RealClock() override;  // kills the timers still running

  uint32_t Now() override;
  bool Caps(TimeCaps& caps) override;
  TimerId SetTimer(uint32_t period, uint32_t resolution, Task cb) override;
  void KillTimer(TimerId id) override;
  void Sleep(uint32_t ms) override;

  void Post(Task t) override;
  TimerId SetGuiTimer(uint32_t interval, Task cb) override;
  void KillGuiTimer(TimerId id) override;
  bool ProcessMessages() override;
  bool RunUntil(const std::function<bool()>& pred, uint32_t limitMs) override;

  // Hands posted work to another loop (the Qt event loop) instead of the own queue.
  // Set it before anything is posted.
  void SetDispatcher(std::function<void(Task)> d);

  struct TimerThread;

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::map<TimerId, std::shared_ptr<TimerThread>> timers_;
  TimerId nextId_ = 1;
  std::map<TimerId, std::shared_ptr<std::atomic<bool>>> guiAlive_;
  std::deque<Task> queue_;
  std::function<void(Task)> dispatcher_;
};

}  // namespace qclock
