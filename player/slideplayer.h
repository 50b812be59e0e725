// The transition player core: holds the picture to show and runs one transition at a time
// from the frame shown to the new picture, driven by a periodic timer (threaded), a loop on
// the calling thread, or the caller (manual). It places and paints the frame in its window's
// client area over a background and inside a frame line. It knows no toolkit: it talks to
// its window through IPlayerWindow and takes its time from a qclock::Clock.
//
// Threads: everything runs on the GUI thread except, in threaded automatic mode, the timer
// callback (progress, BuildFrame with the frame events, the copy to the surface). FLock is
// held around building a frame, copying it to the surface, all painting, and any change of
// the view rectangle or the base frame; canvas locks are taken inside it, the surface's
// before Display's, and Image, Display, Base in that order.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "effects/registry.h"
#include "platform/clock/clock.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/random.h"
#include "platform/picture/picture.h"
#include "player/window.h"

namespace player {

enum TBackgroundMode : uint8_t { bmNone, bmTiled, bmStretched, bmCentered };

class TCustomSlidePlayer;
using TNotifyEvent = std::function<void(TCustomSlidePlayer& Sender)>;
using TCustomDrawEvent =
    std::function<void(TCustomSlidePlayer& Sender, gdi::Bitmap& Picture, gdi::Bitmap& Screen)>;

// Tiles graphic over r, tiles aligned on r's top-left corner, only where the clip needs them.
void DrawTiled(gdi::Bitmap& canvas, const gdi::Rect& r, const TGraphic& graphic);

class TCustomSlidePlayer {
 public:
  TCustomSlidePlayer(IPlayerWindow& window, qclock::Clock& clock);
  // Stops a running transition without firing events and leaves no timer behind.
  virtual ~TCustomSlidePlayer();
  TCustomSlidePlayer(const TCustomSlidePlayer&) = delete;
  TCustomSlidePlayer& operator=(const TCustomSlidePlayer&) = delete;

  // --- Pictures -----------------------------------------------------------------------
  TPicture& Picture() { return FPicture; }
  void SetPicture(const TPicture& p) { FPicture.Assign(p); }
  TPicture& BgPicture() { return FBgPicture; }
  void SetBgPicture(const TPicture& p) { FBgPicture.Assign(p); }
  bool Empty() const;

  // --- Placement and background ---------------------------------------------------------
  TBackgroundMode BgMode() const { return FBgMode; }
  void SetBgMode(TBackgroundMode v);
  bool Center() const { return FCenter; }
  void SetCenter(bool v);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool v);
  bool Proportional() const { return FProportional; }
  void SetProportional(bool v);
  gdi::Color FrameColor() const { return FFrameColor; }
  void SetFrameColor(gdi::Color v);
  int32_t FrameWidth() const { return FFrameWidth; }
  void SetFrameWidth(int32_t v);  // negative values count as 0
  // The control's Color: the background without a picture, and behind Image.
  gdi::Color Color() const { return FColor; }
  void SetColor(gdi::Color v);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign a) { FAlign = a; }

  // --- Transition settings ------------------------------------------------------------
  effects::TShowStyle Style() const { return FStyle; }
  void SetStyle(int v);  // ignored above 172 or below 0
  std::string StyleName() const;
  void SetStyleName(const std::string& name);
  int GetStyleNames(std::vector<std::string>& list) const { return effects::GetStyleNames(list); }
  uint16_t Step() const { return FStep; }
  void SetStep(uint16_t v);  // 0 -> 1, above 100 -> 99
  uint16_t Delay() const { return FDelay; }
  void SetDelay(uint16_t v) { FDelay = v; }
  bool ExactTiming() const { return FExactTiming; }
  void SetExactTiming(bool v) { FExactTiming = v; }
  bool Reverse() const { return FReverse; }
  void SetReverse(bool v) { FReverse = v; }
  bool OverDraw() const { return FOverDraw; }
  void SetOverDraw(bool v) { FOverDraw = v; }
  bool Threaded() const { return FThreaded; }
  void SetThreaded(bool v) { FThreaded = v; }
  bool Manual() const { return FManual; }
  void SetManual(bool v);

  // --- The transition -----------------------------------------------------------------
  bool Busy() const { return FBusy; }
  uint8_t Progress() const { return FProgress; }
  void SetProgress(int v);
  // Frames built by the progress setter reach the surface only when PaintPendingFrame is
  // called (before the surface is read), not as each is built: for a window that nobody
  // watches between captures. The surface then holds exactly what it would have held.
  void SetDeferredPaint(bool v) { FDeferredPaint = v; }
  // With deferred paint: a frame is built only when it is painted (or the transition ends),
  // so frames replaced before anyone reads them are never built. Frames of styles that draw
  // from the process generator, frames with frame events, and frames that would make the
  // building thread's stretch scratch are still built at once, so the generator, the bitmap
  // handles and the pixels read later are exactly as without it.
  void SetBuildOnDemand(bool v) { FBuildOnDemand = v; }
  // The seed of the next transitions' random patterns: Image's handle (which some effects
  // seed from) becomes it, and the effects that draw from the process generator draw from
  // a generator of the transition's own, seeded from it, on whatever thread builds the frame.
  // So a transition's frames depend on its seed alone, not on what ran before it. None (the
  // window): the bitmaps' own handles and the process generator.
  void SetTransitionSeed(std::optional<uint32_t> seed) { FTransitionSeed = seed; }
  void PaintPendingFrame();
  // Counts the player's writes to its window's surface (paints and frames painted).
  uint64_t SurfaceWrites() const { return FSurfaceWrites; }
  // Between transitions, as a frame is about to reach the surface (PaintPendingFrame, or
  // RefreshIdleFrame): may redraw Display (the last picture's size) for a picture that moves
  // while it is held, and returns whether it did. Runs under the player's lock.
  std::function<bool(gdi::Bitmap& Display)> OnIdleFrame;
  // Before each frame of a transition is built, with the clock's time when its step came: may
  // redraw Picture (the new picture) for that time, for a picture that moves. Unlike
  // OnBeforeNewFrame it leaves build on demand on, so what it draws must depend on that time
  // alone: a frame may be built after its step. Runs under the player's lock.
  std::function<void(gdi::Bitmap& Picture, uint32_t stepTime)> OnStepPicture;
  // For windows: OnIdleFrame now, and a redrawn frame onto the surface.
  void RefreshIdleFrame();
  virtual void Execute();
  virtual void Stop();
  virtual void Clear();

  // The frame shown; read it under FLock (Lock()) or on the GUI thread while idle.
  const gdi::Bitmap& Display() const { return FDisplay; }
  gdi::Rect ViewRect() const { return FViewRect; }
  gdi::Rect ImageRect() const { return FImageRect; }
  std::recursive_mutex& Lock() const { return FLock; }
  IPlayerWindow& Window() const { return FWindow; }
  qclock::Clock& Clock() const { return FClock; }

  // --- Window side (called by the window on the GUI thread) --------------------------------
  void HandleMessage(const Message& m);  // SPM_COMPLETE, SPM_PROGRESS
  void Paint(const gdi::Rect& area);  // paints area of the surface
  void Resized();  // after the client size changed
  void WindowDestroyed();  // the window handle goes away
  void MouseEnter();
  void MouseLeave();
  bool CanAutoSize(int32_t& NewWidth, int32_t& NewHeight);

  // --- Events -------------------------------------------------------------------------
  TNotifyEvent OnChange, OnProgress, OnComplete, OnStop, OnMouseEnter, OnMouseLeave;
  TCustomDrawEvent OnStart, OnBeforeNewFrame, OnAfterNewFrame, OnCustomDraw;

 protected:
  virtual void DrawBackground(gdi::Bitmap& canvas, const gdi::Rect& r);
  virtual void DrawContents(gdi::Bitmap& canvas);
  virtual void DoChange();
  virtual void DoProgress();
  virtual void DoCustomDraw(gdi::Bitmap& Picture, gdi::Bitmap& Screen);
  virtual void DoBeforeNewFrame(gdi::Bitmap& Picture, gdi::Bitmap& Screen);
  virtual void DoAfterNewFrame(gdi::Bitmap& Picture, gdi::Bitmap& Screen);
  virtual void DoComplete();
  virtual void DoStart(gdi::Bitmap& Picture, gdi::Bitmap& Screen);
  virtual void DoStop();

  // Marks the object as being destroyed: no events fire from then on. A derived class
  // whose destructor runs first calls it before it stops the player.
  void BeginDestroy() { FDestroying = true; }

  // Composes Display for the current progress; false when no transition is running.
  bool BuildFrame();
  void PaintFrame();  // Display into FViewRect of the surface; FLock held
  bool DrawIdleFrame();  // OnIdleFrame when idle; FLock held
  void CalcViewRect();
  void UpdateBaseBackground();

 private:
  void PrepareTransition();
  void StartAnimation();
  void StartTimer();
  void StopTimer();
  void TimerCallback();
  bool AdvanceProgress();
  void EndTransition();
  void PictureChanged();
  void BgPictureChanged();

  IPlayerWindow& FWindow;
  qclock::Clock& FClock;

  TPicture FPicture;
  TPicture FBgPicture;
  TBackgroundMode FBgMode = bmTiled;
  gdi::Color FFrameColor = gdi::clInactiveBorder;
  int32_t FFrameWidth = 0;
  bool FCenter = false;
  bool FStretch = false;
  bool FProportional = false;
  std::atomic<bool> FOverDraw{true};
  std::atomic<bool> FThreaded{true};
  std::atomic<bool> FManual{false};
  std::atomic<effects::TShowStyle> FStyle{51};
  std::atomic<uint16_t> FStep{4};
  std::atomic<uint16_t> FDelay{40};
  std::atomic<uint8_t> FProgress{0};
  std::atomic<bool> FReverse{false};
  std::atomic<bool> FBusy{false};
  std::atomic<bool> FExactTiming{false};
  gdi::Color FColor = gdi::clBlack;
  bool FAutoSize = false;
  TAlign FAlign = TAlign::alNone;

  gdi::Bitmap FDisplay;
  bool FDeferredPaint = false;
  bool FFramePending = false;  // under FLock: a frame built and not yet on the surface
  bool FBuildOnDemand = false;
  uint32_t FStepTime = 0;  // the clock's time when FProgress last changed
  std::atomic<uint64_t> FSurfaceWrites{0};
  bool FBuildPending = false;  // under FLock: Display is behind FProgress, to be built
  gdi::Bitmap FScratch{gdi::Bitmap::Uncounted{}};  // the stretch scratch of late builds
  std::optional<uint32_t> FTransitionSeed;
  std::optional<gdi::TRandom> FRandom;  // under FLock: the running transition's draws
  bool CanDeferBuild() const;
  void FlushBuild();
  gdi::Rect FViewRect;
  gdi::Rect FImageRect;
  std::atomic<bool> FStopping{false};
  bool FBaseIsBackground = false;
  std::unique_ptr<gdi::Bitmap> FBase;
  std::unique_ptr<gdi::Bitmap> FImage;
  std::atomic<qclock::TimerId> FTimerID{0};
  uint32_t FTimerResolution = 0;
  std::atomic<uint32_t> FLastTick{0};
  // Set by the timer's thread when it posts SPM_COMPLETE for the running transition; a
  // message that finds it clear belongs to a transition that has ended already.
  std::atomic<bool> FEnding{false};
  std::atomic<bool> FDestroying{false};
  // Counts the transitions; the non-threaded loop drives only its own.
  std::atomic<uint32_t> FSerial{0};
  mutable std::recursive_mutex FLock;
};

}  // namespace player
