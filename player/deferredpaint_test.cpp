// A player that defers its frames: the surface gets each frame only when it is brought up to
// date, and then holds what painting every frame at once would have left.
#include <gtest/gtest.h>

#include "platform/clock/virtualclock.h"
#include "player/headless.h"
#include "player/slideplayer.h"
#include "tests/support/testsupport.h"

namespace {

struct Rig {
  qclock::VirtualClock clock;
  player::HeadlessWindow wnd{clock, 90, 70};
  player::TCustomSlidePlayer p{wnd, clock};
  explicit Rig(bool deferred) {
    p.SetDeferredPaint(deferred);
    p.SetCenter(true);
    p.SetStyle(5);
    p.SetManual(true);
    p.Picture().SetGraphic(GraphicFromBitmap(testsupport::Pattern(60, 40)));
    p.Execute();
    wnd.PaintPending();
  }
};

}  // namespace

TEST(DeferredPaint, SurfaceMatchesPaintingEveryFrame) {
  Rig eager(false), lazy(true);
  for (int progress : {10, 35, 60, 100}) {
    eager.p.SetProgress(progress);
    const gdi::Bitmap before = lazy.wnd.Surface().Clone();
    lazy.p.SetProgress(progress);
    EXPECT_TRUE(testsupport::Equal(lazy.wnd.Surface(), before))
        << "painted before it was asked for";
    lazy.wnd.UpdateSurface();
    EXPECT_TRUE(testsupport::Equal(lazy.wnd.Surface(), eager.wnd.Surface())) << progress;
  }
  lazy.p.Stop();
  lazy.wnd.UpdateSurface();  // nothing pending: no change, no fault
  EXPECT_TRUE(testsupport::Equal(lazy.wnd.Surface(), eager.wnd.Surface()));
}

// A picture that moves (OnStepPicture) keeps building on demand: only the frame painted is
// built, and it shows the picture as it stood at its own step, though built later.
TEST(DeferredPaint, AMovingPictureIsBuiltOnDemandAtItsStepsTime) {
  {  // this thread's stretch scratch made, as a render's first frames make it
    gdi::Bitmap small(4, 4), large(8, 8);
    gdi::StretchBlt(large, 0, 0, 8, 8, small, 0, 0, 4, 4);
  }
  ASSERT_TRUE(gdi::StretchScratchReady());
  Rig eager(false), lazy(true);
  lazy.p.SetBuildOnDemand(true);
  std::vector<uint32_t> built;
  for (Rig* r : {&eager, &lazy})
    r->p.OnStepPicture = [r, &built, &lazy](gdi::Bitmap& picture, uint32_t stepTime) {
      if (r == &lazy) built.push_back(stepTime);
      picture.Fill(0x000101 * (stepTime % 200));  // a picture that changes with the time
    };
  for (int progress : {10, 35, 60}) {
    eager.clock.Advance(40);
    lazy.clock.Advance(40);
    eager.p.SetProgress(progress);
    lazy.p.SetProgress(progress);
  }
  lazy.clock.Advance(500);  // painted long after its step
  eager.wnd.UpdateSurface();
  lazy.wnd.UpdateSurface();
  EXPECT_EQ(built, (std::vector<uint32_t>{120})) << "only the frame painted, at its step's time";
  EXPECT_TRUE(testsupport::Equal(lazy.wnd.Surface(), eager.wnd.Surface()));
}
