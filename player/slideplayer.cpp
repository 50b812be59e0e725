/*
 * Runs a transition from a base frame to a picture. Execute prepares the bitmaps, then progress
 * moves by a clock timer, by a loop that handles messages while it waits, or in manual mode by
 * calls of SetProgress. Each step builds a frame in Display and copies it to the window's surface,
 * at once or later when painting is deferred. FLock guards the bitmaps and the view against the
 * timer's thread. That thread does not end a transition itself: it posts a message, and
 * EndTransition frees the bitmaps and fires the closing events where messages are handled.
 */
#include "player/slideplayer.h"

#include <algorithm>
#include <climits>

#include "effects/rundeps.h"
#include "platform/gdi/mathutil.h"

namespace player {

using gdi::Rect;

TCustomSlidePlayer::TCustomSlidePlayer(IPlayerWindow& window, qclock::Clock& clock)
    : FWindow(window), FClock(clock) {
  FPicture.OnChange = [this] { PictureChanged(); };
  FBgPicture.OnChange = [this] { BgPictureChanged(); };
  FWindow.AttachPlayer(this);
}

TCustomSlidePlayer::~TCustomSlidePlayer() {
  // Set before Stop, so that ending a running transition here fires neither OnComplete nor OnStop.
  FDestroying = true;
  Stop();
  FPicture.OnChange = nullptr;
  FBgPicture.OnChange = nullptr;
  FWindow.AttachPlayer(nullptr);
}

bool TCustomSlidePlayer::Empty() const {
  auto g = FPicture.Graphic();
  return !g || g->Empty();
}

// --- Setters ---------------------------------------------------------------------------

void TCustomSlidePlayer::SetStyle(int v) {
  // Values outside the range are ignored, not clamped.
  if (v < 0 || v > effects::kMaxStyle || v == FStyle) return;
  FlushBuild();  // a frame still to be built is the old style's
  FStyle = effects::TShowStyle(v);
  if (FBusy && FManual && !FStopping) {
    std::lock_guard lk(FLock);
    if (BuildFrame()) FWindow.Invalidate(FViewRect);
  }
}

std::string TCustomSlidePlayer::StyleName() const {
  return std::string(effects::StyleNameOf(FStyle));
}

void TCustomSlidePlayer::SetStyleName(const std::string& name) {
  const int s = effects::FindStyle(name);
  if (s >= 0) SetStyle(s);
}

void TCustomSlidePlayer::SetStep(uint16_t v) {
  // Values above 100 are stored as 99, not 100.
  if (v == 0) v = 1;
  else if (v > 100) v = 99;
  FStep = v;
}

void TCustomSlidePlayer::SetManual(bool v) {
  if (v == FManual) return;
  FManual = v;
  StopTimer();
  // An idle player goes back to the start; a running transition keeps its progress and, once
  // manual mode is left, goes on from there.
  if (!FBusy) FProgress = FReverse ? 100 : 0;
  else if (!v) StartAnimation();
}

void TCustomSlidePlayer::SetCenter(bool v) {
  if (v == FCenter) return;
  FCenter = v;
  CalcViewRect();
  if (!FDisplay.IsEmpty()) FWindow.InvalidateAll();
}

void TCustomSlidePlayer::SetStretch(bool v) {
  if (v == FStretch) return;
  FStretch = v;
  CalcViewRect();
  if (!FDisplay.IsEmpty()) FWindow.InvalidateAll();
}

void TCustomSlidePlayer::SetProportional(bool v) {
  if (v == FProportional) return;
  FProportional = v;
  CalcViewRect();
  if (!FDisplay.IsEmpty()) FWindow.InvalidateAll();
}

void TCustomSlidePlayer::SetFrameWidth(int32_t v) {
  v = std::max(v, 0);
  if (v == FFrameWidth) return;
  FFrameWidth = v;
  // First the window, then the view: CalcViewRect reads the client size that AdjustSize may
  // change.
  if (FAutoSize) FWindow.AdjustSize();
  if (!FDisplay.IsEmpty()) {
    CalcViewRect();
    FWindow.InvalidateAll();
  }
}

void TCustomSlidePlayer::SetFrameColor(gdi::Color v) {
  if (v == FFrameColor) return;
  FFrameColor = v;
  if (FFrameWidth != 0 && !FDisplay.IsEmpty()) FWindow.InvalidateAll();
}

void TCustomSlidePlayer::SetColor(gdi::Color v) {
  if (v == FColor) return;
  FColor = v;
  FWindow.InvalidateAll();
}

void TCustomSlidePlayer::SetAutoSize(bool v) {
  if (v == FAutoSize) return;
  FAutoSize = v;
  if (v) FWindow.AdjustSize();
}

void TCustomSlidePlayer::SetBgMode(TBackgroundMode v) {
  if (v == FBgMode) return;
  FBgMode = v;
  if (FBgPicture.HasGraphic()) {
    if (FBaseIsBackground && FBase) UpdateBaseBackground();
    FWindow.InvalidateAll();
  }
}

void TCustomSlidePlayer::BgPictureChanged() {
  if (FBgMode == bmNone) return;
  if (FBaseIsBackground && FBase) UpdateBaseBackground();
  FWindow.InvalidateAll();
}

void TCustomSlidePlayer::PictureChanged() {
  if (FDestroying) return;
  if (FPicture.HasGraphic() && FAutoSize) FWindow.AdjustSize();
  DoChange();
}

// --- Events ------------------------------------------------------------------------------

void TCustomSlidePlayer::DoChange() {
  if (OnChange) OnChange(*this);
}
void TCustomSlidePlayer::DoProgress() {
  if (OnProgress) OnProgress(*this);
}
void TCustomSlidePlayer::DoCustomDraw(gdi::Bitmap& Picture, gdi::Bitmap& Screen) {
  if (OnCustomDraw) OnCustomDraw(*this, Picture, Screen);
}
void TCustomSlidePlayer::DoBeforeNewFrame(gdi::Bitmap& Picture, gdi::Bitmap& Screen) {
  if (OnBeforeNewFrame) OnBeforeNewFrame(*this, Picture, Screen);
}
void TCustomSlidePlayer::DoAfterNewFrame(gdi::Bitmap& Picture, gdi::Bitmap& Screen) {
  if (OnAfterNewFrame) OnAfterNewFrame(*this, Picture, Screen);
}
void TCustomSlidePlayer::DoComplete() {
  if (OnComplete) OnComplete(*this);
}
void TCustomSlidePlayer::DoStart(gdi::Bitmap& Picture, gdi::Bitmap& Screen) {
  if (OnStart) OnStart(*this, Picture, Screen);
}
void TCustomSlidePlayer::DoStop() {
  if (OnStop) OnStop(*this);
}

// --- The transition ----------------------------------------------------------------------

void TCustomSlidePlayer::Execute() {
  if (!FPicture.HasGraphic() || FBusy) return;
  FBusy = true;
  try {
    if (!FWindow.HandleAllocated()) FWindow.HandleNeeded();
    PrepareTransition();
    // An OnStart handler may already have stopped the transition or switched to manual mode.
    if (!FManual && !FStopping && FBusy) StartAnimation();
  } catch (...) {
    // Timer first, as its thread uses the bitmaps freed next; FBusy goes last, and Execute can
    // then be called again.
    StopTimer();
    {
      std::lock_guard lk(FLock);
      FImage.reset();
      FBase.reset();
    }
    FBusy = false;
    throw;
  }
}

void TCustomSlidePlayer::PrepareTransition() {
  auto graphic = FPicture.Graphic();
  const int32_t W = std::max(graphic->Width(), 0), H = std::max(graphic->Height(), 0);
  {
    std::lock_guard lk(FLock);
    // Tells a waiting StartAnimation loop that its transition is over, while clearing FEnding
    // makes HandleMessage ignore a leftover SPM_COMPLETE.
    ++FSerial;
    FEnding = false;
    if (FOverDraw && !FDisplay.IsEmpty() && FDisplay.Width() == W && FDisplay.Height() == H) {
      FBaseIsBackground = false;
      FBase = std::make_unique<gdi::Bitmap>(FDisplay.Clone());
    } else {
      FBaseIsBackground = true;
      FBase = std::make_unique<gdi::Bitmap>(W, H);
    }
    FImage = std::make_unique<gdi::Bitmap>(W, H);
    FRandom.reset();
    if (FTransitionSeed) {
      // Handle value and generator come from two values derived from one seed, so the same seed
      // starts both the same way again.
      const uint32_t h = gdi::SeedAt(*FTransitionSeed, 0, 1);
      FImage->SetHandleValue(h ? h : 1);  // a handle is never 0
      FRandom.emplace(gdi::SeedAt(*FTransitionSeed, 0, 2));
    }
    FImage->Fill(FColor);
    // Drawing never changes the picture, so its change notification cannot fire here.
    graphic->Draw(*FImage, 0, 0);
    FDisplay.SetSize(W, H);
    // Has to be set before CalcViewRect, which works from it.
    FImageRect = {0, 0, W, H};
    CalcViewRect();  // renders the background into FBase when it is the base
    gdi::BitBlt(FDisplay, 0, 0, W, H, *FBase, 0, 0);
    FProgress = FReverse ? 100 : 0;
    FStepTime = FClock.Now();
  }
  FWindow.InvalidateAll();
  DoStart(*FImage, *FBase);
}

void TCustomSlidePlayer::StartAnimation() {
  FLastTick = FClock.Now();
  if (FThreaded) {
    StartTimer();
    return;
  }
  const uint32_t serial = FSerial;
  // The loop also ends when the transition it drives has gone: a Stop handled while it
  // waited ends it completely, and what runs then is no longer ours.
  auto ours = [&] { return FBusy && FSerial == serial; };
  for (;;) {
    if (!ours() || !AdvanceProgress() || FManual || FStopping || !ours()) break;
    const uint32_t mark = FClock.Now() + FDelay;
    do {
      // Handled at least once per step, even with no delay, so the window stays responsive. The
      // signed difference in the loop's test survives the clock's wrap: for a mark of 16 and a
      // time of 0xFFFFFFF8 it is -24, still waiting.
      FWindow.ProcessMessages();
    } while (int32_t(FClock.Now() - mark) < 0 && ours() && !FStopping);
  }
  // Switching to manual mode leaves the loop but not the transition, which then stays open at its
  // progress.
  if (ours() && (FStopping || !FManual)) EndTransition();
}

void TCustomSlidePlayer::StartTimer() {
  if (FTimerID != 0 || !FWindow.HandleAllocated()) return;
  qclock::TimeCaps caps;
  if (!FClock.Caps(caps)) caps = {0, 0};
  uint16_t delay = FDelay;
  if (delay > caps.periodMax) delay = uint16_t(std::min<uint32_t>(caps.periodMax, 0xFFFF));
  // A tenth of the delay, but not finer than the clock allows: with a minimum of 1, a delay of 5
  // gives 0 and is raised to 1.
  FTimerResolution = delay / 10;
  if (FTimerResolution < caps.periodMin) {
    FTimerResolution = caps.periodMin;
    if (delay < caps.periodMin) delay = uint16_t(std::min<uint32_t>(caps.periodMin, 0xFFFF));
  }
  // The delay really used is kept, since exact timing scales by it.
  FDelay = delay;
  if (delay > 0) FTimerID = FClock.SetTimer(delay, FTimerResolution, [this] { TimerCallback(); });
}

void TCustomSlidePlayer::StopTimer() {
  // Stop and the timer's own end can get here together; the exchange lets just one of them kill
  // the timer.
  const qclock::TimerId id = FTimerID.exchange(0);
  if (id == 0) return;
  FClock.KillTimer(id);
  FClock.Sleep(0);
  // The barrier: a frame being built or shown on the timer's thread completes first.
  std::lock_guard lk(FLock);
}

void TCustomSlidePlayer::TimerCallback() {
  if (AdvanceProgress()) return;
  // Marked before the timer goes, so that a Stop racing this end clears it after us.
  FEnding = true;
  StopTimer();
  FWindow.Post({SPM_COMPLETE, 0, 0});
}

bool TCustomSlidePlayer::AdvanceProgress() {
  const uint32_t now = FClock.Now();
  int32_t s = FStep;
  if (FExactTiming) {
    const uint16_t delay = FDelay;
    // With no delay there is no time to scale by: a whole step per clock step.
    if (delay != 0) {
      const uint32_t dt = std::min<uint32_t>(now - FLastTick, INT32_MAX);
      // Step is meant per delay: with step 4, delay 100 and 250 elapsed, s = 10. A late tick thus
      // catches up, by 100 at most.
      s = std::clamp(gdi::MulDiv(FStep, int32_t(dt), delay), 0, 100);
    }
  }
  FLastTick = now;
  const int32_t p = FProgress;
  int32_t v;
  // The comparison keeps v in 0..100: from 90 with step 30, 90 < 70 fails and v is 100; in
  // reverse, 20 with step 30 gives 0.
  if (FReverse) v = s < p ? p - s : 0;
  else v = p < 100 - s ? p + s : 100;
  SetProgress(v);
  // Read back from FProgress, as a handler may have moved it. With s = 0 nothing changed, and the
  // animation goes on.
  return FReverse ? FProgress != 0 : FProgress != 100;
}

void TCustomSlidePlayer::SetProgress(int v) {
  if (v > 100) v = 100;
  if (v < 0) v = 0;
  // Setting the current value builds nothing, so 0 right after a forward Execute keeps the frame
  // prepared there.
  if (!FBusy || v == FProgress) return;
  FProgress = uint8_t(v);
  {
    std::lock_guard lk(FLock);
    FStepTime = FClock.Now();
    // The transition may have ended between the test above and here (a Stop that freed
    // the bitmaps while the timer's thread was on its way): then there is nothing to show.
    if (CanDeferBuild()) {
      if (!FImage || !FBase) return;
      FBuildPending = true;
    } else if (!BuildFrame()) {
      return;
    }
    if (FWindow.HandleAllocated()) {
      if (FDeferredPaint) FFramePending = true;
      else PaintFrame();
    }
    if (FWindow.HandleAllocated()) FWindow.Validate(FViewRect);
  }
  // With the timer running the event is posted, so OnProgress runs where messages are handled.
  if (FWindow.HandleAllocated() && FThreaded && !FManual) FWindow.Post({SPM_PROGRESS, v, 0});
  else DoProgress();
}

void TCustomSlidePlayer::PaintFrame() {
  // Callers hold FLock, so the view and Display do not change during the copy.
  ++FSurfaceWrites;
  gdi::Bitmap& dc = FWindow.Surface();
  std::lock_guard sl(dc.CanvasLock());
  std::lock_guard dl(FDisplay.CanvasLock());
  gdi::SetStretchBltMode(dc, gdi::COLORONCOLOR);
  gdi::StretchBlt(dc, FViewRect.Left, FViewRect.Top, FViewRect.Width(), FViewRect.Height(),
                  FDisplay, 0, 0, FImageRect.Width(), FImageRect.Height());
}

bool TCustomSlidePlayer::DrawIdleFrame() {
  if (FBusy || !OnIdleFrame || FDisplay.IsEmpty()) return false;
  std::lock_guard dl(FDisplay.CanvasLock());
  return OnIdleFrame(FDisplay);
}

void TCustomSlidePlayer::RefreshIdleFrame() {
  std::lock_guard lk(FLock);
  if (!DrawIdleFrame() || !FWindow.HandleAllocated()) return;
  if (FDeferredPaint) {
    FFramePending = true;
    return;
  }
  PaintFrame();
  FWindow.Validate(FViewRect);
}

void TCustomSlidePlayer::PaintPendingFrame() {
  std::lock_guard lk(FLock);
  if (DrawIdleFrame()) FFramePending = true;
  if (!FFramePending) return;
  FFramePending = false;
  FlushBuild();
  if (FWindow.HandleAllocated()) PaintFrame();
}

bool TCustomSlidePlayer::CanDeferBuild() const {
  // A late build must not be the one that makes this thread's scratch, nor skip a draw
  // from the process generator or an event.
  return FBuildOnDemand && FDeferredPaint && !OnBeforeNewFrame && !OnAfterNewFrame &&
         !OnCustomDraw && !effects::DrawsFromProcessGenerator(FStyle) && gdi::StretchScratchReady();
}

void TCustomSlidePlayer::FlushBuild() {
  std::lock_guard lk(FLock);
  if (!FBuildPending) return;
  // Built with a scratch of its own, whichever thread gets here first.
  const gdi::ScratchScope scope(FScratch);
  BuildFrame();
}

bool TCustomSlidePlayer::BuildFrame() {
  std::lock_guard lk(FLock);
  // Cleared even if nothing can be built, so no request outlives its transition.
  FBuildPending = false;
  if (!FBusy || !FImage || !FBase) return false;
  gdi::Bitmap& Image = *FImage;
  gdi::Bitmap& Display = FDisplay;
  const int32_t W = FImageRect.Width(), H = FImageRect.Height();
  std::lock_guard il(Image.CanvasLock());
  std::lock_guard dl(Display.CanvasLock());
  {
    std::lock_guard bl(FBase->CanvasLock());
    // Each frame starts from the base, not from the frame before, so progress can jump or go back.
    gdi::BitBlt(Display, 0, 0, W, H, *FBase, 0, 0);
  }
  // The step's own time, so a frame built late gets the picture that belonged to its step.
  if (OnStepPicture) OnStepPicture(Image, FStepTime);
  DoBeforeNewFrame(Image, Display);
  // Taken once: SetProgress stores a new value before it waits for FLock, so it can change during
  // the build.
  const uint8_t P = FProgress;
  const effects::TShowStyle style = FStyle;
  // The ends need no effect: 0 leaves the base, 100 copies the picture, so effects see 1..99.
  if (P == 100) {
    gdi::BitBlt(Display, 0, 0, W, H, Image, 0, 0);
  } else if (P != 0) {
    if (style == 0) {
      DoCustomDraw(Image, Display);
    } else {
      gdi::SetStretchBltMode(Display, gdi::COLORONCOLOR);
      const effects::ProgressShare xy = effects::ComputeShare(W, H, P);
      std::optional<gdi::RandomScope> own;
      if (FRandom) own.emplace(*FRandom);
      // Style 0 is the custom one, so the table begins with style 1: style 5 is entry 4.
      effects::Effects[style - 1].Proc(Display, Image, W, H, xy.X, xy.Y, P);
    }
  }
  DoAfterNewFrame(Image, Display);
  return true;
}

void TCustomSlidePlayer::EndTransition() {
  {
    std::lock_guard lk(FLock);
    FlushBuild();  // Display keeps the last frame
    // Only after FlushBuild, as BuildFrame refuses to work once FBusy is false.
    FBusy = false;
    FEnding = false;
    FImage.reset();
    FBase.reset();
  }
  if (FDestroying) return;
  // FStopping marks a transition cut short, which gets OnStop alone.
  if (!FStopping) DoComplete();
  DoStop();
}

void TCustomSlidePlayer::Stop() {
  if (!FBusy || FStopping) return;
  FStopping = true;
  try {
    // The timer's thread must be done with the bitmaps before EndTransition frees them.
    StopTimer();
    EndTransition();
  } catch (...) {
    FStopping = false;
    throw;
  }
  FStopping = false;
}

void TCustomSlidePlayer::Clear() {
  // A running transition still draws into Display; it has to be stopped first.
  if (FBusy) return;
  {
    std::lock_guard lk(FLock);
    if (FDisplay.IsEmpty()) return;
    FDisplay.SetSize(0, 0);
    FImageRect = {};
    FViewRect = {};
  }
  FWindow.InvalidateAll();
}

void TCustomSlidePlayer::HandleMessage(const Message& m) {
  switch (m.msg) {
    case SPM_COMPLETE:
      // Left over from a transition that a Stop ended first, or from one before the
      // transition running now: nothing to do.
      if (!FBusy || !FEnding || FStopping) return;
      EndTransition();
      break;
    case SPM_PROGRESS: DoProgress(); break;
    default: break;
  }
}

// Ends the transition like any other Stop, so OnStop fires and Display keeps its last frame.
void TCustomSlidePlayer::WindowDestroyed() { Stop(); }

void TCustomSlidePlayer::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(*this);
}
void TCustomSlidePlayer::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(*this);
}

}  // namespace player
