/*
 * Stands in for a window without a screen: it keeps a surface in memory and sends messages and
 * paints through the clock's queue. Invalidate gathers a rectangle and queues one paint, which
 * takes the rectangle and has the attached player paint it. The player pointer sits in a shared
 * block with its own mutex; posted closures hold that block weakly, so they do nothing once the
 * window is gone. Painting has no effect until HandleNeeded has been called.
 */
#include "player/headless.h"

#include "player/slideplayer.h"

namespace player {

HeadlessWindow::HeadlessWindow(qclock::Clock& clock, int32_t w, int32_t h)
    : clock_(clock), w_(w), h_(h), surface_(w, h), shared_(std::make_shared<Shared>()) {}

HeadlessWindow::~HeadlessWindow() {
  std::lock_guard lk(shared_->m);
  shared_->player = nullptr;
}

void HeadlessWindow::AttachPlayer(TCustomSlidePlayer* p) {
  std::lock_guard lk(shared_->m);
  shared_->player = p;
}

void HeadlessWindow::HandleNeeded() { allocated_ = true; }

void HeadlessWindow::Post(const Message& m) {
  std::weak_ptr<Shared> weak = shared_;
  clock_.Post([weak, m] {
    auto s = weak.lock();
    if (!s) return;
    TCustomSlidePlayer* p;
    {
      std::lock_guard lk(s->m);
      p = s->player;
    }
    // Called with the mutex released, so the handler can use window methods that lock it.
    if (p) p->HandleMessage(m);
  });
}

void HeadlessWindow::ProcessMessages() { clock_.ProcessMessages(); }

void HeadlessWindow::UpdateSurface() {
  TCustomSlidePlayer* p;
  {
    std::lock_guard lk(shared_->m);
    p = shared_->player;
  }
  if (p) p->PaintPendingFrame();
}

uint64_t HeadlessWindow::SurfaceVersion() const {
  // Every write of the surface is the player's, or a resize.
  TCustomSlidePlayer* p;
  {
    std::lock_guard lk(shared_->m);
    p = shared_->player;
  }
  // Two resizes and five player writes give 8.
  return 1 + resizes_ + (p ? p->SurfaceWrites() : 0);
}

void HeadlessWindow::Invalidate(const gdi::Rect& r) {
  const gdi::Rect c = gdi::Intersect(r, {0, 0, w_, h_});
  if (c.IsEmpty()) return;
  {
    std::lock_guard lk(m_);
    invalid_ = gdi::Union(invalid_, c);
  }
  QueuePaint();
}

void HeadlessWindow::InvalidateAll() { Invalidate({0, 0, w_, h_}); }

void HeadlessWindow::Validate(const gdi::Rect& r) {
  ++validates_;
  std::lock_guard lk(m_);
  // A rectangle covering only part of the invalid area clears nothing: with 90 x 70 invalid,
  // validating the left half leaves all of it invalid.
  if (r.Contains(invalid_)) invalid_ = {};
}

gdi::Rect HeadlessWindow::InvalidRect() const {
  std::lock_guard lk(m_);
  return invalid_;
}

void HeadlessWindow::QueuePaint() {
  {
    std::lock_guard lk(m_);
    if (paintQueued_) return;
    paintQueued_ = true;
  }
  std::weak_ptr<Shared> weak = shared_;
  clock_.Post([this, weak] {
    auto s = weak.lock();
    if (!s) return;
    {
      std::lock_guard lk(m_);
      // Cleared before painting, so an Invalidate made during the paint queues another.
      paintQueued_ = false;
    }
    PaintPending();
  });
}

void HeadlessWindow::PaintPending() {
  gdi::Rect r;
  {
    std::lock_guard lk(m_);
    r = invalid_;
    invalid_ = {};
  }
  if (r.IsEmpty() || !allocated_) return;
  TCustomSlidePlayer* p;
  {
    std::lock_guard lk(shared_->m);
    p = shared_->player;
  }
  if (!p) return;
  p->Paint(r);
  ++paints_;
}

void HeadlessWindow::Resize(int32_t w, int32_t h) {
  {
    std::lock_guard lk(surface_.CanvasLock());
    surface_.SetSize(w, h);
    ++resizes_;
    w_ = w;
    h_ = h;
  }
  TCustomSlidePlayer* p;
  {
    std::lock_guard lk(shared_->m);
    p = shared_->player;
  }
  if (p) p->Resized();
}

void HeadlessWindow::AdjustSize() {
  TCustomSlidePlayer* p;
  {
    std::lock_guard lk(shared_->m);
    p = shared_->player;
  }
  if (!p || !p->AutoSize()) return;
  int32_t w = w_, h = h_;
  p->CanAutoSize(w, h);
  // Resizing only on a change spares the player a Resized call when the size already fits.
  if (w != w_ || h != h_) Resize(w, h);
}

void HeadlessWindow::DestroyHandle() {
  TCustomSlidePlayer* p;
  {
    std::lock_guard lk(shared_->m);
    p = shared_->player;
  }
  // The player is told while the handle still counts as allocated.
  if (p) p->WindowDestroyed();
  allocated_ = false;
}

}  // namespace player
