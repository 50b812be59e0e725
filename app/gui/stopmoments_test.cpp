// Recordings of the window stopped at random moments, on the real clock: Stop during a
// transition and between transitions, the window closed, a second Create video. Every file
// must be complete: ffprobe reads it to its end and ffmpeg decodes it without a complaint.
// The moments come from a seed that is printed; QIFENG_SEED=N repeats a run.
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <random>

#include "app/gui/mainwindow.h"

using namespace app;

namespace {

void WritePictures(const QString& dir, int n) {
  for (int i = 0; i < n; ++i) {
    QImage img(48, 36, QImage::Format_RGB32);
    img.fill(QColor::fromHsv((i * 53) % 360, 220, 230));
    QVERIFY(img.save(QString("%1/p%2.png").arg(dir).arg(i, 2, 10, QChar('0'))));
  }
}

// Empty when the file is whole: ffprobe counts its frames without an error and ffmpeg
// decodes every one; otherwise what they said.
QString Fault(const QString& file, int* frames) {
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,nb_read_frames", "-of", "csv=p=0", file});
  if (!probe.waitForFinished(30000)) return "ffprobe did not finish";
  const QString err = QString::fromUtf8(probe.readAllStandardError()).trimmed();
  const QStringList f = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(',');
  if (probe.exitCode() != 0 || !err.isEmpty() || f.size() != 2 || f[0] != "msvideo1")
    return "ffprobe: " + err + " " + f.join(',');
  *frames = f[1].toInt();
  QProcess dec;
  dec.start("ffmpeg", {"-v", "error", "-nostdin", "-xerror", "-i", file, "-f", "null", "-"});
  if (!dec.waitForFinished(60000)) return "ffmpeg did not finish";
  const QString derr = QString::fromUtf8(dec.readAllStandardError()).trimmed();
  if (dec.exitCode() != 0 || !derr.isEmpty()) return "ffmpeg: " + derr;
  return {};
}

}  // namespace

class StopMomentsTest : public QObject {
  Q_OBJECT

 public:
  StopMomentsTest() {
    const QByteArray env = qgetenv("QIFENG_SEED");
    seed_ = env.isEmpty() ? std::random_device{}() : uint32_t(env.toULong());
    rng_.seed(seed_);
    qInfo("QIFENG_SEED=%u", seed_);
  }

 private slots:
  void stoppedAtRandomMoments_data();
  void stoppedAtRandomMoments();

 private:
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  uint32_t seed_;
  std::mt19937 rng_;
};

void StopMomentsTest::stoppedAtRandomMoments_data() {
  QTest::addColumn<QString>("how");
  for (const char* how : {"stop in a transition", "stop between transitions", "close the window",
                          "second create video"})
    for (int i = 0; i < 2; ++i)
      QTest::newRow(QByteArray(how) + " " + QByteArray::number(i + 1)) << QString(how);
}

void StopMomentsTest::stoppedAtRandomMoments() {
  QFETCH(QString, how);
  QTemporaryDir dir;
  WritePictures(dir.path(), 6);
  auto w = std::make_unique<TF_QUINTARO>();
  QList<QString> boxes;
  w->MessageBoxFn = [&](const QString& t, const QString&, QMessageBox::StandardButtons,
                        QMessageBox::Icon) {
    boxes.push_back(t);
    return int(QMessageBox::Ok);
  };
  w->show();
  boxes.clear();  // the start-up note about the program's own folder
  w->udProgressStep->setValue(10);
  w->edtProgressDelay->setValue(10);  // transitions of about 100 ms between holds of 1000 ms
  w->BrowseFolderFn = [&](const QString&) { return std::optional<QString>(dir.path()); };
  w->edt_PathPropertiesButtonClick();
  const QString first = dir.filePath("first.avi");
  w->edt_AviFile->setText(first);
  w->cxButton8Click();
  recorder::TScreenCam* cam = w->ScreenCam();
  QVERIFY(cam && cam->Running());

  const int wait = Between(0, 2500);
  QTest::qWait(wait);
  if (how == "stop in a transition") {
    QVERIFY(QTest::qWaitFor([&] { return w->SlidePlayer->Busy(); }, 3000));
    QTest::qWait(Between(0, 60));
  } else if (how == "stop between transitions") {
    QVERIFY(QTest::qWaitFor([&] { return !w->SlidePlayer->Busy() && w->Timer->isActive(); }, 3000));
    QTest::qWait(Between(0, 500));
  }
  const QString moment = QString("after %1 ms, %2 shown, player %3")
                             .arg(wait)
                             .arg(w->Show().Shown())
                             .arg(w->SlidePlayer->Busy() ? "busy" : "idle");
  QStringList files{first};
  if (how == "close the window") {
    QVERIFY(w->close());
    QVERIFY(!cam->Running());  // close returns once the file is complete
  } else if (how == "second create video") {
    const QString second = dir.filePath("second.avi");
    files << second;
    w->edt_AviFile->setText(second);
    w->cxButton8Click();  // completes the first file and frees its recorder
    cam = w->ScreenCam();
    QVERIFY(cam && cam->Running());
    QVERIFY2(QFileInfo(first).size() > 0, qPrintable(moment));
    QTest::qWait(Between(300, 1500));  // past the second recording's first capture
    w->cxButton1Click();
    QVERIFY(QTest::qWaitFor([&] { return !cam->Running(); }, 5000));
  } else {
    QTest::mouseClick(w->cxButton1, Qt::LeftButton);
    QCOMPARE(w->RecordingTag(), 0);
    QVERIFY(QTest::qWaitFor([&] { return !cam->Running(); }, 5000));
  }
  QCOMPARE(cam->Result(), 1);
  QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
  for (const QString& file : files) {
    int frames = 0;
    const QString fault = Fault(file, &frames);
    QVERIFY2(fault.isEmpty(), qPrintable(file + " " + moment + ": " + fault));
    QVERIFY2(frames >= 1, qPrintable(moment));
  }
  w.reset();
}

QTEST_MAIN(StopMomentsTest)
#include "stopmoments_test.moc"
