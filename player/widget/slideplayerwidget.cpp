/*
 * Connects the slide player core to a Qt widget. The core draws into surface_, possibly on a timer
 * thread, and reports areas through Invalidate or Validate, which record them under m_ and queue a
 * widget update. The paint event that follows decides from those records whether the core must
 * paint first, then copies the surface to the screen. Core messages are queued to the GUI thread
 * in the same way.
 */
#include "player/widget/slideplayerwidget.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>

namespace player {

namespace {
QRect ToQ(const gdi::Rect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
// Goes by width and height because QRect::right() is left + width - 1, while a gdi::Rect's Right
// lies one past the last column.
gdi::Rect FromQ(const QRect& r) { return gdi::Bounds(r.x(), r.y(), r.width(), r.height()); }
}  // namespace

int32_t WidgetWindow::ClientWidth() const { return surface_.Width(); }
int32_t WidgetWindow::ClientHeight() const { return surface_.Height(); }
int32_t WidgetWindow::Width() const { return w_->frameGeometry().width(); }
int32_t WidgetWindow::Height() const { return w_->frameGeometry().height(); }

void WidgetWindow::Invalidate(const gdi::Rect& r) {
  {
    std::lock_guard lk(m_);
    invalid_ = gdi::Union(invalid_, r);
  }
  QPointer<QWidget> w = w_;
  // QWidget::update belongs to the GUI thread, so the call is queued whichever thread asks.
  QMetaObject::invokeMethod(
      w_,
      [w, r] {
        if (w) w->update(ToQ(r));
      },
      Qt::QueuedConnection);
}

void WidgetWindow::InvalidateAll() { Invalidate({0, 0, ClientWidth(), ClientHeight()}); }

void WidgetWindow::Validate(const gdi::Rect& r) {
  {
    std::lock_guard lk(m_);
    presented_ = gdi::Union(presented_, r);
  }
  // The surface holds the new frame already; the GUI thread only has to show it.
  QPointer<QWidget> w = w_;
  QMetaObject::invokeMethod(
      w_,
      [w, r] {
        if (w) w->update(ToQ(r));
      },
      Qt::QueuedConnection);
}

void WidgetWindow::Post(const Message& m) {
  // Queued to the widget: when the widget is gone, the message goes with it.
  QMetaObject::invokeMethod(
      w_,
      [this, m] {
        if (player_) player_->HandleMessage(m);
      },
      Qt::QueuedConnection);
}

void WidgetWindow::ProcessMessages() {
  QCoreApplication::processEvents();
  QThread::yieldCurrentThread();
}

void WidgetWindow::AdjustSize() {
  if (!player_ || !player_->AutoSize()) return;
  int32_t w = Width(), h = Height();
  player_->CanAutoSize(w, h);
  // CanAutoSize deals in outer sizes but QWidget::resize takes the size without the frame. With a
  // frame adding 10, an asked width of 200 becomes resize(190).
  w_->resize(w - (Width() - w_->width()), h - (Height() - w_->height()));
}

}  // namespace player

TSlidePlayer::TSlidePlayer(qclock::Clock& clock, QWidget* parent)
    : QWidget(parent), player::WidgetWindow(this), player::TCustomSlidePlayer(*this, clock) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  resize(100, 100);
  surface_.SetSize(100, 100);  // a hidden widget gets its resize event only when shown
}

TSlidePlayer::~TSlidePlayer() {
  // The transition is stopped before player_ is cleared; a message handled after that finds no
  // player and does nothing.
  BeginDestroy();
  Stop();
  AttachPlayer(nullptr);
}

void TSlidePlayer::paintEvent(QPaintEvent* e) {
  ++paintCount;
  const QRect qr = e->rect();
  const gdi::Rect r = player::FromQ(qr);
  bool render;
  {
    std::lock_guard lk(m_);
    // Only what the core painted into the surface already may skip the core.
    render = !presented_.Contains(r) || !gdi::Intersect(invalid_, r).IsEmpty();
    invalid_ = {};
    presented_ = {};
  }
  // m_ is released by now: it is not recursive, so a call from the core to Invalidate or Validate
  // while painting would deadlock.
  if (render) Paint(r);
  QImage img(qr.size(), QImage::Format_RGB32);
  {
    std::lock_guard lk(surface_.CanvasLock());
    // Parts of the area beyond the surface stay black. For columns 100 to 139 on a surface 120
    // wide, 20 are copied and 20 are black.
    const gdi::Rect c = gdi::Intersect(r, surface_.BoundsRect());
    img.fill(Qt::black);
    for (int32_t y = c.Top; y < c.Bottom; ++y) {
      const uint32_t* src = surface_.Scanline(y) + c.Left;
      auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y - r.Top)) + (c.Left - r.Left);
      // Format_RGB32 expects 0xFF in the top byte, whatever the surface holds there.
      for (int32_t x = 0; x < c.Width(); ++x) dst[x] = src[x] | 0xFF000000u;
    }
  }
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(qr.topLeft(), img);
}

void TSlidePlayer::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  {
    std::lock_guard lk(Lock());  // no frame is shown while the surface changes
    // Keep this order: the player's lock must not be taken with the surface locked.
    std::lock_guard sl(surface_.CanvasLock());
    surface_.SetSize(width(), height());
  }
  // ClientWidth and ClientHeight read the surface, so it needs its new size before this call.
  Resized();
  update();
}

void TSlidePlayer::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  MouseEnter();
}

void TSlidePlayer::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  MouseLeave();
}
