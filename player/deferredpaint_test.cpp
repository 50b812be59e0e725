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
