// The storyboard filling its strip from a folder of large photos in the window: the time until
// every thumbnail is made, and the longest the window's event loop went without running
// meanwhile (the latest a note posted to it every 2 ms is handled). The goal is a stall under 50
// ms.
//
//   QIFENG_PHOTOS=DIR build/storyboard_bench     (bench/storyboard_fill makes 300 photos of 12
//                                                 to 24 megapixels and runs it)
//
// StripFill opens the folder in the storyboard (打开); FolderChosen chooses it with 图片文件夹,
// which also lists it for the slideshow and loads its first picture into the player.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/gui/mainwindow.h"
#include "app/gui/storyboard.h"
#include "app/gui/thumbcache.h"

using namespace app;

namespace {

QString Photos() { return qEnvironmentVariable("QIFENG_PHOTOS"); }

// Runs open inside the event loop and waits until every thumbnail of the strip is made.
void Fill(benchmark::State& state, bool viaPanel) {
  const QString dir = Photos();
  if (dir.isEmpty() || !QDir(dir).exists()) {
    state.SkipWithError("set QIFENG_PHOTOS to a folder of photos (bench/storyboard_fill)");
    return;
  }
  for (auto _ : state) {
    TF_QUINTARO w;
    w.MessageBoxFn = [](const QString&, const QString&, QMessageBox::StandardButtons,
                        QMessageBox::Icon) { return int(QMessageBox::Ok); };
    w.resize(1600, 1000);
    w.show();
    w.cxStoryboard->click();
    QCoreApplication::processEvents();
    TStoryboard& b = *w.Storyboard;

    // A thread asks the event loop every 2 ms to note the time; how late each note comes is
    // how long the loop was kept from running (what input and painting would wait).
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> done{false};
    qint64 worst = 0, pings = 0;
    std::thread pinger([&] {
      while (!done) {
        const qint64 sent = clock.nsecsElapsed();
        QMetaObject::invokeMethod(
            &w,
            [&, sent] {
              const qint64 late = (clock.nsecsElapsed() - sent) / 1000000;
              ++pings;
              if (late > worst && late > 20 && std::getenv("QIFENG_BENCH_TRACE"))
                std::printf("stall of %lld ms from %lld ms\n", late, sent / 1000000);
              worst = std::max(worst, late);
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    const qint64 t0 = clock.elapsed();
    QTimer::singleShot(0, &w, [&] {
      if (viaPanel) {
        w.BrowseFolderFn = [&](const QString&) { return std::optional<QString>(dir); };
        w.edt_PathPropertiesButtonClick();
      } else {
        b.Open(dir);
      }
    });
    auto filled = [&] {
      if (b.Model().Count() == 0 || b.Thumbnails().Pending() > 0) return false;
      for (int r = 0; r < b.Model().Count(); ++r)
        if (b.Thumbnails().Get(QString::fromStdString(b.Model().At(r).path)).isNull() &&
            !b.Thumbnails().Failed(QString::fromStdString(b.Model().At(r).path)))
          return false;
      return true;
    };
    while (!filled()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const qint64 fill = clock.elapsed() - t0;
    done = true;
    pinger.join();
    QCoreApplication::processEvents();
    state.SetIterationTime(double(fill) / 1000.0);
    state.counters["pictures"] = b.Model().Count();
    state.counters["fill_ms"] = double(fill);
    state.counters["stall_ms"] = double(worst);
    state.counters["pings"] = double(pings);
    std::printf("%s: %d pictures, strip filled in %lld ms, longest event-loop stall %lld ms\n",
                viaPanel ? "folder chosen with 图片文件夹" : "folder opened in the storyboard",
                b.Model().Count(), fill, worst);
  }
}

void StripFill(benchmark::State& state) { Fill(state, false); }
void FolderChosen(benchmark::State& state) { Fill(state, true); }

}  // namespace

BENCHMARK(StripFill)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FolderChosen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
