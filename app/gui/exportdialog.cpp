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
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/recording.h"
#include "platform/media/sink.h"

namespace app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString Clock(double seconds) {
  const qint64 s = qint64(seconds + 0.5);
  return s >= 3600 ? QString::asprintf("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60)
                   : QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

bool StartsWith(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }

}  // namespace

QString SizeText(qint64 bytes) {
  if (bytes < 1024 * 1024) return QString::asprintf("%lld KB", (bytes + 1023) / 1024);
  if (bytes < 1024ll * 1024 * 1024)
    return QString::asprintf("%.1f MB", double(bytes) / (1024.0 * 1024.0));
  return QString::asprintf("%.2f GB", double(bytes) / (1024.0 * 1024.0 * 1024.0));
}

QString ExportErrorText(const std::string& e) {
  const QString text = Q(e);
  if (StartsWith(e, "cannot write "))
    return QString::fromUtf8("无法写入视频文件：") + Q(e.substr(13));
  if (StartsWith(e, "Error Creating AVI file"))
    return QString::fromUtf8("无法写入视频文件（磁盘已满或文件夹不可写）：") + text;
  if (e.find(": no pictures") != std::string::npos)
    return QString::fromUtf8("文件夹里没有图片：") + text;
  if (e.find("none of the pictures could be read") != std::string::npos)
    return QString::fromUtf8("文件夹里的图片都无法读取：") + text;
  if (e.find("no such folder") != std::string::npos || e.find("not a folder") != std::string::npos)
    return QString::fromUtf8("找不到图片文件夹：") + text;
  if (e.find("is one of the input pictures") != std::string::npos)
    return QString::fromUtf8("视频文件不能是图片文件夹里的图片：") + text;
  return QString::fromUtf8("导出失败：") + text;
}

TExportDialog::TExportDialog(std::function<RenderOptions()> settings,
                             std::function<QSize()> windowSize, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)), windowSize_(std::move(windowSize)) {
  setObjectName("ExportDialog");
  setWindowTitle(QString::fromUtf8("导出视频"));
  SaveFileFn = [this](const QString& proposed) -> std::optional<QString> {
    const QString f = QFileDialog::getSaveFileName(
        this, QString::fromUtf8("导出视频"), proposed,
        QString::fromUtf8("视频文件 (*.mp4 *.webm *.avi *.gif);;MP4 (*.mp4);;WebM (*.webm);;AVI "
                          "(*.avi);;GIF (*.gif)"));
    if (f.isEmpty()) return std::nullopt;
    return f;
  };
  OpenFolderFn = [](const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  };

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
  form->addRow(QString::fromUtf8("视频文件"), fileRow);
  connect(browse, &QToolButton::clicked, this, [this] {
    if (const auto f = SaveFileFn(edtFile->text())) edtFile->setText(*f);
  });

  cbSize = new QComboBox(this);
  cbSize->setObjectName("cbSize");
  for (const ExportSize& s : kExportSizes)
    cbSize->addItem(
        QString::fromUtf8("%1 × %2  %3").arg(s.width).arg(s.height).arg(QString::fromUtf8(s.name)));
  cbSize->addItem(QString::fromUtf8("窗口大小"));
  cbSize->setCurrentIndex(1);
  form->addRow(QString::fromUtf8("尺寸"), cbSize);

  edtFps = new QSpinBox(this);
  edtFps->setObjectName("edtFps");
  edtFps->setRange(0, 60);
  edtFps->setSpecialValueText(QString::fromUtf8("格式默认（AVI 10，其他 30）"));
  edtFps->setSuffix(QString::fromUtf8(" 帧/秒"));
  form->addRow(QString::fromUtf8("帧率"), edtFps);

  edtMusic = new QLineEdit(this);
  edtMusic->setObjectName("edtMusic");
  edtMusic->setPlaceholderText(QString::fromUtf8("无"));
  form->addRow(QString::fromUtf8("背景音乐"), edtMusic);

  ckWholeFrame = new QCheckBox(QString::fromUtf8("整幅过渡"), this);
  ckWholeFrame->setObjectName("ckWholeFrame");
  cbBackground = new QComboBox(this);
  cbBackground->setObjectName("cbBackground");
  cbBackground->addItems(
      {QString::fromUtf8("纹理"), QString::fromUtf8("纯色"), QString::fromUtf8("模糊")});
  cbMotion = new QComboBox(this);
  cbMotion->setObjectName("cbMotion");
  cbMotion->addItems({QString::fromUtf8("静止"), QString::fromUtf8("推近"),
                      QString::fromUtf8("拉远"), QString::fromUtf8("平移"),
                      QString::fromUtf8("随机")});
  auto* composeRow = new QHBoxLayout;
  composeRow->addWidget(ckWholeFrame);
  composeRow->addWidget(new QLabel(QString::fromUtf8("背景"), this));
  composeRow->addWidget(cbBackground);
  composeRow->addWidget(new QLabel(QString::fromUtf8("动感"), this));
  composeRow->addWidget(cbMotion);
  composeRow->addStretch(1);
  form->addRow(QString::fromUtf8("画面"), composeRow);

  progress = new QProgressBar(this);
  progress->setObjectName("progress");
  progress->setRange(0, 1000);
  progress->setValue(0);
  progress->setTextVisible(false);
  lblStatus =
      new QLabel(QString::fromUtf8("效果、顺序、步长、速度、摆放与图片文件夹取自主窗口。"), this);
  lblStatus->setObjectName("lblStatus");
  lblStatus->setWordWrap(true);
  lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

  btnStart = new QPushButton(QString::fromUtf8("导出"), this);
  btnStart->setObjectName("btnStart");
  btnStart->setDefault(true);
  btnCancel = new QPushButton(QString::fromUtf8("取消导出"), this);
  btnCancel->setObjectName("btnCancel");
  btnOpenFolder = new QPushButton(QString::fromUtf8("打开所在文件夹"), this);
  btnOpenFolder->setObjectName("btnOpenFolder");
  auto* close = new QPushButton(QString::fromUtf8("关闭"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnOpenFolder);
  buttons->addStretch(1);
  buttons->addWidget(btnStart);
  buttons->addWidget(btnCancel);
  buttons->addWidget(close);
  connect(btnStart, &QPushButton::clicked, this, [this] { Start(); });
  connect(btnCancel, &QPushButton::clicked, this, &TExportDialog::Cancel);
  connect(btnOpenFolder, &QPushButton::clicked, this,
          [this] { OpenFolderFn(QFileInfo(file_).absolutePath()); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(progress);
  top->addWidget(lblStatus);
  top->addLayout(buttons);
  SetBusy(false);
  btnOpenFolder->hide();
}

TExportDialog::~TExportDialog() { job_.reset(); }

void TExportDialog::TakePanel(const QString& music, bool wholeFrame, int background, int motion) {
  if (Running()) return;
  edtMusic->setText(music);
  ckWholeFrame->setChecked(wholeFrame);
  cbBackground->setCurrentIndex(std::clamp(background, 0, cbBackground->count() - 1));
  cbMotion->setCurrentIndex(std::clamp(motion, 0, cbMotion->count() - 1));
}

RenderOptions TExportDialog::Options() const {
  RenderOptions o = settings_();
  o.output = ResolveVideoName(edtFile->text().toStdString(), o.folder);
  const int i = cbSize->currentIndex();
  if (i >= 0 && i < int(std::size(kExportSizes))) {
    o.width = kExportSizes[i].width;
    o.height = kExportSizes[i].height;
  } else {
    const QSize s = windowSize_();
    o.width = std::max(s.width(), 16);
    o.height = std::max(s.height(), 16);
  }
  o.fps = edtFps->value();
  o.container = media::ContainerOf(o.output);
  o.muxer = media::MuxerOf(o.output);
  o.audio.clear();
  if (const std::string m = TrimControls(edtMusic->text().toStdString()); !m.empty())
    o.audio.push_back(m);
  o.wholeFrame = ckWholeFrame->isChecked();
  o.background = compose::Background(cbBackground->currentIndex());
  o.motion = compose::Motion(cbMotion->currentIndex());
  return o;
}

bool TExportDialog::Start() {
  if (Running()) return false;
  if (TrimControls(edtFile->text().toStdString()).empty()) {
    lblStatus->setText(QString::fromUtf8("请先选择视频文件。"));
    return false;
  }
  RenderOptions o = Options();
  if (!o.container) {
    lblStatus->setText(QString::fromUtf8("不认识的视频格式：%1\n文件名须以 %2 结尾。")
                           .arg(Q(o.output), Q(media::SupportedExtensions())));
    return false;
  }
  if (!o.audio.empty() && *o.container == media::Container::Gif) {
    lblStatus->setText(QString::fromUtf8("GIF 文件没有声音：背景音乐需要 .mp4、.webm 或 .avi。"));
    return false;
  }
  file_ = Q(o.output);
  finished_ = false;
  result_.reset();
  btnOpenFolder->hide();
  progress->setValue(0);
  lblStatus->setText(QString::fromUtf8("正在导出 %1 …").arg(QFileInfo(file_).fileName()));
  SetBusy(true);
  clock_.start();
  job_.reset();
  job_ = std::make_unique<TExportJob>(
      std::move(o),
      [this](const RenderProgress& p) {
        QMetaObject::invokeMethod(
            this, [this, p] { Progress(p); }, Qt::QueuedConnection);
      },
      [this](const RenderResult& r) {
        QMetaObject::invokeMethod(
            this, [this, r] { Finished(r); }, Qt::QueuedConnection);
      });
  return true;
}

void TExportDialog::Cancel() {
  if (Running()) job_->Cancel();
}

void TExportDialog::Progress(const RenderProgress& p) {
  if (finished_ || p.expectedMs == 0) return;
  const double f = std::clamp(double(p.videoMs) / double(p.expectedMs), 0.0, 1.0);
  progress->setValue(int(f * 1000));
  const double el = double(clock_.elapsed()) / 1000.0;
  const QString left = f > 0.01 ? Clock(el * (1 - f) / f) : QStringLiteral("-:--");
  lblStatus->setText(QString::fromUtf8("正在导出 %1：第 %2 张，共 %3 张；已用 %4，剩余约 %5")
                         .arg(QFileInfo(file_).fileName())
                         .arg(p.shown)
                         .arg(p.total)
                         .arg(Clock(el), left));
}

void TExportDialog::Finished(const RenderResult& r) {
  finished_ = true;
  result_ = r;
  job_.reset();  // joins the thread, which has ended
  SetBusy(false);
  QString text;
  if (r.ok()) {
    progress->setValue(1000);
    const QFileInfo f(file_);
    text = QString::fromUtf8("已导出 %1（%2，%3 张图片，%4，用时 %5）")
               .arg(f.fileName(), SizeText(f.size()))
               .arg(r.pictures)
               .arg(Clock(double(r.videoMs) / 1000.0), Clock(double(clock_.elapsed()) / 1000.0));
    btnOpenFolder->show();
  } else if (r.cancelled()) {
    progress->setValue(0);
    text = QString::fromUtf8("已取消导出，没有留下文件。");
  } else {
    text = ExportErrorText(r.error);
  }
  if (!r.warnings.empty()) {
    text += QString::fromUtf8("\n跳过了 %1 张无法读取的图片：").arg(r.warnings.size());
    for (size_t i = 0; i < r.warnings.size() && i < 3; ++i) text += "\n" + Q(r.warnings[i]);
  }
  lblStatus->setText(text);
}

void TExportDialog::SetBusy(bool busy) {
  btnStart->setEnabled(!busy);
  btnCancel->setEnabled(busy);
  for (QWidget* w : std::initializer_list<QWidget*>{edtFile, cbSize, edtFps, edtMusic, ckWholeFrame,
                                                    cbBackground, cbMotion})
    w->setEnabled(!busy);
}

void TExportDialog::closeEvent(QCloseEvent* e) {
  // Closing stops an export that runs: no half file stays behind.
  if (Running()) {
    job_->Cancel();
    job_.reset();
    finished_ = true;
    SetBusy(false);
    lblStatus->setText(QString::fromUtf8("已取消导出，没有留下文件。"));
  }
  QDialog::closeEvent(e);
}

}  // namespace app
