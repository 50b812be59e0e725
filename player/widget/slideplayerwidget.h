// TSlidePlayer: the transition player as a Qt widget.
//
// The widget is the player's window: it keeps the client-sized surface the core paints into
// and shows it. Its paint shows the surface opaquely without erasing first; a resize resizes
// the surface and recomputes the picture's place; frames built on the timer's thread are
// already on the surface and reach the screen through a repaint queued to the GUI thread.
#pragma once
#include <QWidget>
#include <mutex>

#include "player/slideplayer.h"

namespace player {

// The IPlayerWindow half of the widget, complete before the core is constructed.
class WidgetWindow : public IPlayerWindow {
 public:
  explicit WidgetWindow(QWidget* w) : w_(w) {}
  int32_t ClientWidth() const override;
  int32_t ClientHeight() const override;
  int32_t Width() const override;
  int32_t Height() const override;
  bool HandleAllocated() const override { return true; }
  void Invalidate(const gdi::Rect& r) override;
  void InvalidateAll() override;
  void Validate(const gdi::Rect& r) override;
  void Post(const Message& m) override;
  void ProcessMessages() override;
  gdi::Bitmap& Surface() override { return surface_; }
  void AdjustSize() override;
  void AttachPlayer(TCustomSlidePlayer* p) override { player_ = p; }

 protected:
  QWidget* w_;
  TCustomSlidePlayer* player_ = nullptr;
  gdi::Bitmap surface_;
  std::mutex m_;
  gdi::Rect invalid_;  // asked to be painted by the core
  gdi::Rect presented_;  // already on the surface, only to be shown
};

}  // namespace player

class TSlidePlayer : public QWidget,
                     public player::WidgetWindow,
                     public player::TCustomSlidePlayer {
  Q_OBJECT

 public:
  explicit TSlidePlayer(qclock::Clock& clock, QWidget* parent = nullptr);
  ~TSlidePlayer() override;

  int paintCount = 0;  // paint events handled (for tests)

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
};
