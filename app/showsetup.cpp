#include "app/showsetup.h"

#include <algorithm>

#include "platform/picture/bgtile.h"

namespace app {

void ConfigurePlayerLikeMainWindow(player::TCustomSlidePlayer& p) {
  p.SetColor(gdi::clBlack);
  p.SetDelay(30);
  p.SetFrameColor(gdi::clGray);
  p.SetFrameWidth(1);
  p.SetProportional(true);
  p.SetStyle(0);
  p.BgPicture().SetGraphic(BackgroundTile());
  p.SetBgMode(player::bmTiled);
  p.SetStep(5);
  p.SetExactTiming(false);
  p.SetCenter(true);
}

void ClockShowTimer::SetEnabled(bool on) {
  if (on == (id_ != 0)) return;
  if (on) {
    // A timer the clock refused would never tick and the show would never end: every interval
    // is one the clocks take.
    const uint32_t ms =
        std::clamp<uint32_t>(NextInterval ? NextInterval() : interval_, 1, qclock::kMaxPeriod);
    id_ = clock_.SetGuiTimer(ms, [this] {
      if (OnTimer) OnTimer();
    });
  } else {
    clock_.KillGuiTimer(id_);
    id_ = 0;
  }
}

}  // namespace app
