// Threaded transitions under the real clock while the GUI thread stops, starts, resizes and
// changes styles, and a reader copies the surface the way the recorder will. Meant for the
// ThreadSanitizer build, where any unguarded sharing shows up.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock/realclock.h"
#include "platform/gdi/random.h"
#include "player/headless.h"
#include "player/slideplayer.h"
#include "tests/support/testsupport.h"

using namespace player;

TEST(PlayerStress, StopExecuteResizeAndStylesDuringThreadedTransitions) {
  qclock::RealClock clock;
  HeadlessWindow win(clock, 160, 120);
  std::atomic<int> starts{0}, stops{0}, completes{0}, frames{0};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    gdi::Bitmap copy;
    while (!done) {
      {
        std::lock_guard lk(win.Surface().CanvasLock());
        copy.Assign(win.Surface());
      }
      std::this_thread::yield();
    }
  });
  {
    TCustomSlidePlayer p(win, clock);
    p.SetDelay(1);
    p.SetStep(3);
    p.SetCenter(true);
    p.BgPicture().SetGraphic(GraphicFromBitmap(testsupport::Pattern(13, 11, 3)));
    p.OnStart = [&](TCustomSlidePlayer&, gdi::Bitmap&, gdi::Bitmap&) { ++starts; };
    p.OnStop = [&](TCustomSlidePlayer&) { ++stops; };
    p.OnComplete = [&](TCustomSlidePlayer&) { ++completes; };
    p.OnAfterNewFrame = [&](TCustomSlidePlayer&, gdi::Bitmap&, gdi::Bitmap&) { ++frames; };
    std::shared_ptr<const TGraphic> pics[] = {GraphicFromBitmap(testsupport::Pattern(80, 60, 1)),
                                              GraphicFromBitmap(testsupport::Pattern(80, 60, 2)),
                                              GraphicFromBitmap(testsupport::Pattern(50, 90, 3))};
    gdi::TRandom rnd(12345);
    for (int i = 0; i < 400; ++i) {
      switch (rnd.Random(8)) {
        case 0: p.Stop(); break;
        case 1:
        case 2:
          p.Picture().SetGraphic(pics[rnd.Random(3)]);
          p.Execute();
          break;
        case 3: win.Resize(100 + rnd.Random(100), 80 + rnd.Random(80)); break;
        case 4: p.SetStyle(1 + rnd.Random(60)); break;
        case 5:
          p.SetProportional(rnd.Random(2));
          p.SetBgMode(TBackgroundMode(rnd.Random(4)));
          break;
        case 6:
          p.Stop();
          p.Execute();
          break;
        default: break;
      }
      clock.ProcessMessages();
    }
    p.Execute();
    // The last transition runs to its end while the reader keeps copying.
    EXPECT_TRUE(clock.RunUntil([&] { return !p.Busy(); }, 20000));
  }
  done = true;
  reader.join();
  EXPECT_GT(starts, 10);
  EXPECT_GT(frames, 0);
  EXPECT_EQ(starts, stops);
  EXPECT_GE(completes, 1);
  EXPECT_LE(completes, stops);
}
