// A window without a screen: an off-screen surface and a message queue on a clock.
//
// Posted messages and repaints go into the clock's queue and run on the thread that drives
// it (ProcessMessages, RunUntil; under the virtual clock in simulated time). A repaint is
// queued once after the first invalidation and paints the invalid area (its bounding
// rectangle) when it runs, like a window's paint message.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/clock/clock.h"
#include "player/window.h"

namespace player {

class HeadlessWindow : public IPlayerWindow {
 public:
  HeadlessWindow(qclock::Clock& clock, int32_t w, int32_t h);
  ~HeadlessWindow() override;

  int32_t ClientWidth() const override { return w_; }
  int32_t ClientHeight() const override { return h_; }
  bool HandleAllocated() const override { return allocated_; }
  void HandleNeeded() override;
  void Invalidate(const gdi::Rect& r) override;
  void InvalidateAll() override;
  void Validate(const gdi::Rect& r) override;
  void Post(const Message& m) override;
  void ProcessMessages() override;
  gdi::Bitmap& Surface() override { return surface_; }
  void UpdateSurface() override;
  uint64_t SurfaceVersion() const override;
  void AdjustSize() override;
  void AttachPlayer(TCustomSlidePlayer* p) override;

  // Resizes the client area and the surface, then tells the player (WM_SIZE).
  void Resize(int32_t w, int32_t h);
  // The window handle goes away (WM_DESTROY): the player stops first.
  void DestroyHandle();
  // Paints the pending invalid area now.
  void PaintPending();
  gdi::Rect InvalidRect() const;
  // Counts: repaints done, areas validated.
  int PaintCount() const { return paints_; }
  int ValidateCount() const { return validates_; }
  qclock::Clock& Clock() const { return clock_; }

 private:
  struct Shared {
    std::mutex m;
    TCustomSlidePlayer* player = nullptr;
  };
  void QueuePaint();

  qclock::Clock& clock_;
  std::atomic<int32_t> w_, h_;
  std::atomic<bool> allocated_{true};
  gdi::Bitmap surface_;
  std::shared_ptr<Shared> shared_;
  mutable std::mutex m_;
  gdi::Rect invalid_;
  bool paintQueued_ = false;
  std::atomic<int> paints_{0}, validates_{0};
  std::atomic<uint64_t> resizes_{0};
};

}  // namespace player
