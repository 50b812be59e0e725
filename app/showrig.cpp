#include "app/showrig.h"

#include "effects/registry.h"

namespace app {

ShowRig::ShowRig(int32_t width, int32_t height, uint32_t interval, TSlideShowHost& host)
    : window(clock, width, height),
      player(window, clock),
      timer(clock, interval),
      show(player, timer, host) {
  ConfigurePlayerLikeMainWindow(player);
  player.OnStart = [this](player::TCustomSlidePlayer&, gdi::Bitmap&, gdi::Bitmap&) {
    if (motion_) motion_->Started();  // before the next picture replaces this one
    show.TransitionStarted();
    if (OnTransitionStarted) OnTransitionStarted();
  };
  player.OnStop = [this](player::TCustomSlidePlayer&) { show.TransitionStopped(); };
  show.StyleCount = effects::kEffectCount;
  show.Order = PlayOrder::Sequential;
}

ShowRig::~ShowRig() {
  // The player outlives the show: no event of its end reaches the show gone.
  player.OnStart = nullptr;
  player.OnStop = nullptr;
}

void ShowRig::EnableMotion() {
  if (!motion_) motion_ = std::make_unique<TShowMotion>(player, clock);
}

}  // namespace app
