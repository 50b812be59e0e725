#include "player/widget/slideplayerwidget.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include "platform/clock/realclock.h"
#include "tests/support/testsupport.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "slideplayerwidget_test";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: an application torn down among the static destructors after main can
  // crash in Qt's own clean-up.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

bool Pump(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

uint32_t At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

}  // namespace

// A threaded transition in a shown widget: frames come from the timer thread, the end
// arrives through the GUI thread, and the screen shows the picture in its place.
TEST(SlidePlayerWidget, ThreadedTransitionReachesTheScreen) {
  App();
  qclock::RealClock clock;
  TSlidePlayer w(clock);
  w.resize(120, 80);
  w.show();
  w.SetCenter(true);
  w.SetColor(0x000000FF);
  w.SetFrameWidth(1);
  w.SetFrameColor(0x00FF0000);
  w.SetStep(25);
  w.SetDelay(5);
  w.SetStyle(5);
  const gdi::Bitmap pic = testsupport::Pattern(40, 20);
  w.Picture().SetGraphic(GraphicFromBitmap(pic));
  std::vector<int> progress;
  int stops = 0;
  w.OnProgress = [&](player::TCustomSlidePlayer& s) { progress.push_back(s.Progress()); };
  w.OnStop = [&](player::TCustomSlidePlayer&) { ++stops; };
  w.Execute();
  ASSERT_TRUE(Pump([&] { return !w.Busy(); }));
  // One progress message a step; each reads the progress when the GUI thread handles it,
  // so on a busy machine several may already see a later step.
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_GE(progress[i], int(25 * (i + 1)));
    EXPECT_EQ(progress[i] % 25, 0);
  }
  EXPECT_EQ(progress.back(), 100);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(w.ViewRect(), (gdi::Rect{40, 30, 80, 50}));
  const QImage shot = w.grab().toImage();
  EXPECT_EQ(At(shot, 40, 30), pic.Pixel(0, 0) & 0xFFFFFFu);
  EXPECT_EQ(At(shot, 79, 49), pic.Pixel(39, 19) & 0xFFFFFFu);
  EXPECT_EQ(At(shot, 39, 29), 0xFF0000u);  // the frame line
  EXPECT_EQ(At(shot, 0, 0), 0x0000FFu);  // the background

  // A resize recomputes the place and repaints it there.
  w.resize(200, 100);
  Pump([] { return false; }, 50);
  EXPECT_EQ(w.ViewRect(), (gdi::Rect{80, 40, 120, 60}));
  const QImage moved = w.grab().toImage();
  EXPECT_EQ(At(moved, 80, 40), pic.Pixel(0, 0) & 0xFFFFFFu);
  EXPECT_EQ(At(moved, 40, 30), 0x0000FFu);
}

// Destroying the widget during a threaded transition: no events, and the posted messages
// die with it.
TEST(SlidePlayerWidget, DestroyedDuringATransition) {
  App();
  qclock::RealClock clock;
  int events = 0;
  {
    TSlidePlayer w(clock);
    w.show();
    w.SetDelay(1);
    w.SetStep(1);
    w.OnProgress = w.OnStop = [&](player::TCustomSlidePlayer&) { ++events; };
    w.Picture().SetGraphic(GraphicFromBitmap(testsupport::Pattern(64, 64)));
    w.Execute();
    while (w.Progress() < 5) QThread::yieldCurrentThread();
  }
  Pump([] { return false; }, 30);
  EXPECT_EQ(events, 0);
}
