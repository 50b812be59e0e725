#include "player/slideplayer.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/realclock.h"
#include "platform/clock/virtualclock.h"
#include "player/headless.h"
#include "tests/support/testsupport.h"

using namespace player;
using gdi::Rect;

namespace {

// A clock whose time and timer ticks the test sets by hand. Like the platform's timer, its
// KillTimer does not wait for a callback that is running.
class HandClock : public qclock::Clock {
 public:
  std::atomic<uint32_t> now{1000};
  uint32_t Now() override { return now; }
  bool Caps(qclock::TimeCaps& c) override {
    c = {1, 1000000};
    return true;
  }
  qclock::TimerId SetTimer(uint32_t period, uint32_t, qclock::Task cb) override {
    std::lock_guard lk(m);
    timers[next] = {period, std::make_shared<qclock::Task>(std::move(cb))};
    return next++;
  }
  void KillTimer(qclock::TimerId id) override {
    std::lock_guard lk(m);
    timers.erase(id);
  }
  void Sleep(uint32_t) override {}
  void Post(qclock::Task t) override {
    std::lock_guard lk(m);
    queue.push_back(std::move(t));
  }
  qclock::TimerId SetGuiTimer(uint32_t p, qclock::Task cb) override { return SetTimer(p, 0, cb); }
  void KillGuiTimer(qclock::TimerId id) override { KillTimer(id); }
  bool ProcessMessages() override {
    bool ran = false;
    for (;;) {
      qclock::Task t;
      {
        std::lock_guard lk(m);
        if (queue.empty()) break;
        t = std::move(queue.front());
        queue.pop_front();
      }
      t();
      ran = true;
    }
    return ran;
  }
  bool RunUntil(const std::function<bool()>& pred, uint32_t) override {
    ProcessMessages();
    return pred();
  }
  // The callback of the only timer (null when none), kept alive by the caller.
  std::shared_ptr<qclock::Task> Callback() {
    std::lock_guard lk(m);
    return timers.empty() ? nullptr : timers.begin()->second.cb;
  }
  uint32_t Period() {
    std::lock_guard lk(m);
    return timers.empty() ? 0 : timers.begin()->second.period;
  }
  size_t TimerCount() {
    std::lock_guard lk(m);
    return timers.size();
  }
  // One tick at time t.
  void Tick(uint32_t t) {
    now = t;
    if (auto cb = Callback()) (*cb)();
  }

  struct T {
    uint32_t period;
    std::shared_ptr<qclock::Task> cb;
  };
  std::mutex m;
  std::map<qclock::TimerId, T> timers;
  qclock::TimerId next = 1;
  std::deque<qclock::Task> queue;
};

// A player in a headless window, with a log of its events.
template <class ClockT>
struct Rig {
  ClockT clock;
  HeadlessWindow win{clock, 200, 100};
  TCustomSlidePlayer p{win, clock};
  std::vector<std::string> log;
  std::vector<int> frames;  // progress of each frame built
  std::mutex m;

  explicit Rig(bool logFrames = true) {
    p.OnStart = [this](TCustomSlidePlayer&, gdi::Bitmap&, gdi::Bitmap&) { Note("start"); };
    p.OnStop = [this](TCustomSlidePlayer&) { Note("stop"); };
    p.OnComplete = [this](TCustomSlidePlayer&) { Note("complete"); };
    p.OnProgress = [this](TCustomSlidePlayer& s) {
      Note("progress" + std::to_string(s.Progress()));
    };
    if (logFrames)
      p.OnAfterNewFrame = [this](TCustomSlidePlayer& s, gdi::Bitmap&, gdi::Bitmap&) {
        std::lock_guard lk(m);
        frames.push_back(s.Progress());
      };
  }
  void Note(const std::string& s) {
    std::lock_guard lk(m);
    log.push_back(s);
  }
  int Count(const std::string& s) {
    std::lock_guard lk(m);
    return int(std::count(log.begin(), log.end(), s));
  }
};

std::vector<int> Seq(int from, int step, int to) {
  std::vector<int> v;
  for (int i = from; step > 0 ? i < to : i > to; i += step) v.push_back(i);
  v.push_back(to);
  return v;
}

}  // namespace

TEST(PlayerSetters, StepStyleAndDefaults) {
  HandClock c;
  HeadlessWindow w(c, 100, 100);
  TCustomSlidePlayer p(w, c);
  EXPECT_EQ(p.Style(), 51);
  EXPECT_EQ(p.Step(), 4);
  EXPECT_EQ(p.Delay(), 40);
  EXPECT_EQ(p.BgMode(), bmTiled);
  EXPECT_TRUE(p.Threaded());
  EXPECT_TRUE(p.OverDraw());
  for (auto [in, out] : {std::pair{0, 1}, {1, 1}, {100, 100}, {101, 99}, {250, 99}}) {
    p.SetStep(uint16_t(in));
    EXPECT_EQ(p.Step(), out) << in;
  }
  p.SetStyle(173);
  EXPECT_EQ(p.Style(), 51);
  p.SetStyleName("EXPAND FROM BOTTOM");
  EXPECT_EQ(p.Style(), 18);
  p.SetStyleName("no such effect");
  EXPECT_EQ(p.Style(), 18);
  p.SetStyleName("custom");
  EXPECT_EQ(p.StyleName(), "Custom");
  // Idle: setting the progress is ignored; Stop and Clear do nothing.
  p.SetProgress(50);
  EXPECT_EQ(p.Progress(), 0);
  p.Stop();
  p.Clear();
  EXPECT_FALSE(p.Busy());
}

// Threaded transitions under the virtual clock: the progress of every frame, and when.
TEST(PlayerClock, ProgressSequences) {
  struct Case {
    int step;
    bool reverse;
    std::vector<int> want;
  };
  const Case cases[] = {
      {4, false, Seq(4, 4, 100)}, {3, false, Seq(3, 3, 100)}, {99, false, {99, 100}},
      {100, false, {100}},        {250, false, {99, 100}},    {4, true, Seq(96, -4, 0)},
  };
  for (const Case& k : cases) {
    Rig<qclock::VirtualClock> r;
    r.p.SetStep(uint16_t(k.step));
    r.p.SetReverse(k.reverse);
    r.p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Pattern(40, 30)));
    std::vector<uint32_t> times;
    r.p.OnBeforeNewFrame = [&](TCustomSlidePlayer&, gdi::Bitmap&, gdi::Bitmap&) {
      times.push_back(uint32_t(r.clock.Elapsed()));
    };
    r.p.Execute();
    EXPECT_EQ(r.p.Progress(), k.reverse ? 100 : 0);
    ASSERT_TRUE(r.clock.RunUntil([&] { return !r.p.Busy(); }, 60000)) << k.step;
    EXPECT_EQ(r.frames, k.want) << "step " << k.step << " reverse " << k.reverse;
    for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], 40 * (i + 1));
    // The frame at its end is kept: the picture forward, the base frame reversed.
    EXPECT_EQ(r.p.Display().Pixel(3, 3), k.reverse ? 0u : testsupport::Pattern(40, 30).Pixel(3, 3));
  }
}

TEST(PlayerClock, EventOrderOfACompleteTransition) {
  Rig<qclock::VirtualClock> r;
  r.p.SetStep(50);
  r.p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Solid(20, 20, 0x123456)));
  r.p.OnAfterNewFrame = [&](TCustomSlidePlayer& s, gdi::Bitmap&, gdi::Bitmap&) {
    r.Note("frame" + std::to_string(s.Progress()));
  };
  r.p.Execute();
  EXPECT_TRUE(r.p.Busy());
  r.p.Execute();  // ignored while busy
  r.clock.RunUntil([&] { return !r.p.Busy(); }, 10000);
  EXPECT_EQ(r.log, (std::vector<std::string>{"start", "frame50", "progress50", "frame100",
                                             "progress100", "complete", "stop"}));
}

// Timer ticks at chosen times: ExactTiming scales the step by the time that passed.
TEST(PlayerClock, ExactTimingSteps) {
  Rig<HandClock> r;
  r.p.SetExactTiming(true);
  r.p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Solid(20, 20, 1)));
  r.p.Execute();  // at 1000
  ASSERT_EQ(r.clock.Period(), 40u);
  r.clock.Tick(1100);  // 100 ms: 10
  r.clock.Tick(1105);  // 5 ms: 0.5 rounds up to 1
  r.clock.Tick(1109);  // 4 ms: 0, no frame
  EXPECT_EQ(r.frames, (std::vector<int>{10, 11}));
  // Delay 0 while running: no time to scale by, so whole steps instead of a division by 0.
  r.p.SetDelay(0);
  r.clock.Tick(1200);
  r.clock.Tick(1201);
  EXPECT_EQ(r.frames, (std::vector<int>{10, 11, 15, 19}));
  r.p.Stop();
}

TEST(PlayerClock, DelayIsBoundedByTheTimerWhenItStarts) {
  for (auto [delay, period] : {std::pair{0, 1}, {5, 5}, {30, 30}}) {
    Rig<HandClock> r;
    r.p.SetDelay(uint16_t(delay));
    r.p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Solid(4, 4, 1)));
    r.p.Execute();
    EXPECT_EQ(r.clock.Period(), uint32_t(period));
    EXPECT_EQ(r.p.Delay(), period);
    r.p.Stop();
  }
}

TEST(PlayerStop, StopLeavesTheFrameAndFiresOnlyOnStop) {
  Rig<HandClock> r;
  r.p.SetStyle(5);
  const gdi::Bitmap img = testsupport::Pattern(40, 20);
  r.p.Picture().SetGraphic(GraphicFromBitmap(img));
  r.p.Execute();
  r.clock.Tick(1040);
  r.clock.Tick(1080);
  const gdi::Bitmap shown = r.p.Display().Clone();
  r.p.Stop();
  r.clock.ProcessMessages();
  EXPECT_FALSE(r.p.Busy());
  EXPECT_EQ(r.clock.TimerCount(), 0u);
  EXPECT_TRUE(testsupport::Equal(r.p.Display(), shown));
  EXPECT_FALSE(testsupport::Equal(r.p.Display(), img));
  EXPECT_EQ(r.Count("stop"), 1);
  EXPECT_EQ(r.Count("complete"), 0);
  r.p.Stop();
  EXPECT_EQ(r.Count("stop"), 1);
}

// The end is posted, then Stop ends the transition and a new one starts before the message
// is handled: the message must not end the new one.
TEST(PlayerStop, StaleCompleteMessageIsIgnored) {
  Rig<HandClock> r;
  r.p.SetStep(100);
  r.p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Solid(10, 10, 7)));
  r.p.Execute();
  r.clock.Tick(1040);  // 100: timer gone, SPM_COMPLETE queued
  EXPECT_TRUE(r.p.Busy());
  EXPECT_EQ(r.clock.TimerCount(), 0u);
  r.p.Stop();
  r.p.Execute();
  r.clock.ProcessMessages();
  EXPECT_TRUE(r.p.Busy());
  EXPECT_EQ(r.Count("complete"), 0);
  EXPECT_EQ(r.Count("stop"), 1);
  r.clock.Tick(1080);
  r.clock.ProcessMessages();
  EXPECT_FALSE(r.p.Busy());
  EXPECT_EQ(r.Count("complete"), 1);
  EXPECT_EQ(r.Count("stop"), 2);
}

// A tick that passed the running test blocks on the player's lock while Stop frees the
// bitmaps; it must then build nothing and show nothing.
TEST(PlayerStop, TickRacingStopBuildsNoFrame) {
  Rig<HandClock> r;
  r.p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Pattern(30, 30)));
  r.p.Execute();
  auto cb = r.clock.Callback();
  ASSERT_TRUE(cb);
  r.clock.ProcessMessages();  // the first paint
  const gdi::Bitmap surface = r.win.Surface().Clone();
  std::thread tick;
  {
    std::lock_guard lk(r.p.Lock());
    tick = std::thread([&] {
      r.clock.now = 1040;
      (*cb)();
    });
    while (r.p.Progress() != 4) std::this_thread::yield();
    r.p.Stop();
  }
  tick.join();
  r.clock.ProcessMessages();
  EXPECT_TRUE(r.frames.empty());
  EXPECT_EQ(r.Count("progress4"), 0);
  EXPECT_TRUE(testsupport::Equal(r.win.Surface(), surface));
  EXPECT_EQ(r.Count("stop"), 1);
}

// Without threads: a Stop handled while the loop waits ends the transition once, and the
// loop returns without ending it again.
TEST(PlayerStop, StopFromAMessageInsideTheLoop) {
  Rig<qclock::VirtualClock> r;
  r.p.SetThreaded(false);
  r.p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Solid(10, 10, 9)));
  r.p.OnProgress = [&](TCustomSlidePlayer& s) {
    r.Note("progress" + std::to_string(s.Progress()));
    if (s.Progress() == 20) r.clock.Post([&] { r.p.Stop(); });
  };
  r.p.Execute();  // returns when the loop ends
  EXPECT_FALSE(r.p.Busy());
  EXPECT_EQ(r.frames, Seq(4, 4, 20));
  EXPECT_EQ(r.Count("stop"), 1);
  EXPECT_EQ(r.Count("complete"), 0);
  EXPECT_EQ(r.clock.Elapsed(), 160u);  // frames every 40 ms from 0
  // Without a Stop the loop runs to the end: OnProgress at once, then complete and stop.
  Rig<qclock::VirtualClock> q;
  q.p.SetThreaded(false);
  q.p.SetStep(50);
  q.p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Solid(10, 10, 9)));
  q.p.Execute();
  EXPECT_EQ(q.log,
            (std::vector<std::string>{"start", "progress50", "progress100", "complete", "stop"}));
}

TEST(PlayerManual, CallerDrivesTheProgress) {
  Rig<HandClock> r;
  r.p.SetManual(true);
  r.p.SetColor(0x0000FF);
  const gdi::Bitmap img = testsupport::Pattern(20, 10);
  r.p.Picture().SetGraphic(GraphicFromBitmap(img));
  r.p.BgPicture().Clear();
  r.p.Execute();
  EXPECT_TRUE(r.p.Busy());
  EXPECT_EQ(r.clock.TimerCount(), 0u);
  EXPECT_EQ(r.log, std::vector<std::string>{"start"});
  EXPECT_TRUE(testsupport::Equal(r.p.Display(), testsupport::Solid(20, 10, 0x0000FF)));
  r.p.SetProgress(150);
  EXPECT_EQ(r.p.Progress(), 100);
  EXPECT_TRUE(testsupport::Equal(r.p.Display(), img));
  EXPECT_EQ(r.log.back(), "progress100");  // at once, not posted
  EXPECT_TRUE(r.p.Busy());
  // A style change rebuilds the current frame.
  r.p.SetProgress(50);
  r.p.SetStyle(5);
  const gdi::Bitmap at50 = r.p.Display().Clone();
  r.p.SetStyle(6);
  EXPECT_FALSE(testsupport::Equal(r.p.Display(), at50));
  // Switching manual off resumes the clock from the current progress.
  r.p.SetManual(false);
  ASSERT_EQ(r.clock.TimerCount(), 1u);
  r.clock.Tick(1040);
  EXPECT_EQ(r.frames.back(), 54);
  r.p.Stop();
  EXPECT_EQ(r.Count("complete"), 0);
}

TEST(PlayerOverDraw, BaseFromTheLastFrameOnlyForEqualSizes) {
  Rig<HandClock> r;
  r.p.SetManual(true);
  r.p.SetColor(0x00FF00);
  const gdi::Bitmap a = testsupport::Pattern(30, 20, 1), b = testsupport::Pattern(30, 20, 2);
  gdi::Bitmap base;
  r.p.OnStart = [&](TCustomSlidePlayer&, gdi::Bitmap&, gdi::Bitmap& screen) {
    base = screen.Clone();
  };
  for (const gdi::Bitmap* pic : {&a, &b}) {
    r.p.Picture().SetGraphic(GraphicFromBitmap(*pic));
    r.p.Execute();
    r.p.SetProgress(100);
    r.p.Stop();
  }
  EXPECT_TRUE(testsupport::Equal(base, a));
  r.p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Pattern(31, 20)));
  r.p.Execute();
  EXPECT_TRUE(testsupport::Equal(base, testsupport::Solid(31, 20, 0x00FF00)));
  r.p.Stop();
  r.p.SetOverDraw(false);
  r.p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Pattern(31, 20)));
  r.p.Execute();
  EXPECT_TRUE(testsupport::Equal(base, testsupport::Solid(31, 20, 0x00FF00)));
  r.p.Stop();
}

// The main window replaces Picture inside OnStart; the running transition keeps its own.
TEST(PlayerEvents, PictureReplacedInOnStart) {
  Rig<qclock::VirtualClock> r;
  r.p.SetStep(50);
  const gdi::Bitmap a = testsupport::Pattern(16, 16, 1);
  r.p.Picture().SetGraphic(GraphicFromBitmap(a));
  r.p.OnChange = [&](TCustomSlidePlayer&) { r.Note("change"); };
  r.p.OnStart = [&](TCustomSlidePlayer& s, gdi::Bitmap&, gdi::Bitmap&) {
    s.Picture().SetGraphic(GraphicFromBitmap(testsupport::Pattern(8, 8, 2)));
  };
  r.p.Execute();
  r.clock.RunUntil([&] { return !r.p.Busy(); }, 10000);
  EXPECT_EQ(r.Count("change"), 1);
  EXPECT_TRUE(testsupport::Equal(r.p.Display(), a));
}

// Frames 0 and 100 need no effect; style 0 draws through OnCustomDraw for 1..99 only.
TEST(PlayerFrames, CustomStyleAndTheEnds) {
  Rig<HandClock> r;
  r.p.SetManual(true);
  r.p.SetStyle(0);
  const gdi::Bitmap img = testsupport::Pattern(12, 12);
  r.p.Picture().SetGraphic(GraphicFromBitmap(img));
  int before = 0, custom = 0;
  r.p.OnBeforeNewFrame = [&](TCustomSlidePlayer&, gdi::Bitmap&, gdi::Bitmap&) { ++before; };
  r.p.Execute();
  const gdi::Bitmap base = r.p.Display().Clone();
  r.p.SetProgress(30);  // no handler: the base frame
  EXPECT_TRUE(testsupport::Equal(r.p.Display(), base));
  r.p.OnCustomDraw = [&](TCustomSlidePlayer&, gdi::Bitmap& pic, gdi::Bitmap& screen) {
    ++custom;
    gdi::BitBlt(screen, 0, 0, 6, 12, pic, 0, 0);
  };
  r.p.SetProgress(40);
  EXPECT_EQ(r.p.Display().Pixel(5, 5), img.Pixel(5, 5));
  EXPECT_EQ(r.p.Display().Pixel(6, 5), base.Pixel(6, 5));
  r.p.SetProgress(100);
  EXPECT_TRUE(testsupport::Equal(r.p.Display(), img));
  r.p.SetProgress(0);
  EXPECT_TRUE(testsupport::Equal(r.p.Display(), base));
  EXPECT_EQ(custom, 1);
  // The first frame is the one the background refresh of the preparation builds.
  EXPECT_EQ(before, 5);
  EXPECT_EQ(r.frames, (std::vector<int>{0, 30, 40, 100, 0}));
  r.p.Stop();
}

TEST(PlayerFrames, ProgressShares) {
  struct Case {
    int w, h, p, x, y;
  };
  for (Case c : {Case{400, 300, 50, 200, 150},
                 {300, 400, 33, 99, 132},
                 {640, 480, 99, 634, 476},
                 {480, 640, 1, 5, 6},
                 {200, 200, 37, 74, 74}}) {
    const effects::ProgressShare s = effects::ComputeShare(c.w, c.h, c.p);
    EXPECT_EQ(s.X, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(s.Y, c.y) << c.w << "x" << c.h;
  }
}

// Destroying the player during a threaded transition fires nothing and leaves no timer.
TEST(PlayerLife, DestructionDuringATransition) {
  HandClock c;
  HeadlessWindow w(c, 50, 50);
  int events = 0;
  {
    TCustomSlidePlayer p(w, c);
    p.OnStop = p.OnComplete = p.OnProgress = [&](TCustomSlidePlayer&) { ++events; };
    p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Solid(10, 10, 3)));
    p.Execute();
    c.Tick(1040);
    ASSERT_EQ(c.TimerCount(), 1u);
  }
  EXPECT_EQ(c.TimerCount(), 0u);
  c.ProcessMessages();  // the posted progress finds no player
  EXPECT_EQ(events, 0);

  qclock::RealClock rc;
  HeadlessWindow rw(rc, 50, 50);
  {
    TCustomSlidePlayer p(rw, rc);
    p.SetDelay(1);
    p.SetStep(1);
    p.OnStop = [&](TCustomSlidePlayer&) { ++events; };
    p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Solid(64, 64, 3)));
    p.Execute();
    while (p.Progress() < 5) std::this_thread::yield();
  }
  rc.RunFor(10);
  EXPECT_EQ(events, 0);
}

// The same threaded transition under the real and the virtual clock builds the same frames.
TEST(PlayerClock, RealAndVirtualClocksBuildTheSameFrames) {
  auto run = [](qclock::Clock& clock, auto drive) {
    HeadlessWindow w(clock, 90, 70);
    TCustomSlidePlayer p(w, clock);
    p.SetStyle(5);
    p.SetDelay(2);
    p.SetStep(7);
    p.SetCenter(true);
    p.SetProportional(true);
    std::vector<std::pair<int, uint64_t>> frames;
    p.OnAfterNewFrame = [&](TCustomSlidePlayer& s, gdi::Bitmap&, gdi::Bitmap& screen) {
      uint64_t h = 1469598103934665603ull;
      for (size_t i = 0; i < size_t(screen.Width()) * screen.Height(); ++i)
        h = (h ^ screen.Bits()[i]) * 1099511628211ull;
      frames.push_back({s.Progress(), h});
    };
    p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Pattern(120, 80)));
    p.Execute();
    drive([&] { return !p.Busy(); });
    w.PaintPending();
    return std::pair{frames, w.Surface().Clone()};
  };
  qclock::RealClock real;
  qclock::VirtualClock virt;
  auto a = run(real, [&](auto done) { ASSERT_TRUE(real.RunUntil(done, 20000)); });
  auto b = run(virt, [&](auto done) { ASSERT_TRUE(virt.RunUntil(done, 20000)); });
  ASSERT_EQ(a.first.size(), 15u);
  EXPECT_EQ(a.first, b.first);
  EXPECT_TRUE(testsupport::Equal(a.second, b.second));
}

namespace {

// The frames of one transition of style to a pattern, under a virtual clock, as hashes; before
// it, a plain transition to another pattern, or (history) several that draw from the process
// generator and end on that pattern, so both start from the same frame.
std::vector<uint64_t> SeededFrames(int style, std::optional<uint32_t> seed, int history) {
  qclock::VirtualClock clock;
  HeadlessWindow w(clock, 120, 80);
  TCustomSlidePlayer p(w, clock);
  p.SetStep(10);
  std::vector<uint64_t> frames;
  auto run = [&](int s, int pattern) {
    p.SetStyle(s);
    p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Pattern(120, 80, pattern)));
    p.Execute();
    ASSERT_TRUE(clock.RunUntil([&] { return !p.Busy(); }, 20000));
  };
  for (int i = history; i > 0; --i) run(65, i);
  run(history ? 65 : 1, 0);
  p.SetTransitionSeed(seed);
  p.OnAfterNewFrame = [&](TCustomSlidePlayer&, gdi::Bitmap&, gdi::Bitmap& screen) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size_t(screen.Width()) * size_t(screen.Height()); ++i)
      h = (h ^ screen.Bits()[i]) * 1099511628211ull;
    frames.push_back(h);
  };
  run(style, 7);
  return frames;
}

}  // namespace

TEST(PlayerSeed, TheTransitionSeedAloneDecidesItsRandomPatterns) {
  gdi::RandSeedGuard keep;
  // Shreds, speckles (the process generator), random squares, Dissolve, Channel Mix and a
  // sweep (Image's handle).
  for (int style : {65, 104, 124, 128, 169, 172, 150}) {
    SCOPED_TRACE(style);
    gdi::SetRandSeed(11);
    const std::vector<uint64_t> fresh = SeededFrames(style, 42, 0);
    EXPECT_EQ(gdi::RandSeed(), 11u);  // the process generator is left alone
    gdi::SetRandSeed(99);
    EXPECT_EQ(SeededFrames(style, 42, 3), fresh);  // whatever ran and drew before
    if (style != 150) {
      EXPECT_NE(SeededFrames(style, 43, 0), fresh);
    }
  }
  // Without a seed the process generator decides, as in the window.
  gdi::SetRandSeed(5);
  const std::vector<uint64_t> a = SeededFrames(65, std::nullopt, 0);
  EXPECT_NE(gdi::RandSeed(), 5u);
  gdi::SetRandSeed(6);
  EXPECT_NE(SeededFrames(65, std::nullopt, 0), a);
}
