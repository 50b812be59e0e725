#include "app/showcompose.h"

#include <mutex>

namespace app {

PrepareFn ComposeFor(const ShowComposition& show, int index, const std::string& caption,
                     const std::string& title) {
  ShowComposition c = show;
  c.options.caption = caption;
  return [c, index, title](GraphicPtr g) -> GraphicPtr {
    if (!g) return compose::TitleCard(title, c.options, c.width, c.height);
    const double margin = c.motion == compose::Motion::None ? 1.0 : 1.0 + c.amount;
    auto scene = std::make_shared<const compose::Scene>(*g, c.options, c.width, c.height, margin);
    if (scene->CaptionCut() && c.captionCut) c.captionCut(index);
    if (c.motion == compose::Motion::None)
      return std::make_shared<TBitmapGraphic>(scene->Frame(), false);
    const compose::MotionPath path =
        compose::PathFor(c.motion, c.amount, c.seed, index, scene->Place(), c.durationMs);
    return std::make_shared<compose::MotionPicture>(std::move(scene), path);
  };
}

TShowMotion::TShowMotion(player::TCustomSlidePlayer& player, qclock::Clock& clock)
    : player_(player), clock_(clock) {
  player_.OnBeforeNewFrame = [this](player::TCustomSlidePlayer&, gdi::Bitmap& picture,
                                    gdi::Bitmap&) {
    // The new picture moves during its own transition too.
    if (current_ && picture.Width() == current_->Width() && picture.Height() == current_->Height())
      current_->RenderAt(picture, clock_.Now() - start_);
  };
  player_.OnIdleFrame = [this](gdi::Bitmap& display) {
    if (!current_ || display.Width() != current_->Width() || display.Height() != current_->Height())
      return false;
    current_->RenderAt(display, clock_.Now() - start_);
    return true;
  };
}

TShowMotion::~TShowMotion() {
  std::lock_guard lk(player_.Lock());
  player_.OnBeforeNewFrame = nullptr;
  player_.OnIdleFrame = nullptr;
}

void TShowMotion::Started() {
  std::lock_guard lk(player_.Lock());
  current_ = std::dynamic_pointer_cast<const compose::MotionPicture>(player_.Picture().Graphic());
  start_ = clock_.Now();
}

bool TShowMotion::Moving() const {
  std::lock_guard lk(player_.Lock());
  return current_ && clock_.Now() - start_ <= current_->Path().durationMs;
}

uint32_t MotionDuration(int step, int delay, uint32_t interval) {
  const int s = step < 1 ? 1 : step;
  return uint32_t((100 + s - 1) / s) * uint32_t(delay) + interval;
}

}  // namespace app
