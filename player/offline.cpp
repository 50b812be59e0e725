/*
 * Builds transition frames by driving a player in a window of the pictures' size on a virtual
 * clock. A first transition jumps straight to the base picture and leaves it in Display, so the
 * second one starts from it. That second run either stops at one progress in manual mode or is
 * stepped by the clock, handing each frame to a callback.
 */
#include "player/offline.h"

#include <stdexcept>

#include "platform/clock/virtualclock.h"
#include "player/headless.h"
#include "player/slideplayer.h"

namespace player {

namespace {

struct Offline {
  qclock::VirtualClock clock;
  HeadlessWindow win;
  TCustomSlidePlayer p;

  explicit Offline(const OfflineTransition& t)
      : win(clock, t.image->Width(), t.image->Height()), p(win, clock) {
    if (t.base->Width() != t.image->Width() || t.base->Height() != t.image->Height())
      throw std::invalid_argument("the two pictures differ in size");
    p.SetColor(t.color);
    // Nobody reads the window's surface: the frames are taken from Display.
    p.SetDeferredPaint(true);
    p.SetManual(true);
    p.Picture().SetGraphic(t.base);
    p.Execute();
    // At 100 the frame is a plain copy of the picture, so no style is needed yet.
    p.SetProgress(100);
    p.Stop();
    p.SetStyle(t.style);
    p.Picture().SetGraphic(t.image);
    const uint32_t handle = t.handle;
    p.OnStart = [handle](TCustomSlidePlayer&, gdi::Bitmap& image, gdi::Bitmap&) {
      image.SetHandleValue(handle);
    };
  }
};

}  // namespace

gdi::Bitmap RenderFrame(const OfflineTransition& t, int progress) {
  Offline o(t);
  o.p.Execute();
  // Progress 0 builds nothing: Display already holds the base after Execute.
  o.p.SetProgress(progress);
  gdi::Bitmap out = o.p.Display().Clone();
  o.p.Stop();
  return out;
}

void RenderTransition(const OfflineTransition& t, int step,
                      const std::function<void(int, const gdi::Bitmap&)>& sink) {
  Offline o(t);
  o.p.SetManual(false);
  o.p.SetStep(uint16_t(step));
  auto start = o.p.OnStart;
  o.p.OnStart = [&](TCustomSlidePlayer& s, gdi::Bitmap& image, gdi::Bitmap& base) {
    // This handler replaces the one that sets the handle value, so it has to call it.
    start(s, image, base);
    sink(0, s.Display());
  };
  o.p.OnAfterNewFrame = [&](TCustomSlidePlayer& s, gdi::Bitmap&, gdi::Bitmap& screen) {
    sink(s.Progress(), screen);
  };
  o.p.Execute();
  o.clock.RunUntil([&] { return !o.p.Busy(); }, 24u * 3600u * 1000u);
  if (o.p.Busy()) throw std::runtime_error("the transition did not end");
}

}  // namespace player
