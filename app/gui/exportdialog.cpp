/*
 * Gathers the export settings in a form, runs one export at a time on a TExportJob and shows its
 * progress and outcome. Start turns the form into RenderOptions through Options, checks them and
 * creates the job. The job's callbacks come on its own thread, so they are posted to the dialog's
 * thread, where Progress and Finished update the widgets. finished_, cancelling_ and run_ decide
 * whether a posted report still counts. SetBusy locks the form during an export, and Cancel,
 * CancelAndWait or closing the dialog ends it early.
 */
#include "app/gui/exportdialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/cliargs.h"
#include "app/gui/messages.h"
#include "app/recording.h"
#include "platform/media/sink.h"

namespace app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString Clock(double seconds) { return Q(cli::MinutesSeconds(seconds)); }

}  // namespace

// Kilobytes are rounded up, so a file of 1 byte reads "1 KB" and not "0 KB". Larger sizes are
// rounded by the format: 1572864 bytes read "1.5 MB".
QString SizeText(qint64 bytes) {
  if (bytes < 1024 * 1024) return QString::asprintf("%lld KB", (bytes + 1023) / 1024);
  if (bytes < 1024ll * 1024 * 1024)
    return QString::asprintf("%.1f MB", double(bytes) / (1024.0 * 1024.0));
  return QString::asprintf("%.2f GB", double(bytes) / (1024.0 * 1024.0 * 1024.0));
}

TExportDialog::TExportDialog(std::function<RenderOptions()> settings,
                             std::function<QSize()> windowSize, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)), windowSize_(std::move(windowSize)) {
  setObjectName("ExportDialog");
  setWindowTitle(tr("导出视频"));
  SetDialogs();
  QFormLayout* form = BuildForm();
  progress = new QProgressBar(this);
  progress->setObjectName("progress");
  // The bar counts in thousandths, the scale Progress and Finished use.
  progress->setRange(0, 1000);
  progress->setValue(0);
  progress->setTextVisible(false);
  lblStatus = new QLabel(IntroText(), this);
  lblStatus->setObjectName("lblStatus");
  lblStatus->setWordWrap(true);
  lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

  QHBoxLayout* buttons = BuildButtons();
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(progress);
  top->addWidget(lblStatus);
  top->addLayout(buttons);
  // Comes after both Build calls because it touches the widgets they create.
  SetBusy(false);
  btnOpenFolder->hide();
}

// The file dialog, the file manager and the question box, replaceable by tests.
void TExportDialog::SetDialogs() {
  SaveFileFn = [this](const QString& proposed) -> std::optional<QString> {
    const QString f = QFileDialog::getSaveFileName(
        this, tr("导出视频"), proposed,
        tr("视频文件 (*.mp4 *.webm *.avi *.gif);;MP4 (*.mp4);;WebM (*.webm);;AVI "
           "(*.avi);;GIF (*.gif)"));
    // An empty name means the dialog was dismissed; the caller then leaves the file field as it
    // was.
    if (f.isEmpty()) return std::nullopt;
    return f;
  };
  OpenFolderFn = [](const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  };
  AskFn = [this](const QString& text, const QString& yes, const QString& no) {
    QMessageBox box(QMessageBox::Question, windowTitle(), text, QMessageBox::NoButton, this);
    QPushButton* y = box.addButton(yes, QMessageBox::AcceptRole);
    box.addButton(no, QMessageBox::RejectRole);
    box.exec();
    // Only the yes button counts as consent; dismissing the box in any other way is a no.
    return box.clickedButton() == y;
  };
}

// The file, size, frame rate, music and composition rows.
QFormLayout* TExportDialog::BuildForm() {
  auto* form = new QFormLayout;
  edtFile = new QLineEdit(this);
  edtFile->setObjectName("edtFile");
  edtFile->setMinimumWidth(360);
  auto* browse = new QToolButton(this);
  browse->setObjectName("btnBrowse");
  browse->setText(QStringLiteral("…"));
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(edtFile, 1);
  fileRow->addWidget(browse);
  form->addRow(tr("视频文件"), fileRow);
  connect(browse, &QToolButton::clicked, this, [this] {
    if (const auto f = SaveFileFn(edtFile->text())) {
      edtFile->setText(*f);
      // Start skips its own question for this exact path only. A name edited afterwards, or one
      // that resolves to another path, is asked about again.
      confirmed_ = QFileInfo::exists(*f) ? *f : QString();  // the save dialog asked already
    }
  });

  cbSize = new QComboBox(this);
  cbSize->setObjectName("cbSize");
  FillChoices(cbSize, kSizeChoices);
  SelectChoice(cbSize, FrameSize{1920, 1080});
  form->addRow(tr("尺寸"), cbSize);

  edtFps = new QSpinBox(this);
  edtFps->setObjectName("edtFps");
  edtFps->setRange(0, media::kMaxFps);
  // Qt shows this text in place of the number at the minimum, so a value of 0 reads as the
  // format's default.
  edtFps->setSpecialValueText(tr("格式默认（AVI 10，其他 30）"));
  edtFps->setSuffix(tr(" 帧/秒"));
  form->addRow(tr("帧率"), edtFps);

  edtMusic = new QLineEdit(this);
  edtMusic->setObjectName("edtMusic");
  edtMusic->setPlaceholderText(tr("无"));
  form->addRow(tr("背景音乐"), edtMusic);

  ckWholeFrame = new QCheckBox(tr("整幅过渡"), this);
  ckWholeFrame->setObjectName("ckWholeFrame");
  cbBackground = new QComboBox(this);
  cbBackground->setObjectName("cbBackground");
  FillChoices(cbBackground, kBackgroundChoices);
  cbMotion = new QComboBox(this);
  cbMotion->setObjectName("cbMotion");
  FillChoices(cbMotion, kMotionChoices);
  lblBackground = new QLabel(tr("背景"), this);
  lblMotion = new QLabel(tr("动感"), this);
  auto* composeRow = new QHBoxLayout;
  composeRow->addWidget(ckWholeFrame);
  composeRow->addWidget(lblBackground);
  composeRow->addWidget(cbBackground);
  composeRow->addWidget(lblMotion);
  composeRow->addWidget(cbMotion);
  // The background and motion boxes follow the check box, as they have an effect only while it is
  // on.
  connect(ckWholeFrame, &QCheckBox::toggled, this, &TExportDialog::UpdateCompositionChoices);
  composeRow->addStretch(1);
  form->addRow(tr("画面"), composeRow);

  return form;
}

// 打开所在文件夹, 导出, 取消导出 and 关闭.
QHBoxLayout* TExportDialog::BuildButtons() {
  btnStart = new QPushButton(tr("导出"), this);
  btnStart->setObjectName("btnStart");
  btnStart->setDefault(true);
  btnCancel = new QPushButton(tr("取消导出"), this);
  btnCancel->setObjectName("btnCancel");
  btnOpenFolder = new QPushButton(tr("打开所在文件夹"), this);
  btnOpenFolder->setObjectName("btnOpenFolder");
  auto* close = new QPushButton(tr("关闭"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnOpenFolder);
  buttons->addStretch(1);
  buttons->addWidget(btnStart);
  buttons->addWidget(btnCancel);
  buttons->addWidget(close);
  connect(btnStart, &QPushButton::clicked, this, [this] { Start(); });
  connect(btnCancel, &QPushButton::clicked, this, &TExportDialog::Cancel);
  connect(btnOpenFolder, &QPushButton::clicked, this, [this] {
    // Taken from the file exported, not from the field, which may have been edited since.
    const QString folder = QFileInfo(file_).absolutePath();
    if (!OpenFolderFn(folder))
      lblStatus->setText(
          tr("没有可以打开文件夹的程序（未安装文件管理器）。视频在：%1").arg(folder));
  });
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  return buttons;
}

QString TExportDialog::IntroText() {
  return tr("效果、顺序、步长、速度、摆放与图片文件夹取自主窗口。");
}

// Resetting the job cancels it and joins its thread while the dialog's members still exist, since
// its callbacks use the dialog.
TExportDialog::~TExportDialog() { job_.reset(); }

void TExportDialog::TakePanel(const QString& music, const PanelComposition& composition) {
  // A running export keeps its settings and status on show, so the main window's values are not
  // taken then.
  if (Running()) return;
  edtMusic->setText(music);
  ckWholeFrame->setChecked(composition.wholeFrame);
  SelectChoice(cbBackground, composition.background);
  SelectChoice(cbMotion, composition.motion);
  // Called directly because setChecked emits toggled only when the state changes.
  UpdateCompositionChoices();
  progress->setValue(0);
  lblStatus->setText(IntroText());
  btnOpenFolder->hide();
}

PanelComposition TExportDialog::Composition() const {
  return {ckWholeFrame->isChecked(), ChoiceValue(cbBackground, compose::Background::Texture),
          ChoiceValue(cbMotion, compose::Motion::None)};
}

void TExportDialog::UpdateCompositionChoices() {
  // SetBusy disables the check box during an export, and testing isEnabled here takes the four
  // dependent widgets along with it.
  const bool on = ckWholeFrame->isChecked() && ckWholeFrame->isEnabled();
  for (QWidget* w :
       std::initializer_list<QWidget*>{lblBackground, cbBackground, lblMotion, cbMotion})
    w->setEnabled(on);
}

// Starts from the main window's settings and overrides what the dialog itself offers. The output
// name is resolved first because the container and the muxer are derived from it.
RenderOptions TExportDialog::Options() const {
  RenderOptions o = settings_();
  o.output = ResolveVideoName(edtFile->text().toStdString(), o.folder);
  // The 0 × 0 item, or no item at all, takes the window's size at this moment, with each side at
  // least 16: a 10 × 400 window gives 16 × 400.
  if (const FrameSize s = ChoiceValue(cbSize, FrameSize{0, 0}); s.width > 0) {
    o.width = s.width;
    o.height = s.height;
  } else {
    const QSize w = windowSize_();
    o.width = std::max(w.width(), 16);
    o.height = std::max(w.height(), 16);
  }
  o.fps = edtFps->value();
  o.container = media::ContainerOf(o.output);
  o.muxer = media::MuxerOf(o.output);
  // Music in the main window's settings is dropped first, so an emptied field means an export
  // without music.
  o.audio.clear();
  if (const std::string m = TrimControls(edtMusic->text().toStdString()); !m.empty())
    o.audio.push_back(m);
  Composition().ApplyTo(o);
  return o;
}

// False means nothing was started. True says only that the job is running; its outcome arrives
// later through Finished.
bool TExportDialog::Start() {
  if (Running()) return false;
  if (TrimControls(edtFile->text().toStdString()).empty()) {
    lblStatus->setText(tr("请先选择视频文件。"));
    return false;
  }
  RenderOptions o = Options();
  // This check must come before the sound check, which dereferences the container.
  if (!o.container) {
    lblStatus->setText(tr("不认识的视频格式：%1\n文件名须以 %2 结尾。")
                           .arg(Q(o.output), Q(media::SupportedExtensions())));
    return false;
  }
  if (!o.audio.empty() && !media::TakesSound(*o.container)) {
    lblStatus->setText(tr("GIF 文件没有声音：背景音乐需要 .mp4、.webm 或 .avi。"));
    return false;
  }
  const QString file = Q(o.output);
  if (QFileInfo::exists(file) && file != confirmed_ &&
      !AskFn(tr("%1 已经存在。\n要替换它吗？").arg(file), tr("替换"), tr("取消")))
    return false;
  file_ = file;
  // A copy is kept because o is moved into the job, and Finished needs the options to word an
  // error.
  options_ = o;
  // The state of the last export is cleared before the job exists, or the first reports of the new
  // one would be ignored.
  finished_ = false;
  cancelling_ = false;
  result_.reset();
  btnOpenFolder->hide();
  progress->setValue(0);
  lblStatus->setText(tr("正在导出 %1 …").arg(QFileInfo(file_).fileName()));
  SetBusy(true);
  clock_.start();
  job_.reset();
  // Word of an earlier export that comes in late is not taken for this one's.
  const int run = ++run_;
  job_ = std::make_unique<TExportJob>(
      std::move(o),
      [this, run](const RenderProgress& p) {
        // The inner lambda captures p by value: the call is queued, and the job's reference may be
        // gone by the time it runs.
        QMetaObject::invokeMethod(
            this,
            [this, run, p] {
              if (run == run_) Progress(p);
            },
            Qt::QueuedConnection);
      },
      [this, run](const RenderResult& r) {
        QMetaObject::invokeMethod(
            this,
            [this, run, r] {
              if (run == run_) Finished(r);
            },
            Qt::QueuedConnection);
      });
  return true;
}

// Only asks the render to stop and returns; the form stays locked until Finished arrives.
// Meanwhile cancelling_ keeps late progress reports from overwriting the status, and a second
// click from doing anything.
void TExportDialog::Cancel() {
  if (!Running() || cancelling_) return;
  job_->Cancel();
  cancelling_ = true;
  btnCancel->setEnabled(false);
  lblStatus->setText(tr("正在取消导出 …"));
}

// Blocks the dialog's thread until the render has stopped. The job's callbacks only queue their
// calls and never wait for this thread, so the join cannot deadlock on them.
void TExportDialog::CancelAndWait() {
  if (!Running()) return;
  job_->Cancel();
  job_.reset();  // joins the thread; the temporary file is gone with it
  ReturnFreedMemory();
  // The job may have queued its result before it ended; with finished_ set, Finished drops it when
  // it is delivered.
  finished_ = true;
  cancelling_ = false;
  SetBusy(false);
  progress->setValue(0);
  lblStatus->setText(tr("已取消导出，没有留下文件。"));
}

void TExportDialog::Progress(const RenderProgress& p) {
  // An expected length of 0 would be a division by zero below.
  if (finished_ || cancelling_ || p.expectedMs == 0) return;
  const double f = std::clamp(double(p.videoMs) / double(p.expectedMs), 0.0, 1.0);
  progress->setValue(int(f * 1000));
  const double el = double(clock_.elapsed()) / 1000.0;
  // The time left assumes a steady pace: 10 s spent on the first quarter gives 10 × 0.75 / 0.25 =
  // 30 s. Up to the first hundredth the guess would be too rough, so dashes are shown.
  const QString left = f > 0.01 ? Clock(el * (1 - f) / f) : QStringLiteral("-:--");
  lblStatus->setText(tr("正在导出 %1：第 %2 张，共 %3 张；已用 %4，剩余约 %5")
                         .arg(QFileInfo(file_).fileName())
                         .arg(p.shown)
                         .arg(p.total)
                         .arg(Clock(el), left));
}

// Has to run on the dialog's thread, as the queued call ensures: resetting the job from its own
// callback would make the thread join itself.
void TExportDialog::Finished(const RenderResult& r) {
  if (finished_) return;  // CancelAndWait has reported it
  finished_ = true;
  cancelling_ = false;
  result_ = r;
  job_.reset();  // joins the thread, which has ended
  ReturnFreedMemory();
  SetBusy(false);
  QString text;
  if (r.ok()) {
    // The last progress report may have stopped short of the end, so the bar is filled here.
    progress->setValue(1000);
    const QFileInfo f(file_);
    text = tr("已导出 %1（%2，%3 张图片，%4，用时 %5）")
               .arg(f.fileName(), SizeText(f.size()))
               .arg(r.pictures)
               .arg(Clock(double(r.videoMs) / 1000.0), Clock(double(clock_.elapsed()) / 1000.0));
    btnOpenFolder->show();
  } else if (r.cancelled()) {
    progress->setValue(0);
    text = tr("已取消导出，没有留下文件。");
  } else {
    text = ExportErrorText(r, options_);
  }
  // Added whatever the outcome. The count covers all the warnings but only the first three are
  // listed, so five unreadable pictures give "5" and three lines.
  if (!r.warnings.empty()) {
    text += tr("\n跳过了 %1 张无法读取的图片：").arg(r.warnings.size());
    for (size_t i = 0; i < r.warnings.size() && i < 3; ++i) text += "\n" + Q(r.warnings[i]);
  }
  // What the video could not show as asked (a caption cut short, a very short hold), as the
  // command line says it.
  for (size_t i = 0; i < r.notes.size() && i < 3; ++i) text += "\n" + Q(r.notes[i]);
  lblStatus->setText(text);
}

void TExportDialog::SetBusy(bool busy) {
  btnStart->setEnabled(!busy);
  btnCancel->setEnabled(busy);
  for (QWidget* w :
       std::initializer_list<QWidget*>{edtFile, cbSize, edtFps, edtMusic, ckWholeFrame})
    w->setEnabled(!busy);
  // Must come after the loop, since it reads whether ckWholeFrame is enabled; the background and
  // motion boxes are left out of the list for that reason.
  UpdateCompositionChoices();
}

// With no export running, CancelAndWait returns at once and the last result stays in the status
// line.
void TExportDialog::closeEvent(QCloseEvent* e) {
  // Closing stops an export that runs: no half file stays behind.
  CancelAndWait();
  QDialog::closeEvent(e);
}

}  // namespace app
