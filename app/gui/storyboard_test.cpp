// The storyboard driven through its strip, panel and buttons on the offscreen platform: drags,
// drops, undo, edits, files, and what the edits make of the video.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <fstream>
#include <memory>

#include "app/gui/exportdialog.h"
#include "app/gui/mainwindow.h"
#include "app/gui/storyboard.h"
#include "app/gui/thumbcache.h"
#include "app/showfile.h"

using namespace app;

namespace {

void WritePictures(const QString& dir, int n, int size = 48, const QString& stem = "p") {
  QDir().mkpath(dir);
  for (int i = 0; i < n; ++i) {
    QImage img(size, size * 3 / 4, QImage::Format_RGB32);
    img.fill(QColor::fromHsv((i * 67) % 360, 200, 220));
    QVERIFY(img.save(QString("%1/%2%3.png").arg(dir, stem).arg(i, 2, 10, QChar('0'))));
  }
}

// The window with its storyboard shown on a folder; message boxes recorded and answered.
struct Fixture {
  std::unique_ptr<TF_QUINTARO> w;
  QStringList asked;
  int answer = QMessageBox::Discard;
  QString saveAs;

  explicit Fixture(const QString& folder) {
    w = std::make_unique<TF_QUINTARO>();
    w->MessageBoxFn = [this](const QString& t, const QString&, QMessageBox::StandardButtons b,
                             QMessageBox::Icon) {
      asked << t;
      return int(b & QMessageBox::Save ? answer : QMessageBox::Ok);
    };
    w->resize(1400, 800);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    asked.clear();
    w->BrowseFolderFn = [folder](const QString&) { return std::optional<QString>(folder); };
    w->edt_PathPropertiesButtonClick();
    w->cxStoryboard->click();
    Board().SaveFileFn = [this](const QString&) -> std::optional<QString> {
      if (saveAs.isEmpty()) return std::nullopt;
      return saveAs;
    };
  }
  TStoryboard& Board() { return *w->Storyboard; }
  TShowModel& Model() { return w->Storyboard->Model(); }
  // The file names of the entries, titles as "title:TEXT".
  QStringList Order() {
    QStringList out;
    for (int r = 0; r < Model().Count(); ++r) {
      const ShowEntry& e = Model().At(r);
      out << (e.IsTitle() ? "title:" + QString::fromStdString(e.title)
                          : QFileInfo(QString::fromStdString(e.path)).fileName());
    }
    return out;
  }
  // Drops data on the strip where the cell of row begins (row = Count(): after the last).
  void DropAt(int row, QMimeData* data, Qt::DropAction action) {
    TStripView* s = w->Storyboard->Strip;
    const int n = Model().Count();
    QRect cell = s->visualRect(Model().index(std::min(row, n - 1)));
    const QPoint at = row < n ? cell.topLeft() + QPoint(3, 10) : cell.topRight() + QPoint(-3, 10);
    QDragEnterEvent enter(at, action, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s->viewport(), &enter);
    QDropEvent drop(QPointF(at), action, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s->viewport(), &drop);
    delete data;
  }
  // Drags the rows given (selected with Ctrl as the user would) and drops them before row.
  void Drag(const std::vector<int>& rows, int before) {
    w->Storyboard->Select(rows);
    QModelIndexList idx;
    for (int r : rows) idx << Model().index(r);
    DropAt(before, Model().mimeData(idx), Qt::MoveAction);
  }
};

// Types text into w one character at a time, as an input method delivers it.
void Type(QWidget* w, const QString& text) {
  w->setFocus();
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

QStringList Names(const ShowFile& s) {
  QStringList out;
  for (const ShowEntry& e : s.entries)
    out << (e.IsTitle() ? "title:" + QString::fromStdString(e.title)
                        : QFileInfo(QString::fromStdString(e.path)).fileName());
  return out;
}

QString Run(const QStringList& args) {
  QProcess p;
  p.start(QIFENG_BIN, args);
  if (!p.waitForFinished(120000) || p.exitCode() != 0)
    return "failed: " + QString::fromUtf8(p.readAllStandardError());
  return {};
}

// The frame of a video at second t, decoded by ffmpeg.
QImage FrameAt(const QString& video, double t) {
  const QString png = video + QString("-%1.png").arg(t);
  QProcess p;
  p.start("ffmpeg",
          {"-v", "error", "-y", "-ss", QString::number(t), "-i", video, "-frames:v", "1", png});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// How many pixels of rows [y0, y1) differ between two frames.
int Differ(const QImage& a, const QImage& b, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace

class StoryboardTest : public QObject {
  Q_OBJECT

 private slots:
  void hiddenAtStartAndShownByItsButton();
  void dragReordersAndUndoRestores();
  void droppedFolderInsertsItsPictures();
  void editsReachTheFileAndTheFrames();
  void openSaveRoundTripsAndAsksBeforeLosingChanges();
  void thePlayerFollowsTheStoryboard();
  void thumbnailsFillWithoutWaiting();
};

// The window opens as it always did; the toggle shows the strip below the player, which gives
// up the room, and hides it again.
void StoryboardTest::hiddenAtStartAndShownByItsButton() {
  TF_QUINTARO w;
  w.MessageBoxFn = [](const QString&, const QString&, QMessageBox::StandardButtons,
                      QMessageBox::Icon) { return int(QMessageBox::Cancel); };
  w.resize(1400, 800);
  w.show();
  QVERIFY(!w.Storyboard->isVisible());
  QCOMPARE(w.SlidePlayer->geometry().bottom(), w.height() - 1);
  const QRect panelButtons = w.cxExport->geometry();
  w.cxStoryboard->click();
  QVERIFY(w.Storyboard->isVisible());
  QVERIFY(w.SlidePlayer->geometry().bottom() < w.Storyboard->geometry().top());
  QCOMPARE(w.Storyboard->geometry().bottom(), w.height() - 1);
  QCOMPARE(w.cxExport->geometry(), panelButtons);
  QVERIFY(!w.cxStoryboard->geometry().intersects(w.cxExport->geometry()));
  QVERIFY(!w.cxStoryboard->geometry().intersects(w.cbMotion->geometry()));
  w.cxStoryboard->click();
  QVERIFY(!w.Storyboard->isVisible());
  QCOMPARE(w.SlidePlayer->geometry().bottom(), w.height() - 1);
}

// Entry 3 dragged before entry 1, then entries 4 and 5 together before entry 2: the saved file
// has the new order; Ctrl+Z undoes step by step, Ctrl+Shift+Z redoes; Delete removes.
void StoryboardTest::dragReordersAndUndoRestores() {
  QTemporaryDir dir;
  WritePictures(dir.filePath("pics"), 5);
  Fixture f(dir.filePath("pics"));
  QCOMPARE(f.Order(), QStringList({"p00.png", "p01.png", "p02.png", "p03.png", "p04.png"}));
  f.Drag({2}, 0);
  QCOMPARE(f.Order(), QStringList({"p02.png", "p00.png", "p01.png", "p03.png", "p04.png"}));
  f.Drag({3, 4}, 1);
  QCOMPARE(f.Order(), QStringList({"p02.png", "p03.png", "p04.png", "p00.png", "p01.png"}));
  // The dragged entries stay selected where they went.
  QCOMPARE(f.Board().SelectedRows(), std::vector<int>({1, 2}));
  f.saveAs = dir.filePath("show.txt");
  QVERIFY(f.Board().SaveClicked());
  QCOMPARE(Names(ReadShowFile(f.saveAs.toStdString())),
           QStringList({"p02.png", "p03.png", "p04.png", "p00.png", "p01.png"}));
  QVERIFY(!f.Model().Modified());

  QWidget* strip = f.Board().Strip;
  strip->setFocus();
  QTest::keyClick(strip, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(f.Order(), QStringList({"p02.png", "p00.png", "p01.png", "p03.png", "p04.png"}));
  QVERIFY(f.Model().Modified());
  QTest::keyClick(strip, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(f.Order(), QStringList({"p00.png", "p01.png", "p02.png", "p03.png", "p04.png"}));
  QTest::keyClick(strip, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(f.Order(), QStringList({"p02.png", "p00.png", "p01.png", "p03.png", "p04.png"}));
  f.Board().Select({0, 4});
  QTest::keyClick(strip, Qt::Key_Delete);
  QCOMPARE(f.Order(), QStringList({"p00.png", "p01.png", "p03.png"}));
  QTest::keyClick(strip, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(f.Order(), QStringList({"p02.png", "p00.png", "p01.png", "p03.png", "p04.png"}));
  // A drop on its own place changes nothing and adds no step.
  const int steps = f.Model().Undo().count();
  f.Drag({1}, 1);
  f.Drag({1}, 2);
  QCOMPARE(f.Model().Undo().count(), steps);
}

// A folder dropped from a file manager inserts its pictures, in the show's order, where it
// lands; its other files and a dropped file that is no picture are passed over; 添加标题卡
// inserts a title card before the selection, 添加图片 the chosen pictures after it.
void StoryboardTest::droppedFolderInsertsItsPictures() {
  QTemporaryDir dir;
  WritePictures(dir.filePath("pics"), 3);
  WritePictures(dir.filePath("more"), 2, 48, "m");
  QFile txt(dir.filePath("more/notes.txt"));
  QVERIFY(txt.open(QIODevice::WriteOnly));
  txt.close();
  Fixture f(dir.filePath("pics"));
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(dir.filePath("more")),
                 QUrl::fromLocalFile(dir.filePath("more/notes.txt"))});
  f.DropAt(1, data, Qt::CopyAction);
  QCOMPARE(f.Order(), QStringList({"p00.png", "m00.png", "m01.png", "p01.png", "p02.png"}));
  auto* one = new QMimeData;
  one->setUrls({QUrl::fromLocalFile(dir.filePath("pics/p02.png"))});
  f.DropAt(5, one, Qt::CopyAction);
  QCOMPARE(f.Order().last(), QString("p02.png"));
  QCOMPARE(f.Model().Count(), 6);
  QTest::keyClick(f.Board().Strip, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(f.Board().Strip, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(f.Order(), QStringList({"p00.png", "p01.png", "p02.png"}));

  f.Board().Select({1});
  f.Board().btnAddTitle->click();
  QCOMPARE(f.Order()[1], QString("title:标题"));
  Type(f.Board().edtTitle, "你好");  // the title text was selected: replaced
  QCOMPARE(f.Order()[1], QString("title:你好"));
  f.Board().AddPicturesFn = [&] { return QStringList{dir.filePath("more/m01.png")}; };
  f.Board().btnAddPictures->click();
  QCOMPARE(f.Order(), QStringList({"p00.png", "title:你好", "m01.png", "p01.png", "p02.png"}));
}

// A caption typed for one picture, a hold of 4 s for another, a Chinese title card: all in the
// saved file; the export of the storyboard is the bytes qifeng render makes of that file; in
// its frames the caption is under its picture, and the held picture stays 3 s longer.
void StoryboardTest::editsReachTheFileAndTheFrames() {
  QTemporaryDir dir;
  WritePictures(dir.filePath("pics"), 3, 64);
  Fixture f(dir.filePath("pics"));
  TStoryboard& b = f.Board();
  b.Select({0});
  b.cbCaption->setCurrentIndex(1);
  Type(b.edtCaption, "湖边日出");
  b.Select({1});
  b.edtHold->setValue(4);
  b.Select({0});
  b.btnAddTitle->click();
  b.edtTitle->selectAll();
  Type(b.edtTitle, "我们的假期");
  // One step per kind of edit, however many keys it took (the caption, the hold, the card
  // added, its text).
  QCOMPARE(f.Model().Undo().count(), 4);
  f.saveAs = dir.filePath("show.txt");
  QVERIFY(b.SaveClicked());
  const ShowFile s = ReadShowFile(f.saveAs.toStdString());
  QCOMPARE(Names(s), QStringList({"title:我们的假期", "p00.png", "p01.png", "p02.png"}));
  QCOMPARE(s.entries[1].caption.value_or(""), std::string("湖边日出"));
  QCOMPARE(s.entries[2].holdMs.value_or(0), 4000u);
  QVERIFY(!s.entries[3].holdMs && !s.entries[3].caption);

  f.w->cxExportClick();
  TExportDialog* d = f.w->ExportDialog();
  QVERIFY(d);
  d->edtFile->setText(dir.filePath("ui.avi"));
  d->cbSize->setCurrentIndex(0);  // 1280 x 720
  d->edtFps->setValue(0);
  QVERIFY(d->Start());
  QVERIFY(QTest::qWaitFor([&] { return !d->Running(); }, 120000));
  QVERIFY2(d->Result() && d->Result()->ok(), qPrintable(d->lblStatus->text()));
  QCOMPARE(Run({"render", f.saveAs, "-o", dir.filePath("cli.avi"), "--size", "1280x720", "-q"}),
           QString());
  QFile ui(dir.filePath("ui.avi")), cli(dir.filePath("cli.avi"));
  QVERIFY(ui.open(QIODevice::ReadOnly) && cli.open(QIODevice::ReadOnly));
  QVERIFY(ui.readAll() == cli.readAll());

  // The same show without the caption and the hold.
  std::vector<ShowEntry> plain = s.entries;
  plain[1].caption.reset();
  plain[2].holdMs.reset();
  SaveShowFile(dir.filePath("plain.txt").toStdString(), plain);
  QCOMPARE(Run({"render", dir.filePath("plain.txt"), "-o", dir.filePath("plain.avi"), "--size",
                "1280x720", "-q"}),
           QString());
  // Title 0.6 s + 3 s; p00 0.6 s + 1 s (its caption meanwhile); p01 0.6 s + 4 s or 1 s.
  const QImage captioned = FrameAt(dir.filePath("cli.avi"), 4.8),
               bare = FrameAt(dir.filePath("plain.avi"), 4.8);
  QVERIFY(!captioned.isNull() && captioned.size() == bare.size());
  const int h = captioned.height();
  QCOMPARE(Differ(captioned, bare, 0, h / 2), 0);
  QVERIFY(Differ(captioned, bare, h * 3 / 4, h) > 500);
  auto count = [](const QString& file) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=nb_read_frames", "-of", "csv=p=0", file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
  };
  QCOMPARE(count(dir.filePath("cli.avi")) - count(dir.filePath("plain.avi")), 30);  // 3 s at 10 fps
}

// A show file with titles, quotes and Chinese names opened and saved unchanged reads back the
// same and says the same; changes unsaved are asked about (保存 / 不保存 / 取消) before another
// show is opened or the window closed.
void StoryboardTest::openSaveRoundTripsAndAsksBeforeLosingChanges() {
  QTemporaryDir dir;
  WritePictures(dir.filePath("照片"), 2);
  QVERIFY(QFile::copy(dir.filePath("照片/p00.png"), dir.filePath("照片/湖边 \"日出\".png")));
  std::vector<ShowEntry> entries(4);
  entries[0].title = "我们的假期 \"2026\" | 夏";
  entries[0].holdMs = 2500;
  entries[1].path = dir.filePath("照片/湖边 \"日出\".png").toStdString();
  entries[1].caption = "他说 \"你好\"";
  entries[1].style = 130;
  entries[2].path = dir.filePath("照片/p01.png").toStdString();
  entries[2].holdMs = 4000;
  entries[2].captionFrom = CaptionFrom::Date;
  entries[3].path = dir.filePath("照片/p00.png").toStdString();
  entries[3].randomEffect = true;
  const std::string file = dir.filePath("假期.txt").toStdString();
  SaveShowFile(file, entries);
  auto text = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string original = text(file);

  Fixture f(dir.filePath("照片"));
  QVERIFY(f.Board().Open(QString::fromStdString(file)));
  QCOMPARE(f.w->edt_Path->text(), QString::fromStdString(file));
  QVERIFY(f.Model().Entries() == entries);
  QVERIFY(f.Board().SaveClicked());  // under its own name
  QCOMPARE(text(file), original);

  // A show file with a mistake is told, and the show stays as it was.
  std::ofstream(dir.filePath("bad.txt").toStdString()) << "照片/p00.png speed=3\n";
  QVERIFY(!f.Board().Open(dir.filePath("bad.txt")));
  QVERIFY(f.asked.last().contains("bad.txt:1: unknown setting 'speed=3'"));
  QVERIFY(f.Model().Entries() == entries);
  f.asked.clear();

  // Changed, then another show: 取消 keeps everything, 不保存 opens it.
  f.Board().Select({1});
  f.Board().DeleteSelected();
  f.answer = QMessageBox::Cancel;
  QVERIFY(!f.Board().Open(dir.filePath("照片")));
  QCOMPARE(f.asked.size(), 1);
  QCOMPARE(f.Model().Count(), 3);
  QVERIFY(f.Model().Modified());
  f.answer = QMessageBox::Discard;
  QVERIFY(f.Board().Open(dir.filePath("照片")));
  QCOMPARE(f.Model().Count(), 3);  // the folder's three pictures
  QCOMPARE(text(file), original);
  // Closing with changes: 取消 keeps the window open, 保存 writes the file first.
  f.Board().Select({0});
  f.Board().DeleteSelected();
  f.answer = QMessageBox::Cancel;
  QVERIFY(!f.w->close());
  QVERIFY(f.w->isVisible());
  f.answer = QMessageBox::Save;
  f.saveAs = dir.filePath("saved.txt");
  QVERIFY(f.w->close());
  QCOMPARE(ReadShowFile(f.saveAs.toStdString()).entries.size(), 2u);
}

// An idle player shows the entry clicked or changed at once, composed with its caption; 图片预览
// plays from the selected entry; a show playing from the storyboard takes its changes.
void StoryboardTest::thePlayerFollowsTheStoryboard() {
  QTemporaryDir dir;
  WritePictures(dir.filePath("pics"), 4, 64);
  Fixture f(dir.filePath("pics"));
  TF_QUINTARO& w = *f.w;
  TSlidePlayer& player = *w.SlidePlayer;
  const int composed = player.width() - 2 * player.FrameWidth();
  f.Board().Select({2});
  f.Board().cbCaption->setCurrentIndex(1);
  Type(f.Board().edtCaption, "湖边");
  // The caption needs the whole frame: the picture in the player is the composed one.
  QVERIFY(QTest::qWaitFor([&] { return player.Picture().Width() == composed; }, 10000));
  QVERIFY(!w.Timer->isActive());

  f.Board().Select({1});
  w.Timer->setInterval(60000);  // no tick while the changes below are checked
  w.cxButton2Click();  // 图片预览, from entry 2
  QCOMPARE(w.Show().LoadedIndex(), 1);
  QVERIFY(w.Timer->isActive());
  auto played = [&] {
    QStringList out;
    for (const std::string& p : w.Show().FileList())
      out << QFileInfo(QString::fromStdString(p)).fileName();
    return out;
  };
  QCOMPARE(played(), f.Order());
  f.Drag({3}, 0);
  QTRY_COMPARE(played(), QStringList({"p03.png", "p00.png", "p01.png", "p02.png"}));
  QCOMPARE(w.Show().LoadedIndex(), 2);  // the picture loaded follows its entry
  QCOMPARE(w.Show().FileIndex(), 3);
  f.Board().Select({1});
  f.Board().edtHold->setValue(2.5);
  QTRY_COMPARE(w.Show().Entry(1)->holdMs.value_or(0), 2500u);

  // 创建视频 films the storyboard's show, from its first entry.
  w.cxButton1Click();
  w.edt_AviFile->setText(dir.filePath("show.avi"));
  w.cxButton8Click();
  QCOMPARE(w.RecordingTag(), 1);
  QCOMPARE(played(), f.Order());
  QCOMPARE(w.Show().Entry(1)->holdMs.value_or(0), 2500u);
  w.cxButton1Click();
  QVERIFY(QTest::qWaitFor([&] { return !w.ScreenCam()->Running(); }, 5000));
  QVERIFY(QFileInfo(dir.filePath("show.avi")).size() > 0);
}

// The strip shows every entry at once; thumbnails arrive from the workers while the event loop
// keeps running; a changed file gets a new thumbnail.
void StoryboardTest::thumbnailsFillWithoutWaiting() {
  QTemporaryDir dir;
  WritePictures(dir.path(), 1, 400);
  TThumbnailCache cache(QSize(64, 36), 2);
  const QString p = dir.filePath("p00.png");
  QVERIFY(cache.Get(p).isNull());  // at once, not yet made
  QSignalSpy ready(&cache, &TThumbnailCache::Ready);
  QVERIFY(ready.wait(10000));
  const QImage t = cache.Get(p);
  QCOMPARE(t.size(), QSize(48, 36));
  QCOMPARE(t.pixelColor(24, 18).hue(), QColor::fromHsv(0, 200, 220).hue());
  QImage other(300, 300, QImage::Format_RGB32);
  other.fill(Qt::blue);
  QTest::qWait(20);
  QVERIFY(other.save(p));
  QVERIFY(cache.Get(p).isNull());
  QVERIFY(ready.wait(10000));
  QCOMPARE(cache.Get(p).size(), QSize(36, 36));
  QFile bad(dir.filePath("bad.jpg"));
  QVERIFY(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture");
  bad.close();
  QVERIFY(cache.Get(bad.fileName()).isNull());
  QVERIFY(ready.wait(10000));
  QVERIFY(cache.Failed(bad.fileName()));
}

QTEST_MAIN(StoryboardTest)
#include "storyboard_test.moc"
