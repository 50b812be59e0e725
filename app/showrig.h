// A slideshow without a window, wired as the main window wires it: the virtual clock, a headless
// window of the player's size, the player set up as the window has it, the slideshow timer and
// the show, whose transitions drive the show (and the pan and zoom, when it moves). The
// renderer films one; tests play one.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "app/showcompose.h"
#include "app/showsetup.h"
#include "app/slideshow.h"
#include "platform/clock/virtualclock.h"
#include "player/headless.h"
#include "player/slideplayer.h"

namespace app {

class ShowRig {
 public:
  // A player of width x height; interval: the hold of an entry without one of its own.
  ShowRig(int32_t width, int32_t height, uint32_t interval, TSlideShowHost& host);
  ~ShowRig();
  ShowRig(const ShowRig&) = delete;
  ShowRig& operator=(const ShowRig&) = delete;

  // Pan and zoom from now on: the picture of each transition moves (TShowMotion).
  void EnableMotion();
  // The pan and zoom, once enabled (else null).
  TShowMotion* Motion() const { return motion_.get(); }

  qclock::VirtualClock clock;
  player::HeadlessWindow window;
  player::TCustomSlidePlayer player;
  ClockShowTimer timer;
  TSlideShow show;
  // Called as each transition starts, after the show has loaded the next picture.
  std::function<void()> OnTransitionStarted;

 private:
  std::unique_ptr<TShowMotion> motion_;
};

}  // namespace app
