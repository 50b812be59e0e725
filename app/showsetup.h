// What the main window and the renderer set up alike: the player's settings as the window
// gives them, and the slideshow timer on a clock.
#pragma once
#include <cstdint>
#include <functional>

#include "app/slideshow.h"
#include "platform/clock/clock.h"
#include "player/slideplayer.h"

namespace app {

// The player as the main window has it once shown: black, frame line of 1 gray pixel,
// proportional, centred, not stretched, step 5, delay 30, no exact timing, style 0, the
// background tile.
void ConfigurePlayerLikeMainWindow(player::TCustomSlidePlayer& p);

// The slideshow timer as a GUI timer of a clock (ticks on the thread that drives it).
class ClockShowTimer : public TShowTimer {
 public:
  ClockShowTimer(qclock::Clock& clock, uint32_t interval) : clock_(clock), interval_(interval) {}
  ~ClockShowTimer() override { SetEnabled(false); }
  void SetEnabled(bool on) override;
  void SetInterval(uint32_t ms) override { interval_ = ms ? ms : base_; }
  bool Enabled() const override { return id_ != 0; }
  uint32_t Interval() const { return interval_; }
  // When set, each enabling asks it for the interval until the next tick (a hold of its own
  // for every picture).
  std::function<uint32_t()> NextInterval;

 private:
  qclock::Clock& clock_;
  uint32_t interval_;
  uint32_t base_ = interval_;  // the interval when an entry has none of its own
  qclock::TimerId id_ = 0;
};

}  // namespace app
