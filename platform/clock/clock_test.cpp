#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/realclock.h"
#include "platform/clock/virtualclock.h"

using namespace qclock;

TEST(RealClock, CapsAndPeriodBounds) {
  RealClock c;
  TimeCaps caps;
  ASSERT_TRUE(c.Caps(caps));
  EXPECT_EQ(caps.periodMin, 1u);
  EXPECT_EQ(caps.periodMax, kMaxPeriod);
  EXPECT_EQ(c.SetTimer(0, 0, [] {}), 0u);
  EXPECT_EQ(c.SetTimer(kMaxPeriod + 1, 0, [] {}), 0u);
  // Periods of an hour and more (the longest hold a show takes) are timers like any other.
  for (uint32_t period : {1000001u, 3600000u, kMaxPeriod}) {
    const TimerId id = c.SetTimer(period, 0, [] {});
    EXPECT_NE(id, 0u) << period;
    c.KillTimer(id);
    const TimerId gui = c.SetGuiTimer(period, [] {});
    EXPECT_NE(gui, 0u) << period;
    c.KillGuiTimer(gui);
  }
}

// A callback that takes most of the period must not stretch the period: deadlines are
// absolute. 20 ticks of 10 ms with 6 ms of work each take about 200 ms, not 320.
TEST(RealClock, PeriodsDoNotDrift) {
  // A callback that takes 12 of every 20 ms: absolute deadlines keep the 20th tick near
  // 400 ms, where waiting a period after each callback would put it at 640 ms. The bounds
  // leave room for a loaded machine.
  RealClock c;
  std::atomic<int> n{0};
  const auto t0 = std::chrono::steady_clock::now();
  std::atomic<int64_t> at20{0};
  TimerId id = c.SetTimer(20, 1, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
    if (++n == 20)
      at20 = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - t0)
                 .count();
  });
  ASSERT_NE(id, 0u);
  while (n < 20) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  c.KillTimer(id);
  EXPECT_GE(at20.load(), 400);
  EXPECT_LT(at20.load(), 600);
}

TEST(RealClock, KillStopsCallbacksAndWorksFromInside) {
  RealClock c;
  std::atomic<int> n{0};
  TimerId id = c.SetTimer(1, 1, [&] { ++n; });
  while (n < 3) std::this_thread::yield();
  c.KillTimer(id);
  const int after = n;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(n, after);

  std::atomic<int> m{0};
  std::atomic<TimerId> self{0};
  std::atomic<bool> killed{false};
  self = c.SetTimer(2, 1, [&] {
    while (!self) std::this_thread::yield();
    ++m;
    c.KillTimer(self);
    killed = true;
  });
  while (!killed) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(m, 1);
}

TEST(RealClock, PostedWorkAndGuiTimerRunOnThePumpingThread) {
  RealClock c;
  const auto me = std::this_thread::get_id();
  std::vector<int> order;
  std::atomic<int> ticks{0};
  bool onPump = true;
  std::thread([&] {
    for (int i = 0; i < 3; ++i) c.Post([&, i] { order.push_back(i); });
  }).join();
  TimerId g = c.SetGuiTimer(5, [&] {
    onPump = onPump && std::this_thread::get_id() == me;
    ++ticks;
  });
  EXPECT_TRUE(c.RunUntil([&] { return ticks >= 3; }, 5000));
  c.KillGuiTimer(g);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(onPump);
}

TEST(VirtualClock, EventsRunInTimeThenSequenceOrder) {
  VirtualClock c(1000);
  std::vector<std::string> log;
  auto stamp = [&](const char* s) { log.push_back(std::to_string(c.Now() - 1000) + s); };
  TimerId a = c.SetTimer(30, 3, [&] { stamp("a"); });
  TimerId b = 0;
  b = c.SetGuiTimer(20, [&] {
    stamp("b");
    c.Post([&] { stamp("p"); });
    if (c.Now() - 1000 == 60) c.KillGuiTimer(b);  // from inside its own tick
  });
  c.Post([&] { stamp("first"); });
  c.RunFor(100);
  c.KillTimer(a);
  EXPECT_EQ(c.Elapsed(), 100u);
  // At 60 both are due: b was rescheduled at 40, after a was at 30, so a runs first.
  EXPECT_EQ(log, (std::vector<std::string>{"0first", "20b", "20p", "30a", "40b", "40p", "60a",
                                           "60b", "60p", "90a"}));
  EXPECT_TRUE(c.RunUntilIdle());
}

// Periods past 1000 s, up to the longest, tick on time, as the short ones do.
TEST(VirtualClock, LongPeriodsTickOnTime) {
  for (uint32_t period : {999000u, 1000000u, 1001000u, 3600000u, kMaxPeriod}) {
    VirtualClock c;
    std::vector<uint64_t> at;
    const TimerId id = c.SetGuiTimer(period, [&] { at.push_back(c.Elapsed()); });
    ASSERT_NE(id, 0u) << period;
    c.RunUntil([&] { return at.size() == 2; }, 0xFFFFFFFFu);
    EXPECT_EQ(at, (std::vector<uint64_t>{period, 2ull * period})) << period;
    c.KillGuiTimer(id);
  }
  VirtualClock c;
  EXPECT_EQ(c.SetTimer(kMaxPeriod + 1, 0, [] {}), 0u);
}

TEST(VirtualClock, NowWrapsAndProcessMessagesLetsTimePass) {
  VirtualClock c(0xFFFFFFFEu);
  EXPECT_FALSE(c.ProcessMessages());
  EXPECT_EQ(c.Now(), 0xFFFFFFFFu);
  EXPECT_FALSE(c.ProcessMessages());
  EXPECT_EQ(c.Now(), 0u);
  int ran = 0;
  c.Post([&] { ++ran; });
  EXPECT_TRUE(c.ProcessMessages());
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(c.Now(), 0u);  // work was pending: no time passed
}

// A worker thread sleeping in 10 ms slices runs in lockstep with a timer on the driver:
// every wake-up sees exactly its deadline, and the merged log is the same on every run.
TEST(VirtualClock, EnlistedWorkerRunsInLockstep) {
  auto run = [] {
    VirtualClock c;
    std::mutex m;
    std::vector<std::string> log;
    auto note = [&](std::string s) {
      std::lock_guard lk(m);
      log.push_back(std::to_string(c.Now()) + s);
    };
    TimerId t = c.SetTimer(25, 1, [&] { note("t"); });
    const ParticipantId id = c.Enlist();
    std::thread worker([&, id] {
      WorkerScope scope(c, id);
      for (int i = 0; i < 6; ++i) {
        note("w");
        // Busy work that takes real time must not let simulated time move on.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        c.Sleep(10);
      }
      note("end");
    });
    c.RunUntil(
        [&] {
          std::lock_guard lk(m);
          return !log.empty() && log.back().ends_with("end");
        },
        1000);
    c.Advance(20);
    worker.join();
    c.KillTimer(t);
    return log;
  };
  const auto log = run();
  EXPECT_EQ(log, (std::vector<std::string>{"0w", "10w", "20w", "25t", "30w", "40w", "50t", "50w",
                                           "60end", "75t"}));
  EXPECT_EQ(run(), log);
}

TEST(VirtualClock, SliceSleepsEndAtTheSliceWhereTheStopIsSeen) {
  VirtualClock c;
  std::atomic<bool> stop{false};
  std::vector<std::pair<int, uint32_t>> log;  // slices slept, time woken
  std::atomic<int> done{0};
  const ParticipantId id = c.Enlist();
  std::thread worker([&] {
    WorkerScope scope(c, id);
    log.push_back({c.SleepSlices(10, 10, [&] { return stop.load(); }), c.Now()});
    log.push_back({c.SleepSlices(10, 3, [&] { return stop.load(); }), c.Now()});
    done = 1;
  });
  // The flag is set by driver work at 35 ms: the first sleep ends after its fourth slice.
  c.SetTimer(35, 0, [&] { stop = true; });
  c.RunUntil([&] { return done == 1; }, 1000);
  worker.join();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (std::pair<int, uint32_t>{4, 40}));
  EXPECT_EQ(log[1], (std::pair<int, uint32_t>{1, 50}));  // stop already holds: one slice
}
