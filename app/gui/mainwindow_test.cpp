// The main window driven through its controls on the offscreen platform.
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <set>

#include "app/gui/exportdialog.h"
#include "app/gui/mainwindow.h"
#include "app/gui/messages.h"
#include "effects/registry.h"
#include "platform/gdi/random.h"

using namespace app;

namespace {

struct Box {
  QString text, caption;
  QMessageBox::StandardButtons buttons;
  QMessageBox::Icon icon;
};

// A window whose message boxes are recorded instead of shown; shown, so FormShow has run.
struct Fixture {
  QList<Box> boxes;
  std::unique_ptr<TF_QUINTARO> w;

  Fixture() {
    w = std::make_unique<TF_QUINTARO>();
    w->MessageBoxFn = [this](const QString& t, const QString& c, QMessageBox::StandardButtons b,
                             QMessageBox::Icon i) {
      boxes.push_back({t, c, b, i});
      return int(b & QMessageBox::Cancel ? QMessageBox::Cancel : QMessageBox::Ok);
    };
    w->show();
    boxes.clear();  // the start-up warning about the program's folder (checked on its own)
  }
  // Fast transitions: step 25 %, 5 ms, set as the user sets them.
  void Fast() {
    w->udProgressStep->setValue(25);
    w->edtProgressDelay->setValue(5);
  }
  void UseFolder(const QString& dir) {
    w->BrowseFolderFn = [dir](const QString&) { return std::optional<QString>(dir); };
    w->edt_PathPropertiesButtonClick();
  }
};

void WritePictures(const QString& dir, int n, int size = 24) {
  for (int i = 0; i < n; ++i) {
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
    QVERIFY(img.save(QString("%1/p%2.png").arg(dir).arg(i, 3, 10, QChar('0'))));
  }
}

// What ffprobe reads of the video stream: codec name and frame count; empty when it fails.
QString Probe(const QString& file) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                      "stream=codec_name,nb_read_frames", "-of", "csv=p=0", file});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

int ProbedFrames(const QString& file) {
  const QStringList f = Probe(file).split(',');
  return f.size() == 2 && f[0] == "msvideo1" ? f[1].toInt() : -1;
}

// What a widget of the panel draws, in its parent's coordinates: a label's text where its
// alignment puts it, a check or radio button's indicator and text, any other control whole.
// Empty when the widget's own rectangle cuts its text off.
QRect Ink(const QWidget* w) {
  const QFontMetrics fm(w->font());
  if (auto* l = qobject_cast<const QLabel*>(w)) {
    const QRect text = fm.boundingRect(l->contentsRect(), int(l->alignment()), l->text());
    if (!l->rect().contains(text)) return {};
    return text.translated(l->pos());
  }
  if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
    const bool check = qobject_cast<const QCheckBox*>(w);
    const QStyle* st = w->style();
    const int ind = st->pixelMetric(
        check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, w);
    const int gap = st->pixelMetric(
        check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
    const int width =
        ind + gap + fm.horizontalAdvance(static_cast<const QAbstractButton*>(w)->text()) + 1;
    if (width > w->width() || fm.height() > w->height()) return {};
    return QRect(w->x(), w->y(), width, w->height());
  }
  // A choice shows its longest item whole (the effect list's names go to its drop-down).
  if (auto* c = qobject_cast<const QComboBox*>(w); c && c->objectName() != "cbStyle") {
    if (c->sizeHint().width() > w->width()) return {};
  }
  if (auto* c = qobject_cast<const QComboBox*>(w)) {
    // The text's height inside the field the style leaves for it.
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    if (fm.height() >
        c->style()
            ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c)
            .height())
      return {};
  }
  if (auto* b = qobject_cast<const QPushButton*>(w)) {
    const int margin = w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
    if (fm.horizontalAdvance(b->text()) + 2 * margin > w->width() || fm.height() > w->height())
      return {};
  }
  return w->geometry();
}

// The area inside a container's frame where its controls may draw, and (for a group box) the
// caption on the frame line, in the container's coordinates.
struct Inside {
  QRect area, caption;
};
Inside InsideOf(const QWidget* c) {
  if (auto* g = qobject_cast<const QGroupBox*>(c)) {
    struct Peek : QGroupBox {
      using QGroupBox::initStyleOption;
    };
    QStyleOptionGroupBox opt;
    static_cast<const Peek*>(g)->initStyleOption(&opt);
    const QRect frame =
        g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, g);
    QRect caption;
    if (!g->title().isEmpty())
      caption = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    return {frame.adjusted(1, 1, -1, -1), caption};
  }
  auto* f = qobject_cast<const QFrame*>(c);
  return {f ? f->contentsRect() : c->rect(), {}};
}

// The controls placed in a container: its widget children, not the parts of a control.
QList<QWidget*> Placed(QWidget* c) {
  QList<QWidget*> out;
  for (QObject* o : c->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) out.push_back(w);
  return out;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startUp();
  void panelTextsFitAndAlign();
  void playOrders();
  void settingsReachThePlayer();
  void createVideoWithoutName_data();
  void createVideoWithoutName();
  void stopWithoutRecording();
  void folderAndFileCommands();
  void recordingEndsWithTheShow_data();
  void recordingEndsWithTheShow();
  void recordsTheFormatTheNameAsks_data();
  void recordsTheFormatTheNameAsks();
  void recordsWithMusic();
  void secondCreateVideoCompletesTheFirst();
  void closingMidRecordingCompletesTheFile();
  void recorderFailureIsShown_data();
  void recorderFailureIsShown();
  void undecodablePictureIsShownAndSkipped();
  void fullScreenByMouseAndKeys();
  void exportMatchesTheCommandLine();
  void exportCancelledOrFailedLeavesNoFile();
  void dialogsSpeakChineseAndOpenWhereExpected();
  void wholeFrameComposesForThePlayer();
  void pictureFolderTakesAShowFile();
  void exportPlaysAShowFile();
  void exportComposesAsThePreview();
  void exportErrorsByKind();
  void pictureErrorsInChinese();
  void exportLooksAsThePreview_data();
  void exportLooksAsThePreview();
  void memoryOfExportAndRecording();
  void exportAsksBeforeReplacingAndStartsAfresh();
  void closingDuringExportAsks();
  void motionStopsItsTimerWhenNothingMoves();
};

void MainWindowTest::startUp() {
  QList<Box> boxes;
  TF_QUINTARO w;
  w.MessageBoxFn = [&](const QString& t, const QString& c, QMessageBox::StandardButtons b,
                       QMessageBox::Icon i) {
    boxes.push_back({t, c, b, i});
    return int(QMessageBox::Cancel);
  };
  w.show();

  // The program's folder has no pictures: an empty playlist, no warning about it.
  QVERIFY(boxes.isEmpty());
  QVERIFY(!w.Timer->isActive());
  QCOMPARE(w.Timer->interval(), 1000);
  QVERIFY(!w.SlidePlayer->Picture().HasGraphic());

  // Every control by its name, with its text.
  const std::pair<const char*, const char*> texts[] = {
      {"Label1", "类型"},
      {"lblProgressStep", "步长(%):"},
      {"lblProgressDelay", "特效显示速度 (ms):"},
      {"Label4", "图片文件夹"},
      {"Label5", "视频文件"},
      {"Label3", "录制中"},
  };
  for (const auto& [name, text] : texts) {
    auto* l = w.findChild<QLabel*>(name);
    QVERIFY2(l, name);
    QCOMPARE(l->text(), QString(text));
  }
  const std::pair<const char*, const char*> buttons[] = {
      {"cxButton2", "图片预览"}, {"cxButton8", "创建视频"}, {"cxButton1", "停止"},
      {"ckCenter", "居中"},      {"ckStretch", "适应"},     {"ckProportional", "等比"},
  };
  for (const auto& [name, text] : buttons) {
    auto* b = w.findChild<QAbstractButton*>(name);
    QVERIFY2(b, name);
    QCOMPARE(b->text(), QString(text));
  }
  QCOMPARE(w.findChild<QGroupBox*>("GroupBox1")->title(), QString("特效设置"));
  QVERIFY(w.findChild<QFrame*>("Panel1") && w.findChild<TSlidePlayer*>("SlidePlayer"));
  QVERIFY(w.findChild<QGroupBox*>("rgStyleControl") && w.findChild<QTimer*>("Timer"));
  QVERIFY(w.ckCenter->isChecked() && !w.ckStretch->isChecked() && w.ckProportional->isChecked());
  QVERIFY(w.Label3->isHidden());
  QCOMPARE(w.Label3->palette().color(QPalette::WindowText), QColor(Qt::red));
  QCOMPARE(w.cxButton8->property("hint").toString(), QString("导入上传保存结果"));
  QCOMPARE(w.RecordingTag(), 0);
  QVERIFY(w.edt_Path->text().isEmpty() && w.edt_AviFile->text().isEmpty());
  QVERIFY(w.windowTitle().startsWith("图片转视频工具（") && w.windowTitle().endsWith("）"));
  QVERIFY(w.font().families().contains("Noto Sans CJK SC"));
  QCOMPARE(w.font().pixelSize(), 11);
  QCOMPARE(w.SaveDialog1->nameFilters(),
           (QStringList{"视频文件 (*.avi)", "MP4 (*.mp4)", "WebM (*.webm)", "GIF (*.gif)"}));

  // Ranges and values; the spins show the step and delay the player starts with.
  QCOMPARE(w.udProgressStep->minimum(), 1);
  QCOMPARE(w.udProgressStep->maximum(), 25);
  QCOMPARE(w.udProgressStep->value(), 5);
  QCOMPARE(w.edtProgressDelay->minimum(), 5);
  QCOMPARE(w.edtProgressDelay->singleStep(), 5);
  QCOMPARE(w.edtProgressDelay->maximum(), 65535);
  QCOMPARE(w.edtProgressDelay->value(), 30);
  QCOMPARE(int(w.SlidePlayer->Step()), 5);
  QCOMPARE(int(w.SlidePlayer->Delay()), 30);
  QCOMPARE(w.PanelRenderOptions().step, 5);
  QCOMPARE(w.PanelRenderOptions().delay, 30);
  QVERIFY(!w.SlidePlayer->ExactTiming() && w.SlidePlayer->Center() && !w.SlidePlayer->Stretch());
  QCOMPARE(int(w.SlidePlayer->Style()), 0);

  // The effect list and the play order.
  QCOMPARE(w.cbStyle->count(), effects::kEffectCount);
  QCOMPARE(w.cbStyle->currentIndex(), -1);
  QCOMPARE(w.cbStyle->placeholderText(), QString("按播放顺序"));  // not an empty field
  QCOMPARE(w.cbStyle->itemText(0), QString("Expand from right"));
  QCOMPARE(w.cbStyle->itemText(171), QString("Channel Mix"));
  auto* first = w.rgStyleControl->findChildren<QRadioButton*>().value(0);
  QVERIFY(first && first->isChecked() && first->text() == "顺序播放");
  QCOMPARE(w.Show().Order, PlayOrder::Sequential);

  // Placement: design pixels scaled; the window covers the work area.
  QCOMPARE(w.cbStyle->geometry(), QRect(w.Scaled(50), w.Scaled(10), w.Scaled(135), w.Scaled(21)));
  QCOMPARE(w.edt_AviFile->geometry().topLeft(), QPoint(w.Scaled(460), w.Scaled(34)));
  QCOMPARE(w.cxButton1->geometry(), QRect(w.Scaled(811), w.Scaled(56), w.Scaled(74), w.Scaled(31)));
  QCOMPARE(w.edtProgressDelay->parentWidget(), static_cast<QWidget*>(w.GroupBox1));
  // (The test screen, 800 pixels wide, is narrower than the panel: the window keeps its minimum.)
  const QRect work = w.screen()->availableGeometry();
  const QSize frame = w.frameGeometry().size() - w.size();
  QCOMPARE(w.frameGeometry().topLeft(), work.topLeft());
  QCOMPARE(w.size(), (work.size() - frame).expandedTo(w.minimumSize()));
  QCOMPARE(w.Panel1->geometry(), QRect(0, 0, w.width(), w.Scaled(96)));
  QCOMPARE(w.SlidePlayer->geometry(), QRect(0, w.Scaled(96), w.width(), w.height() - w.Scaled(96)));
}

// Whatever controls the panel holds: each draws inside its container's frame, clear of the
// group captions and of every other control, its text whole at the font really used; a
// label is centred on the control it names; the drop-down shows the longest effect name and
// the window cannot shrink below the panel.
void MainWindowTest::panelTextsFitAndAlign() {
  Fixture f;
  TF_QUINTARO& w = *f.w;
  QList<QWidget*> containers{w.Panel1};
  int labels = 0;
  for (int i = 0; i < containers.size(); ++i) {
    QWidget* c = containers[i];
    const Inside in = InsideOf(c);
    const QList<QWidget*> kids = Placed(c);
    for (QWidget* k : kids) {
      if (qobject_cast<QGroupBox*>(k)) containers.push_back(k);
      const QRect ink = Ink(k);
      const QString name = c->objectName() + "/" + k->objectName();
      QVERIFY2(!ink.isEmpty(), qPrintable(name + ": its text is cut off"));
      QVERIFY2(in.area.contains(ink), qPrintable(name + ": crosses its container's frame"));
      QVERIFY2(!ink.intersects(in.caption), qPrintable(name + ": touches the group's caption"));
      for (QWidget* other : kids)
        if (other != k)
          QVERIFY2(!ink.intersects(Ink(other)),
                   qPrintable(name + " overlaps " + other->objectName()));
      if (auto* l = qobject_cast<QLabel*>(k); l && l->buddy()) {
        ++labels;
        QVERIFY2(std::abs(ink.center().y() - l->buddy()->geometry().center().y()) <= 1,
                 qPrintable(name + ": not centred on " + l->buddy()->objectName()));
        QVERIFY2(ink.right() < l->buddy()->x(),
                 qPrintable(name + ": runs into " + l->buddy()->objectName()));
      }
    }
  }
  QVERIFY(labels >= 5);
  QVERIFY(containers.contains(w.GroupBox1) && containers.contains(w.rgStyleControl));

  int longest = 0;
  for (int i = 0; i < w.cbStyle->count(); ++i)
    longest = std::max(longest,
                       w.cbStyle->view()->fontMetrics().horizontalAdvance(w.cbStyle->itemText(i)));
  QVERIFY2(w.cbStyle->view()->minimumWidth() >= longest + 16, qPrintable(QString::number(longest)));

  QVERIFY(w.minimumWidth() > w.Panel1->childrenRect().right());
  QVERIFY(w.minimumHeight() > w.Panel1->height() + 100);
}

void MainWindowTest::playOrders() {
  QTemporaryDir dir;
  WritePictures(dir.path(), effects::kEffectCount + 2, 4);
  Fixture f;
  f.UseFolder(dir.path());
  TF_QUINTARO& w = *f.w;
  w.Timer->stop();

  // Sequential from the start: styles 1, 2, ..., 172, then 1 again.
  std::vector<int> seq;
  for (int i = 0; i < effects::kEffectCount + 1; ++i) {
    w.TimerTimer();
    seq.push_back(w.SlidePlayer->Style());
  }
  QCOMPARE(seq[0], 1);
  QCOMPARE(seq[1], 2);
  QCOMPARE(seq[effects::kEffectCount - 1], effects::kEffectCount);
  QCOMPARE(seq[effects::kEffectCount], 1);
  QCOMPARE(w.cbStyle->currentIndex(), 0);
  QCOMPARE(w.cbStyle->property("hint").toString(), QString("Expand from right"));

  // Random: each tick draws Random(172) from the shared generator.
  w.cxButton2Click();
  w.Timer->stop();
  w.rgStyleControl->findChildren<QRadioButton*>()[1]->click();
  gdi::SetRandSeed(20240601);
  gdi::TRandom expect(20240601);
  std::set<int> drawn;
  for (int i = 0; i < 60; ++i) {
    w.TimerTimer();
    const int want = expect.Random(effects::kEffectCount) + 1;
    QCOMPARE(int(w.SlidePlayer->Style()), want);
    QCOMPARE(w.cbStyle->currentIndex(), want - 1);
    drawn.insert(want);
  }
  QVERIFY(drawn.size() > 40);

  // Fixed with no item chosen: the custom style, and the list's hint says so.
  w.cxButton2Click();
  w.Timer->stop();
  w.rgStyleControl->findChildren<QRadioButton*>()[2]->click();
  w.cbStyle->setCurrentIndex(-1);
  w.Show().StyleIndex = -1;
  w.TimerTimer();
  QCOMPARE(int(w.SlidePlayer->Style()), 0);
  QCOMPARE(w.cbStyle->property("hint").toString(), QString("Custom"));
  // Fixed with an item chosen by the user: it stays in force.
  emit w.cbStyle->activated(41);
  for (int i = 0; i < 3; ++i) {
    w.TimerTimer();
    QCOMPARE(int(w.SlidePlayer->Style()), 42);
  }
  QVERIFY(f.boxes.isEmpty());
}

void MainWindowTest::settingsReachThePlayer() {
  Fixture f;
  TF_QUINTARO& w = *f.w;
  w.udProgressStep->setValue(25);
  QCOMPARE(int(w.SlidePlayer->Step()), 25);
  // A typed value is never cut to 16 bits: 65540 cannot be entered, and 65535 is kept whole.
  auto* edit = w.edtProgressDelay->findChild<QLineEdit*>();
  edit->selectAll();
  QTest::keyClicks(edit, "65540");
  QVERIFY(w.edtProgressDelay->value() <= 65535);
  QCOMPARE(int(w.SlidePlayer->Delay()), w.edtProgressDelay->value());
  QVERIFY(w.SlidePlayer->Delay() != 4);
  w.edtProgressDelay->setValue(65535);
  QCOMPARE(int(w.SlidePlayer->Delay()), 65535);

  QTest::mouseClick(w.ckStretch, Qt::LeftButton);
  QVERIFY(w.SlidePlayer->Stretch());
  QTest::mouseClick(w.ckCenter, Qt::LeftButton);
  QVERIFY(!w.SlidePlayer->Center());
  QTest::mouseClick(w.ckProportional, Qt::LeftButton);
  QVERIFY(!w.SlidePlayer->Proportional() && !w.Show().Proportional);
}

void MainWindowTest::createVideoWithoutName_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("empty") << "";
  QTest::newRow("spaces") << "   ";
  QTest::newRow("controls") << " \t\r\n ";
}

void MainWindowTest::createVideoWithoutName() {
  QFETCH(QString, name);
  QTemporaryDir dir;
  WritePictures(dir.path(), 2);
  Fixture f;
  f.UseFolder(dir.path());
  TF_QUINTARO& w = *f.w;
  w.edt_AviFile->setText(name);
  const int index = w.Show().FileIndex();
  QTest::mouseClick(w.cxButton8, Qt::LeftButton);
  QCOMPARE(f.boxes.size(), 1);
  QCOMPARE(f.boxes[0].text, QString("请先选择视频保存路径"));
  QCOMPARE(f.boxes[0].caption, QString(kAppTitle));
  QCOMPARE(f.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(w.RecordingTag(), 0);
  QVERIFY(w.Label3->isHidden() && !w.ScreenCam() && !w.Timer->isActive() && !w.SlidePlayer->Busy());
  QCOMPARE(w.Show().FileIndex(), index);
}

void MainWindowTest::stopWithoutRecording() {
  QTemporaryDir dir;
  WritePictures(dir.path(), 3);
  Fixture f;
  TF_QUINTARO& w = *f.w;
  w.edt_Path->setText(dir.path());
  QTest::mouseClick(w.cxButton2, Qt::LeftButton);
  QVERIFY(w.Timer->isActive());
  QCOMPARE(w.Show().FileList().size(), size_t(3));
  QTest::mouseClick(w.cxButton1, Qt::LeftButton);
  QVERIFY(w.Timer->isActive());  // the preview goes on
  QVERIFY(w.Label3->isHidden() && !w.ScreenCam());
  QVERIFY(f.boxes.isEmpty());
}

void MainWindowTest::folderAndFileCommands() {
  QTemporaryDir a, b;
  WritePictures(a.path(), 2);
  WritePictures(b.path(), 1);
  Fixture f;
  TF_QUINTARO& w = *f.w;
  QString caption;
  std::optional<QString> answer = a.path();
  w.BrowseFolderFn = [&](const QString& c) {
    caption = c;
    return answer;
  };
  QTest::mouseClick(w.edt_Path->Button(), Qt::LeftButton);
  QCOMPARE(caption, QString("选择图片存放目录"));
  QCOMPARE(w.edt_Path->text(), a.path());
  QCOMPARE(w.Show().FileList(), (std::vector<std::string>{"p000.png", "p001.png"}));
  QVERIFY(w.SlidePlayer->Picture().HasGraphic());
  QVERIFY(!w.Timer->isActive());  // the command does not start the show

  // Cancel changes nothing.
  answer.reset();
  w.edt_PathPropertiesButtonClick();
  QCOMPARE(w.edt_Path->text(), a.path());
  QCOMPARE(w.Show().FileList().size(), size_t(2));
  QCOMPARE(w.Show().FileIndex(), 1);

  answer = b.path();
  w.edt_PathPropertiesButtonClick();
  QCOMPARE(w.Show().FileList(), (std::vector<std::string>{"p000.png"}));

  // A chosen folder without pictures still gets the message, titled in Chinese.
  QTemporaryDir empty;
  answer = empty.path();
  w.edt_PathPropertiesButtonClick();
  QCOMPARE(f.boxes.size(), 1);
  QCOMPARE(f.boxes[0].text, empty.path() + "\r\n没发现图片");
  QCOMPARE(f.boxes[0].caption, QString(kAppTitle));
  QCOMPARE(f.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
  QCOMPARE(f.boxes[0].icon, QMessageBox::Warning);
  f.boxes.clear();

  // The save dialog proposes today's name; cancelling keeps the edit's text.
  QCOMPARE(ProposedAviName(QDate(2027, 3, 5)), QString("2027-03-05栖枫图片转视频工具.avi"));
  QCOMPARE(ProposedAviName(QDate(2026, 12, 19)), QString("2026-12-19栖枫图片转视频工具.avi"));
  QString proposed;
  std::optional<QString> chosen;
  w.SaveFileFn = [&](const QString& p) {
    proposed = p;
    return chosen;
  };
  w.edt_AviFile->setText("keep.avi");
  QTest::mouseClick(w.edt_AviFile->Button(), Qt::LeftButton);
  QCOMPARE(proposed, ProposedAviName(QDate::currentDate()));
  QCOMPARE(w.edt_AviFile->text(), QString("keep.avi"));
  chosen = b.filePath("x.avi");
  w.edt_AviFilePropertiesButtonClick();
  QCOMPARE(w.edt_AviFile->text(), b.filePath("x.avi"));
  QVERIFY(f.boxes.isEmpty());
}

void MainWindowTest::recordingEndsWithTheShow_data() {
  QTest::addColumn<int>("pictures");
  QTest::newRow("one picture") << 1;
  QTest::newRow("three pictures") << 3;
}

// A relative name lands in the picture folder; the show's end stops the recording and the
// file is complete.
void MainWindowTest::recordingEndsWithTheShow() {
  QFETCH(int, pictures);
  QTemporaryDir dir;
  WritePictures(dir.path(), pictures, 64);
  Fixture f;
  f.Fast();
  f.UseFolder(dir.path());
  TF_QUINTARO& w = *f.w;
  w.edt_AviFile->setText("show.avi");
  QTest::mouseClick(w.cxButton8, Qt::LeftButton);
  recorder::TScreenCam* cam = w.ScreenCam();
  QVERIFY(cam && cam->Running());
  QCOMPARE(w.RecordingTag(), 1);
  QVERIFY(!w.Label3->isHidden());
  QVERIFY(w.SlidePlayer->Busy() || w.Show().Shown() == 1);  // the first transition started at once
  // Under 录制中, the time the recording has run.
  auto* time = w.findChild<QLabel*>("recordTime");
  QVERIFY(time && !time->isHidden());
  if (pictures == 3) QVERIFY(QTest::qWaitFor([&] { return time->text() == "0:02"; }, 5000));
  QVERIFY(QTest::qWaitFor([&] { return !cam->Running(); }, 20000));
  QCOMPARE(w.RecordingTag(), 0);
  QVERIFY(w.Label3->isHidden() && !w.Timer->isActive() && time->isHidden());
  QCOMPARE(w.Show().Shown(), pictures);
  QCOMPARE(cam->Result(), 1);
  const int frames = ProbedFrames(dir.filePath("show.avi"));
  QVERIFY2(frames >= 5 * pictures, qPrintable(Probe(dir.filePath("show.avi"))));
  QVERIFY(f.boxes.isEmpty());
}

void MainWindowTest::recordsTheFormatTheNameAsks_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("codec");
  QTest::addColumn<QString>("rate");
  QTest::newRow("mp4") << "show.mp4"
                       << "h264"
                       << "30/1";
  QTest::newRow("gif") << "show.gif"
                       << "gif"
                       << "10/1";
}

// The file's extension chooses the format, written at that format's rate; the save dialog's
// filter gives the proposed name its extension.
void MainWindowTest::recordsTheFormatTheNameAsks() {
  QFETCH(QString, name);
  QFETCH(QString, codec);
  QFETCH(QString, rate);
  QTemporaryDir dir;
  WritePictures(dir.path(), 2, 64);
  Fixture f;
  f.Fast();
  f.UseFolder(dir.path());
  TF_QUINTARO& w = *f.w;
  w.SaveDialog1->selectFile(ProposedAviName(QDate(2027, 3, 5)));
  w.SaveDialog1->selectNameFilter("MP4 (*.mp4)");
  emit w.SaveDialog1->filterSelected("MP4 (*.mp4)");
  QVERIFY(w.SaveDialog1->selectedFiles().value(0).endsWith("2027-03-05栖枫图片转视频工具.mp4"));
  w.edt_AviFile->setText(dir.filePath(name));
  w.cxButton8Click();
  recorder::TScreenCam* cam = w.ScreenCam();
  QVERIFY(cam && cam->Running());
  QVERIFY(QTest::qWaitFor([&] { return !cam->Running(); }, 20000));
  QCOMPARE(cam->Result(), 1);
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,r_frame_rate", "-of",
                      "csv=p=0", dir.filePath(name)});
  QVERIFY(p.waitForFinished(30000));
  QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), codec + "," + rate);
  QVERIFY(f.boxes.isEmpty());
}

// The song of 背景音乐 plays under the recording; one that cannot be read is an error box and
// nothing is armed.
void MainWindowTest::recordsWithMusic() {
  QTemporaryDir dir;
  WritePictures(dir.path(), 2, 64);
  QProcess gen;
  gen.start("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=10", dir.filePath("song.ogg")});
  QVERIFY(gen.waitForFinished(30000) && gen.exitCode() == 0);
  Fixture f;
  f.Fast();
  f.UseFolder(dir.path());
  TF_QUINTARO& w = *f.w;
  QVERIFY(w.lblMusic && w.lblMusic->text() == QString::fromUtf8("背景音乐"));
  w.OpenMusicFn = [&] { return std::optional<QString>(dir.filePath("song.ogg")); };
  w.edt_MusicPropertiesButtonClick();
  QCOMPARE(w.edt_Music->text(), dir.filePath("song.ogg"));
  w.edt_AviFile->setText(dir.filePath("music.mp4"));
  w.cxButton8Click();
  recorder::TScreenCam* cam = w.ScreenCam();
  QVERIFY(cam && cam->Running());
  QVERIFY(QTest::qWaitFor([&] { return !cam->Running(); }, 20000));
  QCOMPARE(cam->Result(), 1);
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                      dir.filePath("music.mp4")});
  QVERIFY(p.waitForFinished(30000));
  QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString("h264\naac"));
  QVERIFY(f.boxes.isEmpty());

  QFile bad(dir.filePath("bad.mp3"));
  QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("not a song") > 0);
  bad.close();
  w.edt_Music->setText(dir.filePath("bad.mp3"));
  w.edt_AviFile->setText(dir.filePath("other.mp4"));
  w.cxButton8Click();
  QCOMPARE(f.boxes.size(), 1);
  QVERIFY(f.boxes.front().text.contains("bad.mp3"));
  QCOMPARE(w.RecordingTag(), 0);
  QVERIFY(!QFile::exists(dir.filePath("other.mp4")));
}

void MainWindowTest::secondCreateVideoCompletesTheFirst() {
  QTemporaryDir dir;
  WritePictures(dir.path(), 3, 64);
  Fixture f;
  f.UseFolder(dir.path());
  TF_QUINTARO& w = *f.w;
  w.edt_AviFile->setText(dir.filePath("a.avi"));
  w.cxButton8Click();
  QVERIFY(w.ScreenCam() && w.ScreenCam()->Running());
  QTest::qWait(400);
  w.edt_AviFile->setText(dir.filePath("b.avi"));
  w.cxButton8Click();
  QVERIFY(ProbedFrames(dir.filePath("a.avi")) >= 3);  // complete when the second starts
  recorder::TScreenCam* second = w.ScreenCam();
  QVERIFY(second && second->Running());
  QCOMPARE(w.RecordingTag(), 1);
  QTest::qWait(300);
  QTest::mouseClick(w.cxButton1, Qt::LeftButton);
  QCOMPARE(w.RecordingTag(), 0);
  QVERIFY(QTest::qWaitFor([&] { return !second->Running(); }, 5000));
  QVERIFY(ProbedFrames(dir.filePath("b.avi")) >= 2);
}

void MainWindowTest::closingMidRecordingCompletesTheFile() {
  QTemporaryDir dir;
  WritePictures(dir.path(), 3, 64);
  Fixture f;
  f.UseFolder(dir.path());
  TF_QUINTARO& w = *f.w;
  w.edt_AviFile->setText(dir.filePath("closed.avi"));
  w.cxButton8Click();
  recorder::TScreenCam* cam = w.ScreenCam();
  QTest::qWait(500);
  QVERIFY(cam->Running());
  QVERIFY(w.close());
  QVERIFY(!cam->Running());  // close returned after the file was complete
  QCOMPARE(cam->Result(), 1);
  QVERIFY(ProbedFrames(dir.filePath("closed.avi")) >= 4);
}

void MainWindowTest::recorderFailureIsShown_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  // An AVI keeps the recorder's first line; the reason is the system's, in Chinese.
  QTest::newRow("avi") << "missing/folder/x.avi"
                       << QString(recorder::kMsgCreate) + "\n%1：文件夹不存在";
  QTest::newRow("mp4") << "missing/folder/x.mp4"
                       << "无法写入视频文件：%1\n文件夹不存在";
  QTest::newRow("full disk") << "/dev/full" << QString(recorder::kMsgCreate) + "\n%1：磁盘已满";
}

// The worker's message is shown on the GUI thread while the worker waits, titled and worded in
// Chinese; the recording's state ends with it.
void MainWindowTest::recorderFailureIsShown() {
  QFETCH(QString, name);
  QFETCH(QString, text);
  QTemporaryDir dir;
  WritePictures(dir.path(), 2, 32);
  Fixture f;
  f.UseFolder(dir.path());
  TF_QUINTARO& w = *f.w;
  const QString file = name.startsWith('/') ? name : dir.filePath(name);
  w.edt_AviFile->setText(file);
  w.cxButton8Click();
  recorder::TScreenCam* cam = w.ScreenCam();
  QVERIFY(QTest::qWaitFor([&] { return !f.boxes.isEmpty(); }, 5000));
  QCOMPARE(f.boxes[0].text, text.arg(file));
  QCOMPARE(f.boxes[0].caption, QString(kAppTitle));
  QCOMPARE(f.boxes[0].icon, QMessageBox::Warning);
  QVERIFY(QTest::qWaitFor([&] { return !cam->Running(); }, 5000));
  QCOMPARE(cam->Result(), 0);
  QCOMPARE(w.RecordingTag(), 0);  // no longer armed: 录制中 and its clock are gone
  QVERIFY(w.Label3->isHidden() && w.findChild<QLabel*>("recordTime")->isHidden());
  QVERIFY(!w.Timer->isActive());
  w.cxButton1Click();  // Stop has nothing left to do
  QCOMPARE(f.boxes.size(), 1);
}

// The loader's message is shown, and the show goes on with the next picture.
void MainWindowTest::undecodablePictureIsShownAndSkipped() {
  QTemporaryDir dir;
  WritePictures(dir.path(), 3);
  QFile bad(dir.filePath("p001.png"));
  QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
  bad.write("not a picture");
  bad.close();
  Fixture f;
  TF_QUINTARO& w = *f.w;
  w.edt_Path->setText(dir.path());
  w.cxButton2Click();
  QCOMPARE(w.Show().FileIndex(), 1);
  w.TimerTimer();  // its OnStart meets the broken file and loads the one after it
  QCOMPARE(w.Show().FileIndex(), 3);
  QVERIFY(w.SlidePlayer->Busy());
  QTRY_COMPARE(f.boxes.size(), 1);
  QVERIFY2(
      f.boxes[0].text.startsWith("无法读取图片：p001.png\n文件已损坏，或不是能读取的图片格式\n（"),
      qPrintable(f.boxes[0].text));
  QCOMPARE(f.boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(f.boxes[0].caption, QString(kAppTitle));
  QTRY_VERIFY(w.Show().Shown() == 2);  // the third picture's transition followed
}

// The panel's settings as they stand and the dialog's file, size and rate give the bytes
// qifeng render gives with the same options; the preview may run meanwhile.
void MainWindowTest::exportMatchesTheCommandLine() {
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkdir("pics"));
  WritePictures(dir.filePath("pics"), 3, 64);
  Fixture f;
  TF_QUINTARO& w = *f.w;
  f.UseFolder(dir.filePath("pics"));
  w.udProgressStep->setValue(25);
  w.edtProgressDelay->setValue(10);
  w.rgStyleControl->findChildren<QRadioButton*>()[2]->click();
  w.cbStyle->setCurrentIndex(41);
  w.cxButton2Click();  // the preview runs on
  w.cxExportClick();
  TExportDialog* d = w.ExportDialog();
  QVERIFY(d && d->isVisible());
  for (const char* name : {"ui.avi", "ui.mp4"}) {
    d->edtFile->setText(dir.filePath(name));
    d->cbSize->setCurrentIndex(0);  // 1280 x 720
    d->edtFps->setValue(std::string(name) == "ui.mp4" ? 12 : 0);
    QVERIFY(d->Start());
    QVERIFY(d->Running());
    QVERIFY(QTest::qWaitFor([&] { return !d->Running(); }, 60000));
    QVERIFY2(d->Result() && d->Result()->ok(), qPrintable(d->lblStatus->text()));
    QVERIFY2(d->lblStatus->text().startsWith(QString("已导出 ") + name),
             qPrintable(d->lblStatus->text()));
    QVERIFY(d->btnOpenFolder->isVisible());

    const QString cli = dir.filePath(QString("cli.") + QFileInfo(name).suffix());
    QStringList args{"render",  dir.filePath("pics"),
                     "-o",      cli,
                     "--size",  "1280x720",
                     "--order", "fixed",
                     "--style", "42",
                     "--step",  "25",
                     "--delay", "10",
                     "-q"};
    if (std::string(name) == "ui.mp4")
      args << "--fps"
           << "12";
    QProcess p;
    p.start(QIFENG_BIN, args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QFile a(dir.filePath(name)), b(cli);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray ba = a.readAll(), bb = b.readAll();
    QVERIFY(ba.size() > 1000);
    QVERIFY2(ba == bb, name);
  }
  // QIFENG_DOCS=DIR: the pictures of the README (the dialog exporting, and done), and the time
  // of a 1080p MP4 export beside qifeng render's.
  if (const QString docs = qEnvironmentVariable("QIFENG_DOCS"); !docs.isEmpty()) {
    WritePictures(dir.filePath("pics"), 12, 640);
    d->edtFile->setText(dir.filePath("holiday.mp4"));
    d->cbSize->setCurrentIndex(1);
    d->edtFps->setValue(0);
    QElapsedTimer t;
    t.start();
    QVERIFY(d->Start());
    QVERIFY(QTest::qWaitFor([&] { return d->progress->value() > 300; }, 60000));
    d->grab().save(docs + "/export-progress.png");
    QVERIFY(QTest::qWaitFor([&] { return !d->Running(); }, 120000));
    const qint64 ui = t.elapsed();
    d->grab().save(docs + "/export-done.png");
    t.restart();
    QProcess p;
    p.start(QIFENG_BIN,
            {"render", dir.filePath("pics"), "-o", dir.filePath("cli.mp4"), "--size", "1920x1080",
             "--order", "fixed", "--style", "42", "--step", "25", "--delay", "10", "-q"});
    QVERIFY(p.waitForFinished(120000));
    qInfo("1080p MP4 of 12 pictures: export %lld ms, qifeng render %lld ms", ui, t.elapsed());
  }
  QString opened;
  d->OpenFolderFn = [&](const QString& folder) {
    opened = folder;
    return true;
  };
  d->btnOpenFolder->click();
  QCOMPARE(opened, dir.path());
}

// Cancel leaves no file (nor a temporary); an unwritable folder is named, in Chinese.
void MainWindowTest::exportCancelledOrFailedLeavesNoFile() {
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkdir("pics"));
  WritePictures(dir.filePath("pics"), 20, 64);
  Fixture f;
  TF_QUINTARO& w = *f.w;
  f.UseFolder(dir.filePath("pics"));
  w.cxExportClick();
  TExportDialog* d = w.ExportDialog();
  d->edtFile->setText(dir.filePath("big.mp4"));
  d->cbSize->setCurrentIndex(2);  // 3840 x 2160
  QVERIFY(d->Start());
  QTest::qWait(300);
  d->btnCancel->click();
  QVERIFY(QTest::qWaitFor([&] { return !d->Running(); }, 60000));
  QVERIFY(d->Result() && d->Result()->cancelled());
  QCOMPARE(d->lblStatus->text(), QString("已取消导出，没有留下文件。"));
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});

  d->edtFile->setText(dir.filePath("missing/x.mp4"));
  d->cbSize->setCurrentIndex(0);
  QVERIFY(d->Start());
  QVERIFY(QTest::qWaitFor([&] { return !d->Running(); }, 60000));
  QVERIFY(d->Result() && !d->Result()->ok());
  QVERIFY2(d->lblStatus->text().startsWith("无法写入视频文件：" + dir.filePath("missing/x.mp4")),
           qPrintable(d->lblStatus->text()));
  d->edtFile->setText(dir.filePath("x.txt"));
  QVERIFY(!d->Start());
  QVERIFY(d->lblStatus->text().startsWith("不认识的视频格式"));
}

void MainWindowTest::fullScreenByMouseAndKeys() {
  Fixture f;
  TF_QUINTARO& w = *f.w;
  QVERIFY(QTest::qWaitForWindowActive(&w));
  auto full = [&] { return bool(w.windowState() & Qt::WindowFullScreen); };
  QTest::mouseDClick(w.SlidePlayer, Qt::LeftButton);
  QVERIFY(full());
  QVERIFY(w.Panel1->isHidden());
  QTRY_COMPARE(w.SlidePlayer->geometry().top(), 0);
  QTest::mouseDClick(w.SlidePlayer, Qt::LeftButton);
  QVERIFY(!full());
  QVERIFY(!w.Panel1->isHidden());
  QTRY_COMPARE(w.SlidePlayer->geometry().top(), w.Scaled(96));

  // F11 enters and leaves; Esc leaves and otherwise does nothing.
  const std::pair<Qt::Key, bool> keys[] = {{Qt::Key_Escape, false},
                                           {Qt::Key_F11, true},
                                           {Qt::Key_Escape, false},
                                           {Qt::Key_F11, true},
                                           {Qt::Key_F11, false}};
  for (const auto& [key, after] : keys) {
    QTest::keyClick(&w, key);
    QCOMPARE(full(), after);
    QCOMPARE(w.Panel1->isHidden(), after);
  }
}

void MainWindowTest::dialogsSpeakChineseAndOpenWhereExpected() {
  QVERIFY(InstallQtTranslations(*QCoreApplication::instance()));
  QMessageBox box(QMessageBox::Warning, "t", "x", QMessageBox::Cancel | QMessageBox::Ok);
  QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("取消"));
  QCOMPARE(box.button(QMessageBox::Ok)->text(), QString("确定"));

  // The folder used last, else Pictures, else home.
  QTemporaryDir home, pics;
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", home.path().toUtf8());
  Fixture f;
  TF_QUINTARO& w = *f.w;
  QCOMPARE(w.DialogFolder(), home.path());
  QVERIFY(QDir(home.path()).mkdir("Pictures"));
  QCOMPARE(w.DialogFolder(), home.filePath("Pictures"));
  WritePictures(pics.path(), 1);
  f.UseFolder(pics.path());
  QCOMPARE(w.DialogFolder(), pics.path());
  w.SaveFileFn = [&](const QString&) { return std::optional<QString>(home.filePath("out.avi")); };
  w.edt_AviFilePropertiesButtonClick();
  QCOMPARE(w.DialogFolder(), home.path());
  // The folder browser opens at the folder in 图片文件夹, the music's dialog at the song's
  // folder; a song chosen makes its folder the one used last.
  QCOMPARE(w.FolderDialogStart(), pics.path());
  w.edt_Path->setText(home.filePath("no such folder"));
  QCOMPARE(w.FolderDialogStart(), home.path());
  QCOMPARE(w.MusicDialogStart(), home.path());
  w.OpenMusicFn = [&] { return std::optional<QString>(pics.filePath("song.mp3")); };
  w.edt_MusicPropertiesButtonClick();
  QCOMPARE(w.MusicDialogStart(), pics.path());
  QCOMPARE(w.DialogFolder(), pics.path());
  // The export's sizes read in one language.
  w.cxExportClick();
  QStringList sizes;
  for (int i = 0; i < w.ExportDialog()->cbSize->count(); ++i)
    sizes << w.ExportDialog()->cbSize->itemText(i);
  QCOMPARE(sizes, (QStringList{"1280 × 720  720p", "1920 × 1080  1080p", "3840 × 2160  4K",
                               "1080 × 1920  竖屏", "1080 × 1080  方形", "窗口大小"}));
  qputenv("HOME", oldHome);
}

void MainWindowTest::wholeFrameComposesForThePlayer() {
  QTemporaryDir dir;
  WritePictures(dir.path(), 3);
  Fixture f;
  TF_QUINTARO& w = *f.w;
  QVERIFY(!w.ckWholeFrame->isChecked());  // off: the window as it always was
  QCOMPARE(w.cbBackground->currentIndex(), 0);
  f.UseFolder(dir.path());
  QCOMPARE(w.SlidePlayer->Picture().Width(), 24);

  QTest::mouseClick(w.ckWholeFrame, Qt::LeftButton);
  QVERIFY(w.ckWholeFrame->isChecked());
  w.cbBackground->setCurrentIndex(2);
  emit w.cbBackground->activated(2);
  QCOMPARE(int(w.SlidePlayer->BgMode()), int(player::bmNone));
  f.UseFolder(dir.path());
  // The picture the player gets is a whole frame of its area inside the frame line.
  const int fw = w.SlidePlayer->FrameWidth();
  QCOMPARE(w.SlidePlayer->Picture().Width(), w.SlidePlayer->width() - 2 * fw);
  QCOMPARE(w.SlidePlayer->Picture().Height(), w.SlidePlayer->height() - 2 * fw);

  QTest::mouseClick(w.ckWholeFrame, Qt::LeftButton);
  QCOMPARE(int(w.SlidePlayer->BgMode()), int(player::bmTiled));
  f.UseFolder(dir.path());
  QCOMPARE(w.SlidePlayer->Picture().Width(), 24);

  // 动感 (motion) composes whole frames too, and the held picture moves on screen.
  QImage stripes(240, 180, QImage::Format_RGB32);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 240; ++x)
      stripes.setPixel(x, y, (x / 6) % 2 ? qRgb(250, 250, 250) : qRgb(0, 0, 90));
  QVERIFY(stripes.save(dir.filePath("p000.png")));
  QVERIFY(stripes.save(dir.filePath("p001.png")));
  QCOMPARE(w.cbMotion->currentIndex(), 0);
  QVERIFY(!w.cbMotion->isEnabled());  // 整幅过渡 is off
  QTest::mouseClick(w.ckWholeFrame, Qt::LeftButton);
  QVERIFY(w.cbMotion->isEnabled());
  w.cbMotion->setCurrentIndex(1);  // zoom in
  emit w.cbMotion->activated(1);
  f.UseFolder(dir.path());
  QCOMPARE(w.SlidePlayer->Picture().Width(), w.SlidePlayer->width() - 2 * fw);
  f.Fast();
  w.TimerTimer();
  QTRY_VERIFY_WITH_TIMEOUT(!w.SlidePlayer->Busy(), 5000);
  const QImage before = w.SlidePlayer->grab().toImage();
  QTest::qWait(400);
  QVERIFY(w.SlidePlayer->grab().toImage() != before);
}

void MainWindowTest::pictureFolderTakesAShowFile() {
  QTemporaryDir dir;
  WritePictures(dir.path(), 2);
  QFile f(dir.filePath("show.txt"));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("title 我们的假期 | 2s\np000.png effect=Fade caption=\"湖边\"\n");
  f.close();
  Fixture fx;
  TF_QUINTARO& w = *fx.w;
  w.edt_Path->setText(dir.filePath("show.txt"));
  w.cxButton2Click();  // preview
  QVERIFY(fx.boxes.isEmpty());
  QCOMPARE(int(w.Show().FileList().size()), 2);
  // The title card, composed for the player's area, is the first picture.
  const int fw = w.SlidePlayer->FrameWidth();
  QCOMPARE(w.SlidePlayer->Picture().Width(), w.SlidePlayer->width() - 2 * fw);
  // A show file with a mistake is a message, and the playlist stays.
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("p000.png speed=3\n");
  f.close();
  w.cxButton2Click();
  QCOMPARE(fx.boxes.size(), 1);
  QVERIFY(fx.boxes[0].text.contains("show.txt:1: unknown setting 'speed=3'"));
  QCOMPARE(int(w.Show().FileList().size()), 2);
}

// Every combination of the panel's composition choices: the export dialog takes them as they
// stand and renders what the preview plays (no background or motion without 整幅过渡, whose
// choices are disabled then).
// 导出视频 with a show file in 图片文件夹 renders the show file: its title card and holds.
void MainWindowTest::exportPlaysAShowFile() {
  QTemporaryDir dir;
  WritePictures(dir.path(), 2);
  QFile f(dir.filePath("show.txt"));
  QVERIFY(f.open(QIODevice::WriteOnly));
  // A caption too long for two lines is cut short, and the dialog says so as the render does.
  f.write("title 我们的假期 | 1s\np000.png hold=500ms\np001.png caption=\"" +
          QByteArray("一张很长的照片说明文字").repeated(20) + "\"\n");
  f.close();
  Fixture fx;
  TF_QUINTARO& w = *fx.w;
  w.edt_Path->setText(dir.filePath("show.txt"));
  w.cxExportClick();
  TExportDialog* d = w.ExportDialog();
  QVERIFY(d && d->isVisible());
  d->edtFile->setText(dir.filePath("show.avi"));
  QVERIFY(d->Start());
  QVERIFY(QTest::qWaitFor([&] { return !d->Running(); }, 60000));
  QVERIFY2(d->Result() && d->Result()->ok(), qPrintable(d->lblStatus->text()));
  QCOMPARE(d->Result()->titles, 1);
  QCOMPARE(d->Result()->pictures, 2);
  QVERIFY(QFileInfo(dir.filePath("show.avi")).size() > 0);
  QVERIFY2(d->lblStatus->text().contains("\nthe caption of " + dir.filePath("p001.png") +
                                         " is too long for two lines; it is cut short with \"…\""),
           qPrintable(d->lblStatus->text()));
}

void MainWindowTest::exportComposesAsThePreview() {
  Fixture f;
  TF_QUINTARO& w = *f.w;
  w.cxExportClick();
  TExportDialog* d = w.ExportDialog();
  for (const bool whole : {false, true})
    for (const Choice<compose::Background>& bg : kBackgroundChoices)
      for (const Choice<compose::Motion>& motion : kMotionChoices) {
        const QString name = QString("whole %1, %2, %3")
                                 .arg(whole)
                                 .arg(ChoiceText(bg.text), ChoiceText(motion.text));
        if (w.ckWholeFrame->isChecked() != whole) QTest::mouseClick(w.ckWholeFrame, Qt::LeftButton);
        SelectChoice(w.cbBackground, bg.value);
        emit w.cbBackground->activated(w.cbBackground->currentIndex());
        SelectChoice(w.cbMotion, motion.value);
        emit w.cbMotion->activated(w.cbMotion->currentIndex());
        QVERIFY2(w.cbBackground->isEnabled() == whole && w.cbMotion->isEnabled() == whole &&
                     w.lblBackground->isEnabled() == whole,
                 qPrintable(name));
        const PanelComposition plays{whole, whole ? bg.value : compose::Background::Texture,
                                     whole ? motion.value : compose::Motion::None};
        QVERIFY2(w.Composition().Effective() == plays, qPrintable(name));
        // The preview: the player's own tiled background unless a composed one replaces it.
        const bool tiled = !whole || bg.value == compose::Background::Texture;
        QVERIFY2((w.SlidePlayer->BgMode() == player::bmTiled) == tiled, qPrintable(name));
        // The export, opened now.
        w.cxExportClick();
        QVERIFY2(d->cbBackground->isEnabled() == whole, qPrintable(name));
        const RenderOptions o = d->Options();
        QVERIFY2(o.wholeFrame == plays.wholeFrame && o.background == plays.background &&
                     o.motion == plays.motion,
                 qPrintable(name));
      }
}

// An existing file is replaced only when the user agrees (the save dialog's own question
// counts); the dialog opened again starts afresh; a cancel says so at once.
void MainWindowTest::exportAsksBeforeReplacingAndStartsAfresh() {
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkdir("pics"));
  WritePictures(dir.filePath("pics"), 2, 32);
  Fixture f;
  TF_QUINTARO& w = *f.w;
  f.Fast();
  f.UseFolder(dir.filePath("pics"));
  QList<QString> asked;
  bool answer = false;
  w.AskFn = [&](const QString& text, const QString& yes, const QString& no) {
    asked.push_back(text + "|" + yes + "|" + no);
    return answer;
  };
  w.cxExportClick();
  TExportDialog* d = w.ExportDialog();
  const QString out = dir.filePath("old.gif");
  QFile old(out);
  QVERIFY(old.open(QIODevice::WriteOnly) && old.write("keep me") == 7);
  old.close();
  d->edtFile->setText(out);
  SelectChoice(d->cbSize, FrameSize{0, 0});
  QVERIFY(!d->Start());
  QCOMPARE(asked.size(), 1);
  QCOMPARE(asked[0], out + " 已经存在。\n要替换它吗？|替换|取消");
  QCOMPARE(QFileInfo(out).size(), 7);
  answer = true;
  QVERIFY(d->Start());
  QVERIFY(QTest::qWaitFor([&] { return !d->Running(); }, 60000));
  QVERIFY2(d->Result() && d->Result()->ok(), qPrintable(d->lblStatus->text()));
  QVERIFY(QFileInfo(out).size() > 7);
  QCOMPARE(d->progress->value(), 1000);
  QVERIFY(d->btnOpenFolder->isVisible());
  // Nothing to open the folder with: the dialog says so, and where the video is.
  d->OpenFolderFn = [](const QString&) { return false; };
  d->btnOpenFolder->click();
  QVERIFY2(d->lblStatus->text().contains(dir.path()), qPrintable(d->lblStatus->text()));

  // Chosen in the save dialog, which asked already: no second question.
  asked.clear();
  d->SaveFileFn = [&](const QString&) { return std::optional<QString>(out); };
  d->findChild<QToolButton*>("btnBrowse")->click();
  QVERIFY(d->Start());
  QVERIFY(asked.isEmpty());
  QVERIFY(QTest::qWaitFor([&] { return !d->Running(); }, 60000));

  // Opened again: no trace of the run before.
  d->close();
  w.cxExportClick();
  QCOMPARE(d->progress->value(), 0);
  QVERIFY(!d->btnOpenFolder->isVisible());
  QVERIFY2(!d->lblStatus->text().contains("已导出"), qPrintable(d->lblStatus->text()));

  // Cancelled: said at once, and no progress counts after it.
  WritePictures(dir.filePath("pics"), 20, 64);
  d->edtFile->setText(dir.filePath("long.mp4"));
  SelectChoice(d->cbSize, FrameSize{3840, 2160});
  QVERIFY(d->Start());
  QVERIFY(QTest::qWaitFor([&] { return d->lblStatus->text().contains("第"); }, 30000));
  d->btnCancel->click();
  QCOMPARE(d->lblStatus->text(), QString("正在取消导出 …"));
  QVERIFY(!d->btnCancel->isEnabled());
  while (d->Running()) {
    QTest::qWait(20);
    if (d->Running()) QCOMPARE(d->lblStatus->text(), QString("正在取消导出 …"));
  }
  QCOMPARE(d->lblStatus->text(), QString("已取消导出，没有留下文件。"));
  QVERIFY(!QFile::exists(dir.filePath("long.mp4")));
}

// Closing the window while an export runs asks first: 继续导出 keeps both, 停止并关闭 stops the
// export (nothing stays behind) and closes.
void MainWindowTest::closingDuringExportAsks() {
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkdir("pics"));
  WritePictures(dir.filePath("pics"), 20, 64);
  Fixture f;
  TF_QUINTARO& w = *f.w;
  f.UseFolder(dir.filePath("pics"));
  w.cxExportClick();
  TExportDialog* d = w.ExportDialog();
  d->edtFile->setText(dir.filePath("long.mp4"));
  SelectChoice(d->cbSize, FrameSize{3840, 2160});
  QVERIFY(d->Start());
  QList<QString> asked;
  bool keepExporting = true;
  w.AskFn = [&](const QString& text, const QString& yes, const QString& no) {
    asked.push_back(yes + "|" + no);
    Q_UNUSED(text);
    return keepExporting;
  };
  QVERIFY(!w.close());
  QCOMPARE(asked, QList<QString>{"继续导出|停止并关闭"});
  QVERIFY(w.isVisible() && d->Running());
  keepExporting = false;
  QVERIFY(w.close());
  QCOMPARE(asked.size(), 2);
  QVERIFY(!d->Running() && !d->isVisible());
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
  // With no export running, closing asks nothing.
  Fixture g;
  g.w->AskFn = [&](const QString&, const QString&, const QString&) {
    asked.push_back("again");
    return true;
  };
  QVERIFY(g.w->close());
  QCOMPARE(asked.size(), 2);
}

// With a motion chosen, the moving picture's timer runs while something moves and stops once
// the show has ended and the last picture has come to rest.
void MainWindowTest::motionStopsItsTimerWhenNothingMoves() {
  QTemporaryDir dir;
  WritePictures(dir.path(), 2, 32);
  Fixture f;
  TF_QUINTARO& w = *f.w;
  f.Fast();
  QTest::mouseClick(w.ckWholeFrame, Qt::LeftButton);
  SelectChoice(w.cbMotion, compose::Motion::ZoomIn);
  emit w.cbMotion->activated(w.cbMotion->currentIndex());
  auto* motion = w.findChild<QTimer*>("motionTimer");
  QVERIFY(motion);
  f.UseFolder(dir.path());
  w.cxButton2Click();
  QVERIFY(QTest::qWaitFor([&] { return w.Show().Shown() >= 1; }, 5000));
  QVERIFY(QTest::qWaitFor([&] { return !w.Timer->isActive() && !w.SlidePlayer->Busy(); }, 10000));
  // The last transition's picture moves until its time is up (its transition and a second).
  QVERIFY(QTest::qWaitFor([&] { return !motion->isActive(); }, 5000));
  QTest::qWait(200);
  QVERIFY(!motion->isActive());
}

// Each kind of failure an export can have reads in Chinese, on one line, and names the user's
// own file, folder or song: never the temporary the render wrote to, nor the English message.
void MainWindowTest::exportErrorsByKind() {
  QTemporaryDir dir;
  RenderOptions o;
  o.output = dir.filePath("假期.mp4").toStdString();
  o.folder = dir.filePath("照片").toStdString();
  o.audio = {dir.filePath("歌.mp3").toStdString()};
  const QString out = QString::fromStdString(o.output), in = QString::fromStdString(o.folder),
                song = QString::fromStdString(o.audio[0]);
  const struct {
    ErrorKind kind;
    QString expect;
  } cases[] = {
      {ErrorKind::DiskFull, "磁盘已满，无法写入视频文件：" + out},
      {ErrorKind::CannotWrite, "无法写入视频文件：" + out + "（无法写入）"},
      {ErrorKind::InputMissing, "找不到图片文件夹：" + in},
      {ErrorKind::NotAShow, "既不是图片文件夹，也不是放映文件：" + in},
      {ErrorKind::NotReadable, "无法读取图片文件夹：" + in},
      {ErrorKind::NoPictures, "文件夹里没有图片：" + in},
      {ErrorKind::PicturesUnreadable, "文件夹里的图片都无法读取：" + in},
      {ErrorKind::OutputIsInput, "视频文件不能是要放映的图片：" + out},
  };
  for (const auto& c : cases) {
    RenderResult r;
    r.kind = c.kind;
    r.error = "/proc/self/fd/12: No space left on device";  // what a lower layer said
    QCOMPARE(ExportErrorText(r, o), c.expect);
  }
  // A missing folder, or one that is a file, is named as the reason of a file not written.
  RenderResult r;
  r.kind = ErrorKind::CannotWrite;
  o.output = dir.filePath("无/x.mp4").toStdString();
  QCOMPARE(ExportErrorText(r, o),
           "无法写入视频文件：" + dir.filePath("无/x.mp4") + "（文件夹不存在）");
  o.output = dir.path().toStdString();
  QCOMPARE(ExportErrorText(r, o), "无法写入视频文件：" + dir.path() + "（这是一个文件夹）");
  r.kind = ErrorKind::Music;
  r.error = "not a sound file that can be read";
  QCOMPARE(ExportErrorText(r, o),
           "背景音乐无法使用：" + song + "（not a sound file that can be read）");
}

// A picture that cannot be read is told in Chinese by what its file shows, the loader's
// words after it.
void MainWindowTest::pictureErrorsInChinese() {
  QTemporaryDir dir;
  QFile empty(dir.filePath("empty.png")), broken(dir.filePath("broken.jpg"));
  QVERIFY(empty.open(QIODevice::WriteOnly) && broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  empty.close();
  broken.close();
  const std::pair<QString, QString> cases[] = {
      {"empty.png", "文件是空的"},
      {"broken.jpg", "文件已损坏，或不是能读取的图片格式"},
      {"gone.png", "文件已不在"},
  };
  for (const auto& [name, reason] : cases) {
    const std::string path = dir.filePath(name).toStdString();
    QCOMPARE(PictureErrorText(path, name.toStdString() + ": what the loader says"),
             "无法读取图片：" + name + "\n" + reason + "\n（what the loader says）");
  }
}

// How much a strip at the left of the image varies (0: one flat colour).
double SideSpread(const QImage& img) {
  double sum = 0, sq = 0;
  int n = 0;
  for (int y = img.height() / 4; y < img.height() * 3 / 4; ++y)
    for (int x = 2; x < 40; ++x) {
      const int g = qGray(img.pixel(x, y));
      sum += g;
      sq += g * g;
      ++n;
    }
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, sq / n - mean * mean)) + mean;
}

void MainWindowTest::exportLooksAsThePreview_data() {
  QTest::addColumn<bool>("whole");
  QTest::addColumn<int>("background");
  QTest::newRow("纯色 without 整幅过渡") << false << int(compose::Background::Color);
  QTest::newRow("纯色 with 整幅过渡") << true << int(compose::Background::Color);
  QTest::newRow("纹理 with 整幅过渡") << true << int(compose::Background::Texture);
}

// Beside a small picture, the export shows the background the preview shows: the tiled
// texture, or the plain colour (black) where the composition asks for it.
void MainWindowTest::exportLooksAsThePreview() {
  QFETCH(bool, whole);
  QFETCH(int, background);
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkdir("pics"));
  WritePictures(dir.filePath("pics"), 3, 48);
  Fixture f;
  TF_QUINTARO& w = *f.w;
  f.Fast();
  w.ckWholeFrame->setChecked(whole);
  SelectChoice(w.cbBackground, compose::Background(background));  // chosen before 整幅过渡 went off
  w.ckWholeFrameClick();
  f.UseFolder(dir.filePath("pics"));
  w.cxButton2Click();
  QVERIFY(QTest::qWaitFor([&] { return w.Show().Shown() >= 1 && !w.SlidePlayer->Busy(); }, 10000));
  const QImage preview = w.SlidePlayer->grab().toImage();
  w.Timer->stop();

  w.cxExportClick();
  TExportDialog* d = w.ExportDialog();
  d->edtFile->setText(dir.filePath("x.avi"));
  SelectChoice(d->cbSize, FrameSize{0, 0});
  QVERIFY(d->Start());
  QVERIFY(QTest::qWaitFor([&] { return !d->Running(); }, 60000));
  QVERIFY2(d->Result() && d->Result()->ok(), qPrintable(d->lblStatus->text()));
  // A frame of the hold after the first transition (10 a second; the transition takes 20 ms).
  QProcess p;
  p.start("ffmpeg", {"-nostdin", "-v", "error", "-i", dir.filePath("x.avi"), "-vf",
                     "select=eq(n\\,5)", "-frames:v", "1", dir.filePath("f.png")});
  QVERIFY(p.waitForFinished(30000) && p.exitCode() == 0);
  const QImage exported(dir.filePath("f.png"));
  QVERIFY(!exported.isNull());
  const bool texturedPreview = SideSpread(preview) > 4, texturedExport = SideSpread(exported) > 4;
  QVERIFY2(texturedPreview == (!whole || background == int(compose::Background::Texture)),
           qPrintable(QString::number(SideSpread(preview))));
  QVERIFY2(
      texturedExport == texturedPreview,
      qPrintable(
          QString("preview %1, export %2").arg(SideSpread(preview)).arg(SideSpread(exported))));
}

// The resident memory in MB.
long ResidentMB() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ')[0].toLong() / 1024;
  return -1;
}

// QIFENG_MEMORY=FOLDER: the window's memory at rest, at the peak of a 1080p MP4 export and of
// an MP4 recording of the folder, and after each (a measurement; it asserts nothing of it).
void MainWindowTest::memoryOfExportAndRecording() {
  const QString pics = qEnvironmentVariable("QIFENG_MEMORY");
  if (pics.isEmpty()) QSKIP("QIFENG_MEMORY=FOLDER measures the memory of an export");
  QTemporaryDir dir;
  Fixture f;
  TF_QUINTARO& w = *f.w;
  w.resize(1600, 900);
  f.UseFolder(pics);
  QTest::qWait(15000);  // the storyboard's thumbnails are made meanwhile
  const long rest = ResidentMB();
  w.cxExportClick();
  TExportDialog* d = w.ExportDialog();
  d->edtFile->setText(dir.filePath("m.mp4"));
  SelectChoice(d->cbSize, FrameSize{1920, 1080});
  QVERIFY(d->Start());
  long exportPeak = 0, recordPeak = 0;
  while (d->Running()) {
    QTest::qWait(100);
    exportPeak = std::max(exportPeak, ResidentMB());
  }
  QTest::qWait(500);
  const long afterExport = ResidentMB();
  w.edt_AviFile->setText(dir.filePath("r.mp4"));
  w.cxButton8Click();
  recorder::TScreenCam* cam = w.ScreenCam();
  while (cam->Running()) {
    QTest::qWait(100);
    recordPeak = std::max(recordPeak, ResidentMB());
  }
  QTest::qWait(500);
  qInfo("at rest %ld MB; export peak %ld MB, after %ld MB; recording peak %ld MB, after %ld MB",
        rest, exportPeak, afterExport, recordPeak, ResidentMB());
}

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
