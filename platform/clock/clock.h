// Time for the player, the slideshow and the recorder.
//
// One interface, two clocks:
//  - RealClock: wall time, one thread per periodic timer, a message queue pumped by the
//    thread that calls ProcessMessages/RunUntil (or handed to a dispatcher, e.g. Qt's loop).
//  - VirtualClock: simulated time. Timers, GUI timers and posted messages run in (time,
//    sequence) order on the thread that drives the clock (RunUntil/RunFor/RunUntilIdle), so
//    a whole show runs without waiting and always the same way. Worker threads take part in
//    lockstep: a worker enlisted with Enlist() and attached with WorkerScope blocks in
//    Sleep() until the driver reaches its wake-up time, and the driver does not move time on
//    while an enlisted worker is running.
#pragma once
#include <cstdint>
#include <functional>

namespace qclock {

using TimerId = uint32_t;
using Task = std::function<void()>;
using ParticipantId = uint64_t;

// The longest timer period either clock takes: half the wrap of Now(), the longest span two
// readings of it still tell apart (about 24.8 days).
constexpr uint32_t kMaxPeriod = 0x7FFFFFFFu;

struct TimeCaps {
  uint32_t periodMin = 0;
  uint32_t periodMax = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds, wrapping at 2^32.
  virtual uint32_t Now() = 0;
  // Smallest and largest timer period; false when the query fails (then both are 0).
  virtual bool Caps(TimeCaps& caps) = 0;

  // A periodic timer: cb runs every period ms (absolute deadlines, no drift) on the timer's
  // thread (real clock) or on the driving thread (virtual clock). Returns 0 when the period
  // is outside Caps(). After KillTimer returns, cb does not start again; KillTimer from
  // inside cb is allowed. resolution is a hint.
  virtual TimerId SetTimer(uint32_t period, uint32_t resolution, Task cb) = 0;
  virtual void KillTimer(TimerId id) = 0;

  // Blocks the calling thread. Under the virtual clock only an attached worker waits for
  // simulated time; any other thread merely yields.
  virtual void Sleep(uint32_t ms) = 0;
  // Sleeps up to count slices of slice ms, stopping after the first slice at whose end
  // stop() holds; returns the slices slept. stop is called with the clock's state locked:
  // it must not call the clock (an atomic flag's load is what it is for).
  virtual int SleepSlices(uint32_t slice, int count, const std::function<bool()>& stop) {
    int n = 0;
    while (n < count) {
      Sleep(slice);
      ++n;
      if (stop()) break;
    }
    return n;
  }

  // Work for the GUI thread, run later in the order posted. Safe from any thread.
  virtual void Post(Task t) = 0;
  // A timer whose ticks run on the GUI thread, after the work posted before them.
  virtual TimerId SetGuiTimer(uint32_t interval, Task cb) = 0;
  virtual void KillGuiTimer(TimerId id) = 0;

  // On the GUI thread: runs what is pending; when nothing was, lets a little time pass
  // (virtual: 1 ms; real: waits up to 1 ms for work). Returns whether anything ran.
  virtual bool ProcessMessages() = 0;
  // Drives the clock until pred() holds or limitMs have passed on this clock; returns pred().
  // The virtual clock also stops when nothing is left to run.
  virtual bool RunUntil(const std::function<bool()>& pred, uint32_t limitMs) = 0;
  void RunFor(uint32_t ms) {
    RunUntil([] { return false; }, ms);
  }

  // Lockstep workers (a no-op under the real clock). Enlist on the thread that starts the
  // worker, before it starts: from then on the worker counts as running. The worker then
  // attaches (WorkerScope) and ends with Leave (the scope's end).
  virtual ParticipantId Enlist() { return 0; }
  virtual void Attach(ParticipantId) {}
  virtual void Leave() {}
};

// Attaches the current thread to an enlisted participant for the scope's life.
class WorkerScope {
 public:
  WorkerScope(Clock& c, ParticipantId id) : c_(c) { c_.Attach(id); }
  ~WorkerScope() { c_.Leave(); }
  WorkerScope(const WorkerScope&) = delete;
  WorkerScope& operator=(const WorkerScope&) = delete;

 private:
  Clock& c_;
};

}  // namespace qclock
