#include "app/gui/mainwindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>
#include <chrono>
#include <cstdio>

#include "app/cliargs.h"
#include "app/gui/choices.h"
#include "app/gui/exportdialog.h"
#include "app/gui/messages.h"
#include "app/gui/storyboard.h"
#include "app/gui/translation.h"
#include "app/showcompose.h"
#include "app/showsetup.h"
#include "compose/compose.h"
#include "platform/gdi/mathutil.h"
#include "platform/gdi/random.h"

namespace app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QMessageBox::Icon ToIcon(recorder::MsgIcon i) {
  switch (i) {
    case recorder::MsgIcon::Warning: return QMessageBox::Warning;
    case recorder::MsgIcon::Error: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

QString ProposedAviName(const QDate& d) {
  return d.toString("yyyy-MM-dd") + QString::fromUtf8(kAppTitle) + ".avi";
}

// --- TButtonEdit -------------------------------------------------------------------------

TButtonEdit::TButtonEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
  button_->setText(QStringLiteral("…"));
  button_->setCursor(Qt::ArrowCursor);
  button_->setFocusPolicy(Qt::NoFocus);
  connect(button_, &QToolButton::clicked, this, &TButtonEdit::buttonClicked);
}

void TButtonEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  const int h = height() - 2, w = std::max(h, 16);
  button_->setGeometry(width() - w - 1, 1, w, h);
  setTextMargins(0, 0, w, 0);
}

// --- the effect list ----------------------------------------------------------------------

// A name too long for the field ends in an ellipsis instead of being cut.
class TElidingComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, field.width());
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
  }
};

// --- the slideshow timer -------------------------------------------------------------------

class TF_QUINTARO::ShowTimer : public TShowTimer {
 public:
  explicit ShowTimer(QTimer* t) : t_(t), base_(t->interval()) {}
  void SetEnabled(bool on) override {
    if (on == t_->isActive()) return;
    if (on) t_->start();
    else t_->stop();
  }
  bool Enabled() const override { return t_->isActive(); }
  // A show file's hold for the picture just shown; 0: the timer's own second.
  void SetInterval(uint32_t ms) override {
    const int v = ms ? int(std::min<uint32_t>(ms, 0x7FFFFFFF)) : base_;
    if (!t_->isActive() && t_->interval() != v) t_->setInterval(v);
  }

 private:
  QTimer* t_;
  int base_;
};

// --- the window ----------------------------------------------------------------------------

TF_QUINTARO::TF_QUINTARO(QWidget* parent) : QWidget(parent) {
  setObjectName("F_QUINTARO");
  clock_.SetDispatcher([this](qclock::Task t) {
    QMetaObject::invokeMethod(this, std::move(t), Qt::QueuedConnection);
  });
  MessageBoxFn = [this](const QString& text, const QString& caption,
                        QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) {
    QString shown = text;
    shown.replace("\r\n", "\n");
    QMessageBox box(icon, caption, shown, buttons, this);
    return box.exec();
  };
  AskFn = [this](const QString& text, const QString& yes, const QString& no) {
    QMessageBox box(QMessageBox::Question, Title(), text, QMessageBox::NoButton, this);
    QPushButton* y = box.addButton(yes, QMessageBox::AcceptRole);
    box.addButton(no, QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == y;
  };
  BrowseFolderFn = [this](const QString& caption) -> std::optional<QString> {
    const QString dir = QFileDialog::getExistingDirectory(this, caption, FolderDialogStart());
    if (dir.isEmpty()) return std::nullopt;
    return dir;
  };
  OpenMusicFn = [this]() -> std::optional<QString> {
    const QString f = QFileDialog::getOpenFileName(
        this, tr("背景音乐"), MusicDialogStart(),
        tr("音乐 (*.mp3 *.m4a *.aac *.ogg *.oga *.opus *.flac *.wav);;*"), nullptr,
        QFileDialog::DontUseNativeDialog);
    if (f.isEmpty()) return std::nullopt;
    return f;
  };
  SaveFileFn = [this](const QString& proposed) -> std::optional<QString> {
    SaveDialog1->setDirectory(DialogFolder());
    SaveDialog1->selectFile(proposed);
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
      return std::nullopt;
    return SaveDialog1->selectedFiles().first();
  };
  FormCreate();
}

TF_QUINTARO::~TF_QUINTARO() {
  if (Storyboard) Storyboard->disconnect(this);
  if (still_.valid()) still_.wait();
  Shutdown();
  recording_.reset();
  show_.reset();
  if (motionTimer_) motionTimer_->stop();
  motion_.reset();
  delete SlidePlayer;  // before the clock it runs on
  SlidePlayer = nullptr;
  clock_.SetDispatcher(nullptr);
}

int TF_QUINTARO::Scaled(int v) const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const int dpi = s ? int(s->logicalDotsPerInch() + 0.5) : 96;
  return gdi::MulDiv(v, dpi, 96);
}

int TF_QUINTARO::RecordingTag() const { return cxButton8->property("Tag").toInt(); }

void TF_QUINTARO::Place(QWidget* w, const char* name, int l, int t, int width, int height) {
  w->setObjectName(name);
  w->setGeometry(Scaled(l), Scaled(t), Scaled(width), Scaled(height));
}

QLabel* TF_QUINTARO::AddLabel(QWidget* parent, const char* name, const QString& text, int l, int t,
                              int width, int height) {
  auto* lb = new QLabel(text, parent);
  Place(lb, name, l, t, width, height);
  return lb;
}

// The form as its resource has it: the panel's controls at their design positions, the
// player below, the timers and the save dialog; then the slideshow and the recording behind
// them, and the handlers wired. FormShow then gives the start-up settings.
void TF_QUINTARO::FormCreate() {
  QFont font;
  font.setFamilies({"Tahoma", "Noto Sans CJK SC"});
  font.setPixelSize(11);
  setFont(font);
  setWindowTitle(tr("图片转视频工具（qifeng 开源项目）"));

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(1);
  CreatePlayer();
  CreateEffectControls();
  CreateFileRows();
  CreateCommands();
  CreateComposition();
  CreateTimersAndDialog();

  timer_ = std::make_unique<ShowTimer>(Timer);
  show_ = std::make_unique<TSlideShow>(*SlidePlayer, *timer_, static_cast<TSlideShowHost&>(*this));
  recording_ = std::make_unique<TRecordingControl>(*show_, *timer_, *SlidePlayer, *SlidePlayer,
                                                   clock_, static_cast<TRecordingHost&>(*this),
                                                   [this] { return PointerInPlayer(); });
  show_->Proportional = ckProportional->isChecked();
  ConnectHandlers();
  ckWholeFrameClick();  // the composer of show files' titles and captions; the rest stays off
  CreateStoryboard();
  FitTexts();
  if (WindowTranslated()) FitTranslatedTexts();

  // F11 enters and leaves full screen; Esc leaves it.
  auto* f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
  connect(f11, &QShortcut::activated, this, &TF_QUINTARO::ToggleFullScreen);
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, [this] {
    if (isFullScreen()) ToggleFullScreen();
  });

  // Outer size 928 x 549, centred; FormShow replaces both.
  resize(Scaled(912), Scaled(511));
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
  LayoutChildren();
}

void TF_QUINTARO::CreatePlayer() {
  SlidePlayer = new TSlidePlayer(clock_, this);
  SlidePlayer->setObjectName("SlidePlayer");
  ConfigurePlayerLikeMainWindow(*SlidePlayer);
  SlidePlayer->setProperty("ShowHint", true);
  SlidePlayer->setProperty("hint", "Double click for FULL SCREEN");
  SlidePlayer->installEventFilter(this);
  SlidePlayer->OnStart = [this](player::TCustomSlidePlayer&, gdi::Bitmap&, gdi::Bitmap&) {
    SlidePlayerStart();
  };
  SlidePlayer->OnStop = [this](player::TCustomSlidePlayer&) { SlidePlayerStop(); };
}

// 类型 and the play order on the left, the effect settings (特效设置) beside them.
void TF_QUINTARO::CreateEffectControls() {
  Label1 = AddLabel(Panel1, "Label1", tr("类型"), 14, 13, 32, 13);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cbStyle = new TElidingComboBox(Panel1);
  Place(cbStyle, "cbStyle", 50, 10, 135, 21);
  cbStyle->setEditable(false);
  // Until the first transition chooses one, the play order stands for the effect.
  cbStyle->setPlaceholderText(tr("按播放顺序"));

  rgStyleControl = new QGroupBox(Panel1);
  Place(rgStyleControl, "rgStyleControl", 49, 31, 136, 58);
  auto* group = new QButtonGroup(rgStyleControl);
  group->setObjectName("rgStyleControlItems");
  int row = 0;
  for (const Choice<PlayOrder>& c : kOrderChoices) {
    auto* rb = new QRadioButton(ChoiceText(c.text), rgStyleControl);
    rb->setGeometry(Scaled(8), Scaled(4 + 17 * row++), Scaled(120), Scaled(17));
    group->addButton(rb, int(c.value));
  }

  GroupBox1 = new QGroupBox(tr("特效设置"), Panel1);
  Place(GroupBox1, "GroupBox1", 188, 7, 185, 84);
  // The caption sits on the frame line, as the layout's positions expect, instead of above
  // the frame where it would cover the first row of controls.
  GroupBox1->setStyleSheet(
      QString("QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: %1px; }"
              "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
              " left: %2px; padding: 0 2px; top: -%3px; }")
          .arg(Scaled(6))
          .arg(Scaled(7))
          .arg(Scaled(1)));
  // Without a caption the frame runs along the group's top edge, clear of its first item.
  rgStyleControl->setStyleSheet(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0px; }");
  lblProgressStep = AddLabel(GroupBox1, "lblProgressStep", tr("步长(%):"), 32, 14, 75, 13);
  udProgressStep = new QSpinBox(GroupBox1);
  Place(udProgressStep, "udProgressStep", 112, 11, 49, 21);
  udProgressStep->setRange(1, 25);
  lblProgressDelay =
      AddLabel(GroupBox1, "lblProgressDelay", tr("特效显示速度 (ms):"), 0, 32, 107, 13);
  edtProgressDelay = new QSpinBox(GroupBox1);
  Place(edtProgressDelay, "edtProgressDelay", 112, 35, 49, 21);
  // The player's Delay is 16 bits: the spin stops there, so no value is cut short.
  edtProgressDelay->setRange(5, 65535);
  edtProgressDelay->setSingleStep(5);
  // The spins show what the player starts with (step 5 once shown, delay 30), so the panel
  // shows what plays and what an export makes.
  udProgressStep->setValue(kStartStep);
  edtProgressDelay->setValue(kStartDelay);
  ckCenter = new QCheckBox(tr("居中"), GroupBox1);
  Place(ckCenter, "ckCenter", 11, 60, 50, 17);
  ckCenter->setChecked(true);
  ckStretch = new QCheckBox(tr("适应"), GroupBox1);
  Place(ckStretch, "ckStretch", 62, 59, 53, 17);
  ckProportional = new QCheckBox(tr("等比"), GroupBox1);
  Place(ckProportional, "ckProportional", 115, 59, 55, 17);
  ckProportional->setChecked(true);
  lblProgressStep->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblProgressDelay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The picture folder and the video file, and the music right of them, so nothing else moves.
void TF_QUINTARO::CreateFileRows() {
  Label4 = AddLabel(Panel1, "Label4", tr("图片文件夹"), 384, 13, 73, 13);
  edt_Path = new TButtonEdit(Panel1);
  Place(edt_Path, "edt_Path", 460, 10, 433, 21);
  Label5 = AddLabel(Panel1, "Label5", tr("视频文件"), 384, 37, 73, 13);
  edt_AviFile = new TButtonEdit(Panel1);
  Place(edt_AviFile, "edt_AviFile", 460, 34, 433, 21);
  lblMusic = AddLabel(Panel1, "lblMusic", tr("背景音乐"), 904, 13, 60, 13);
  edt_Music = new TButtonEdit(Panel1);
  Place(edt_Music, "edt_Music", 904, 34, 300, 21);
}

// The commands, 录制中 with the recording's time under it, and the contact line.
void TF_QUINTARO::CreateCommands() {
  auto button = [&](const char* name, const QString& text, int l) {
    auto* b = new QPushButton(text, Panel1);
    Place(b, name, l, 56, 74, 31);
    return b;
  };
  cxButton2 = button("cxButton2", tr("图片预览"), 651);
  cxButton8 = button("cxButton8", tr("创建视频"), 731);
  cxButton8->setProperty("hint", tr("导入上传保存结果"));
  cxButton8->setProperty("Tag", 0);
  cxButton1 = button("cxButton1", tr("停止"), 811);
  cxButton1->setProperty("hint", tr("导入上传保存结果"));
  // Beside the specified commands: the show rendered offline into a file of any format.
  cxExport = button("cxExport", tr("导出视频"), 891);

  Label3 = AddLabel(Panel1, "Label3", tr("录制中"), 8, 48, 42, 13);
  Label3->setAutoFillBackground(false);
  QPalette red = Label3->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label3->setPalette(red);
  Label3->hide();
  // Clear of 录制中 at the font used.
  recordTime_ = AddLabel(Panel1, "recordTime", "0:00", 8, 66, 41, 13);
  recordTime_->hide();

  Label2 = AddLabel(Panel1, "Label2", tr("欢迎反馈问题与建议"), 400, 61, 257, 21);
  QFont big = font();
  big.setPixelSize(16);
  Label2->setFont(big);
  QPalette blue = Label2->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Label2->setPalette(blue);
  Label2->lower();  // under the buttons it overlaps
}

// The composition, right of the commands: 整幅过渡 and, while it is on, its background
// (背景) and motion (动感).
void TF_QUINTARO::CreateComposition() {
  ckWholeFrame = new QCheckBox(tr("整幅过渡"), Panel1);
  Place(ckWholeFrame, "ckWholeFrame", 975, 63, 72, 17);
  lblBackground = AddLabel(Panel1, "lblBackground", tr("背景"), 1050, 63, 26, 13);
  lblBackground->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cbBackground = new QComboBox(Panel1);
  Place(cbBackground, "cbBackground", 1080, 60, 72, 21);
  FillChoices(cbBackground, kBackgroundChoices);
  lblMotion = AddLabel(Panel1, "lblMotion", tr("动感"), 1156, 63, 26, 13);
  lblMotion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cbMotion = new QComboBox(Panel1);
  Place(cbMotion, "cbMotion", 1186, 60, 72, 21);
  FillChoices(cbMotion, kMotionChoices);
  lblBackground->setBuddy(cbBackground);
  lblMotion->setBuddy(cbMotion);
}

void TF_QUINTARO::CreateTimersAndDialog() {
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setInterval(1000);
  motionTimer_ = new QTimer(this);
  motionTimer_->setObjectName("motionTimer");
  motionTimer_->setInterval(40);
  recordTick_ = new QTimer(this);
  recordTick_->setInterval(250);

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName("SaveDialog1");
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
  SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
  // AVI first, as specified; choosing another format gives the proposed name its extension.
  SaveDialog1->setNameFilters(
      {tr("视频文件 (*.avi)"), "MP4 (*.mp4)", "WebM (*.webm)", "GIF (*.gif)"});
  connect(SaveDialog1, &QFileDialog::filterSelected, this, [this](const QString& filter) {
    const int star = int(filter.indexOf("*."));
    const QStringList chosen = SaveDialog1->selectedFiles();
    if (star < 0 || chosen.isEmpty()) return;
    const QString ext = filter.mid(star + 1, filter.indexOf(')', star) - star - 1);
    QFileInfo f(chosen.first());
    if (f.fileName().isEmpty()) return;
    SaveDialog1->selectFile(f.completeBaseName() + ext);
  });
}

void TF_QUINTARO::ConnectHandlers() {
  connect(Timer, &QTimer::timeout, this, &TF_QUINTARO::TimerTimer);
  connect(motionTimer_, &QTimer::timeout, this, &TF_QUINTARO::MotionFrame);
  connect(recordTick_, &QTimer::timeout, this, [this] {
    recordTime_->setText(Q(cli::MinutesSeconds(double(recordStart_.elapsed() / 1000))));
  });
  connect(rgStyleControl->findChild<QButtonGroup*>(), &QButtonGroup::idToggled, this,
          [this](int id, bool on) {
            if (on) show_->Order = PlayOrder(id);
          });
  connect(cbStyle, &QComboBox::activated, this, [this](int i) { show_->StyleIndex = i; });
  connect(udProgressStep, &QSpinBox::valueChanged, this,
          &TF_QUINTARO::udProgressStepPropertiesChange);
  connect(edtProgressDelay, &QSpinBox::valueChanged, this,
          &TF_QUINTARO::edtProgressDelayPropertiesChange);
  connect(ckCenter, &QCheckBox::clicked, this, &TF_QUINTARO::ckCenterClick);
  connect(ckStretch, &QCheckBox::clicked, this, &TF_QUINTARO::ckStretchClick);
  connect(ckProportional, &QCheckBox::clicked, this, &TF_QUINTARO::ckProportionalClick);
  connect(ckWholeFrame, &QCheckBox::clicked, this, &TF_QUINTARO::ckWholeFrameClick);
  connect(cbBackground, &QComboBox::activated, this, &TF_QUINTARO::ckWholeFrameClick);
  connect(cbMotion, &QComboBox::activated, this, &TF_QUINTARO::ckWholeFrameClick);
  connect(edt_Path, &TButtonEdit::buttonClicked, this, &TF_QUINTARO::edt_PathPropertiesButtonClick);
  connect(edt_AviFile, &TButtonEdit::buttonClicked, this,
          &TF_QUINTARO::edt_AviFilePropertiesButtonClick);
  connect(edt_Music, &TButtonEdit::buttonClicked, this,
          &TF_QUINTARO::edt_MusicPropertiesButtonClick);
  connect(cxButton2, &QPushButton::clicked, this, &TF_QUINTARO::cxButton2Click);
  connect(cxButton8, &QPushButton::clicked, this, &TF_QUINTARO::cxButton8Click);
  connect(cxButton1, &QPushButton::clicked, this, &TF_QUINTARO::cxButton1Click);
  connect(cxExport, &QPushButton::clicked, this, &TF_QUINTARO::cxExportClick);
  Label1->setBuddy(cbStyle);
  lblProgressStep->setBuddy(udProgressStep);
  lblProgressDelay->setBuddy(edtProgressDelay);
  Label4->setBuddy(edt_Path);
  Label5->setBuddy(edt_AviFile);
}
// The form's positions were made for a smaller font. Each text gets the room it needs at the
// font really used, the positions staying wherever the text fits: a label as tall as its
// line and centred on the control it names (or on its own place), a caption kept inside its
// container's frame, a spin box wide enough for its longest value; the window no smaller
// than the panel.
void TF_QUINTARO::FitTranslatedTexts() {
  const int gap = Scaled(4);
  auto widen = [](QWidget* parent) {
    for (QAbstractButton* b : parent->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
      if (b->sizeHint().width() > b->width()) b->resize(b->sizeHint().width(), b->height());
  };
  // From left to right (as placed), a control that runs into one before it on its row moves
  // right.
  auto clear = [gap](QWidget* parent) {
    QList<QWidget*> ws;
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!w->isHidden()) ws.push_back(w);
    std::stable_sort(ws.begin(), ws.end(),
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    for (qsizetype i = 0; i < ws.size(); ++i) {
      int left = ws[i]->x();
      for (qsizetype k = 0; k < i; ++k) {
        const QRect a = ws[k]->geometry(), b = ws[i]->geometry();
        if (a.top() <= b.bottom() && b.top() <= a.bottom() && a.right() >= b.left())
          left = std::max(left, a.right() + 1 + gap);
      }
      ws[i]->move(left, ws[i]->y());
    }
  };
  widen(GroupBox1);
  clear(GroupBox1);
  const int inside = GroupBox1->childrenRect().right() + 1 + gap;
  if (inside > GroupBox1->width()) GroupBox1->resize(inside, GroupBox1->height());
  widen(Panel1);
  clear(Panel1);
}

void TF_QUINTARO::FitTexts() {
  for (QLabel* l : Panel1->findChildren<QLabel*>()) {
    // The text as drawn, with the glyphs of the fallback fonts its characters come from.
    const QSize need =
        QFontMetrics(l->font()).boundingRect(QRect(0, 0, 1 << 16, 1 << 10), 0, l->text()).size();
    QRect g = l->geometry();
    const int h = std::max(g.height(), need.height());
    const int cy = l->buddy() ? l->buddy()->geometry().center().y() : g.center().y();
    g.setTop(cy - (h - 1) / 2);
    g.setHeight(h);
    const int inner = qobject_cast<QGroupBox*>(l->parentWidget()) ? Scaled(3) : Scaled(2);
    const int text = need.width();
    if (l->alignment() & Qt::AlignRight) {
      // Too long for the room before the control it names: that control, and the controls
      // in its column, move right by what is missing.
      if (const int missing = inner - (g.right() + 1 - text); missing > 0 && l->buddy()) {
        const int column = l->buddy()->x();
        for (QWidget* w : l->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
          if (w->x() == column) w->move(w->x() + missing, w->y());
        g.moveLeft(g.left() + missing);
      }
      g.setLeft(std::max(inner, std::min(g.left(), g.right() + 1 - text)));
    } else {
      g.setLeft(std::max(inner, g.left()));
      if (g.width() < text) g.setWidth(text);
    }
    l->setGeometry(g);
  }
  // Spin boxes one above the other keep one width: the widest any of them needs.
  const QList<QSpinBox*> spins = Panel1->findChildren<QSpinBox*>();
  for (QSpinBox* sb : spins) {
    int w = sb->width();
    for (QSpinBox* o : spins)
      if (o->parentWidget() == sb->parentWidget() && o->x() == sb->x())
        w = std::max(w, o->sizeHint().width());
    sb->resize(w, sb->height());
  }
  for (QCheckBox* cb : Panel1->findChildren<QCheckBox*>())
    if (cb->height() < cb->fontMetrics().height())
      cb->resize(cb->width(), cb->fontMetrics().height());
  // A choice grows downwards by what its text field lacks of the text's height.
  for (QComboBox* cb : Panel1->findChildren<QComboBox*>()) {
    QStyleOptionComboBox opt;
    opt.initFrom(cb);
    const int field =
        cb->style()
            ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, cb)
            .height();
    if (field < cb->fontMetrics().height())
      cb->resize(cb->width(), cb->height() + cb->fontMetrics().height() - field);
  }
  UpdateMinimumSize();
}

void TF_QUINTARO::UpdateMinimumSize() {
  setMinimumSize(Panel1->childrenRect().right() + 1 + Scaled(8), Scaled(96) + Scaled(240));
}

void TF_QUINTARO::LayoutChildren() {
  if (!SlidePlayer) return;
  const int top = Panel1->isHidden() ? 0 : Scaled(96);
  Panel1->setGeometry(0, 0, width(), Scaled(96));
  const bool strip = Storyboard && cxStoryboard->isChecked() && !isFullScreen();
  const int below = strip ? std::min(Storyboard->sizeHint().height(), height() / 2) : 0;
  if (Storyboard) {
    Storyboard->setVisible(strip);
    Storyboard->setGeometry(0, height() - below, width(), below);
  }
  SlidePlayer->setGeometry(0, top, width(), std::max(0, height() - top - below));
}

void TF_QUINTARO::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutChildren();
}

void TF_QUINTARO::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

QMargins TF_QUINTARO::FrameMargins() const {
  const QRect f = frameGeometry(), g = geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

QRect CoveringGeometry(const QRect& work, const QMargins& frame) {
  return work.marginsRemoved(frame);
}

void TF_QUINTARO::CoverWorkArea() {
  const QScreen* s = screen();
  if (!s) return;
  const QRect work = s->availableGeometry();
  fitMargins_ = FrameMargins();
  if (!fitMargins_.isNull() || QGuiApplication::platformName() == "offscreen") {
    resize(CoveringGeometry(work, fitMargins_).size());
    move(work.topLeft());  // where the frame's corner goes
    return;
  }
  // Before the window manager has framed the window its frame is unknown, and the position
  // is the client area's: room is left for a title bar and borders, so that the title bar is
  // on the screen even where the real frame is never told (without a window manager the gap
  // stays). Once it is told, FollowFrame fits the window to it.
  const QRect client =
      CoveringGeometry(work, QMargins(Scaled(4), Scaled(32), Scaled(4), Scaled(4)));
  resize(client.size());
  move(client.topLeft());
}

// The frame comes (or changes) once the window manager has framed the window, which some do
// only a while after the window is shown; the window is placed again then, as long as the
// user has not had the time to place it.
void TF_QUINTARO::FollowFrame() {
  if (windowState() == Qt::WindowNoState && FrameMargins() != fitMargins_) CoverWorkArea();
  if (placing_.elapsed() < 5000) QTimer::singleShot(100, this, &TF_QUINTARO::FollowFrame);
}

void TF_QUINTARO::FormShow() {
  // A window manager adds its frame (title bar, borders) only once the window is mapped.
  CoverWorkArea();
  placing_.start();
  QTimer::singleShot(100, this, &TF_QUINTARO::FollowFrame);
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  gdi::SetRandSeed(uint32_t(uint64_t(ticks)));
  show_->SetFileIndex(0);
  // The program's own folder may well hold no pictures (installed, it is /usr/bin): the window
  // then starts with an empty playlist, without a warning. A folder or show file named on the
  // command line is listed in its place.
  startingUp_ = startPath_.isEmpty();
  const bool loaded = Guard([&] {
    show_->LoadFolder(startPath_.isEmpty()
                          ? (QCoreApplication::applicationDirPath() + "/").toStdString()
                          : startPath_.toStdString());
  });
  startingUp_ = false;
  if (!loaded) return;
  SlidePlayer->setProperty("ShowHint", false);
  SlidePlayer->SetStep(kStartStep);
  SlidePlayer->SetExactTiming(false);
  SlidePlayer->SetCenter(ckCenter->isChecked());
  if (auto* b = rgStyleControl->findChild<QButtonGroup*>()->button(0)) b->setChecked(true);
  std::vector<std::string> names;
  SlidePlayer->GetStyleNames(names);
  cbStyle->clear();
  for (const std::string& n : names) cbStyle->addItem(Q(n));
  int longest = 0;
  for (int i = 0; i < cbStyle->count(); ++i)
    longest =
        std::max(longest, cbStyle->view()->fontMetrics().horizontalAdvance(cbStyle->itemText(i)));
  cbStyle->view()->setMinimumWidth(longest + style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                   Scaled(24));
  cbStyle->setCurrentIndex(-1);
  show_->StyleIndex = -1;
  show_->StyleCount = cbStyle->count();
  if (!show_->FileList().empty()) Timer->start();
}

bool TF_QUINTARO::Guard(const std::function<void()>& f, const std::string& subject) {
  try {
    f();
    return true;
  } catch (const RenderError& e) {
    ShowFailure(e.Kind(), subject, e.what());
    return false;
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
}

// --- the slideshow's host ----------------------------------------------------------------

// The texts the slideshow and the recording give in Chinese (app/slideshow.cpp,
// app/recording.cpp), marked here so that their English is kept with the window's.
[[maybe_unused]] constexpr const char* kHostTexts[] = {
    QT_TRANSLATE_NOOP("app::TF_QUINTARO", "请先选择视频保存路径"),
    QT_TRANSLATE_NOOP("app::TF_QUINTARO",
                      "GIF 文件没有声音：背景音乐需要 .mp4、.webm 或 .avi 文件。"),
};

QString TF_QUINTARO::Title() { return tr(kAppTitle); }

// "FOLDER", a line break and "没发现图片", the last in the window's language.
QString TF_QUINTARO::NoPicturesText(const std::string& text) {
  const std::string phrase = "没发现图片";
  if (text.size() < phrase.size() ||
      text.compare(text.size() - phrase.size(), phrase.size(), phrase))
    return Q(text);
  return Q(text.substr(0, text.size() - phrase.size())) + tr("没发现图片");
}

void TF_QUINTARO::WarnNoPictures(const std::string& text) {
  if (startingUp_) return;
  MessageBoxFn(NoPicturesText(text), Title(), QMessageBox::Cancel, QMessageBox::Warning);
}

void TF_QUINTARO::EndOfShow() { cxButton1Click(); }

// The loader's message, shown once the transition that met the picture is under way: the
// show (and a recording) go on with the next picture meanwhile.
void TF_QUINTARO::PictureSkipped(const std::string& path, const std::string& error) {
  QMetaObject::invokeMethod(
      this, [this, text = PictureErrorText(path, error)] { ShowError(text.toStdString()); },
      Qt::QueuedConnection);
}

void TF_QUINTARO::StyleIndexChanged(int index) { cbStyle->setCurrentIndex(index); }

void TF_QUINTARO::StyleApplied() {
  cbStyle->setProperty("hint", Q(SlidePlayer->StyleName()));
  const QPoint p = cbStyle->parentWidget()->mapFromGlobal(QCursor::pos());
  if (cbStyle->geometry().contains(p)) QToolTip::hideText();
}

// --- handlers ------------------------------------------------------------------------------

void TF_QUINTARO::TimerTimer() {
  QPalette p = Label3->palette();
  const bool red = p.color(QPalette::WindowText) == QColor(Qt::red);
  p.setColor(QPalette::WindowText, red ? Qt::black : Qt::red);
  Label3->setPalette(p);
  Guard([&] { show_->Tick(); });
}

void TF_QUINTARO::SlidePlayerStart() {
  if (stillPreview_) return;
  if (motion_) {
    motion_->Started();
    motionTimer_->start();
  }
  show_->TransitionStarted();
}

void TF_QUINTARO::MotionFrame() {
  SlidePlayer->RefreshIdleFrame();
  if (!motion_ || !motion_->Moving()) motionTimer_->stop();
}

void TF_QUINTARO::SlidePlayerStop() {
  if (stillPreview_) {
    stillPreview_ = false;
    return;
  }
  if (!shutDown_) show_->TransitionStopped();
}

void TF_QUINTARO::cbStyleChange() { show_->ApplyStyle(); }

void TF_QUINTARO::udProgressStepPropertiesChange() {
  SlidePlayer->SetStep(uint16_t(udProgressStep->value()));
}

void TF_QUINTARO::edtProgressDelayPropertiesChange() {
  SlidePlayer->SetDelay(uint16_t(edtProgressDelay->value()));
}

void TF_QUINTARO::ckCenterClick() { SlidePlayer->SetCenter(ckCenter->isChecked()); }

void TF_QUINTARO::ckStretchClick() { SlidePlayer->SetStretch(ckStretch->isChecked()); }

void TF_QUINTARO::ckProportionalClick() {
  show_->Proportional = ckProportional->isChecked();
  SlidePlayer->SetProportional(ckProportional->isChecked());
}

PanelComposition TF_QUINTARO::Composition() const {
  return {ckWholeFrame->isChecked(), ChoiceValue(cbBackground, compose::Background::Texture),
          ChoiceValue(cbMotion, compose::Motion::None)};
}

void TF_QUINTARO::ckWholeFrameClick() {
  const PanelComposition c = Composition().Effective();
  const bool whole = c.wholeFrame;
  const compose::Background bg = c.background;
  const compose::Motion motion = c.motion;
  for (QWidget* w : {static_cast<QWidget*>(lblBackground), static_cast<QWidget*>(cbBackground),
                     static_cast<QWidget*>(lblMotion), static_cast<QWidget*>(cbMotion)})
    w->setEnabled(ckWholeFrame->isChecked());
  SlidePlayer->SetBgMode(whole && bg != compose::Background::Texture ? player::bmNone
                                                                     : player::bmTiled);
  if (motion == compose::Motion::None) {
    motionTimer_->stop();
    motion_.reset();
  } else if (!motion_) {
    motion_ = std::make_unique<TShowMotion>(*SlidePlayer, clock_);
    motionTimer_->start();
  }
  // Each picture is composed, as it is decoded, for the player's size and settings then; a
  // show file's titles and captions are composed whatever the settings.
  composeBg_ = bg;
  composeMotion_ = motion;
  composeSeed_ = gdi::RandSeed();
  composeWhole_ = whole;
  show_->Preparer = [this](int index, const std::string&) -> PrepareFn {
    return PrepareEntry(show_->Entry(index), index);
  };
}

PrepareFn TF_QUINTARO::PrepareEntry(const ShowEntry* e, int index) {
  ShowLook look;
  look.whole = composeWhole_;
  look.composition.options.background = composeBg_;
  look.composition.options.center = ckCenter->isChecked();
  look.composition.options.stretch = ckStretch->isChecked();
  look.composition.options.proportional = ckProportional->isChecked();
  look.composition.options.color = SlidePlayer->Color();
  const int32_t fw = SlidePlayer->FrameWidth();
  look.composition.width = std::max(1, SlidePlayer->width() - 2 * fw);
  look.composition.height = std::max(1, SlidePlayer->height() - 2 * fw);
  look.composition.motion = composeMotion_;
  look.composition.seed = composeSeed_;
  look.step = SlidePlayer->Step();
  look.delay = SlidePlayer->Delay();
  look.interval = uint32_t(Timer->interval());
  return app::PrepareEntry(look, e, index, e ? e->path : std::string());
}

// --- commands ------------------------------------------------------------------------------

// The folder to list: the edit's, or, when it is empty, the folder listed last.
static std::string FolderToList(const TButtonEdit* edit, const TSlideShow& show) {
  const QString t = edit->text();
  return t.isEmpty() ? show.LastListed() : t.toStdString();
}

void TF_QUINTARO::edt_PathPropertiesButtonClick() {
  const std::optional<QString> dir = BrowseFolderFn(tr("选择图片存放目录"));
  if (!dir) return;  // cancelled: folder and playlist stay as they are
  if (!Storyboard->MaybeSave()) return;  // unsaved changes kept: nothing changes
  edt_Path->setText(*dir);
  try {
    Storyboard->Model().LoadFolder(dir->toStdString());
  } catch (const std::exception&) {
    Storyboard->Model().Clear();  // the listing below says what is wrong
  }
  lastDialogFolder_ = *dir;
  SlidePlayer->Stop();
  show_->ClearPlaylist();
  Guard([&] { show_->LoadFolder(dir->toStdString()); }, dir->toStdString());
}

void TF_QUINTARO::edt_AviFilePropertiesButtonClick() {
  const std::optional<QString> f = SaveFileFn(ProposedAviName(QDate::currentDate()));
  if (!f) return;
  edt_AviFile->setText(*f);
  lastDialogFolder_ = QFileInfo(*f).absolutePath();
}

QString TF_QUINTARO::DialogFolder() const {
  if (!lastDialogFolder_.isEmpty() && QFileInfo(lastDialogFolder_).isDir())
    return lastDialogFolder_;
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
  return QDir::homePath();
}

bool InstallQtTranslations(QCoreApplication& app) {
  auto* t = new QTranslator(&app);
  if (!t->load(QLocale(QLocale::Chinese, QLocale::China), "qt", "_",
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  return true;
}

void TF_QUINTARO::edt_MusicPropertiesButtonClick() {
  if (const std::optional<QString> f = OpenMusicFn()) {
    edt_Music->setText(*f);
    lastDialogFolder_ = QFileInfo(*f).absolutePath();
  }
}

QString TF_QUINTARO::FolderDialogStart() const {
  const QString typed = edt_Path->text().trimmed();
  if (!typed.isEmpty() && QFileInfo(typed).isDir()) return QFileInfo(typed).absoluteFilePath();
  return DialogFolder();
}

QString TF_QUINTARO::MusicDialogStart() const {
  const QString song = edt_Music->text().trimmed();
  if (!song.isEmpty() && QFileInfo(QFileInfo(song).absolutePath()).isDir() &&
      QFileInfo(song).isAbsolute())
    return QFileInfo(song).absolutePath();
  return DialogFolder();
}

void TF_QUINTARO::cxButton2Click() {
  // From the entry selected in the storyboard, when it is shown.
  const int from = Storyboard->isVisible() ? Storyboard->CurrentRow() : -1;
  show_->SetFileIndex(std::max(from, 0));
  const std::string folder = FolderToList(edt_Path, *show_);
  if (Guard([&] { show_->LoadFolder(folder); }, folder)) Timer->start();
}

void TF_QUINTARO::cxButton8Click() {
  recording_->Create(edt_AviFile->text().toStdString(), FolderToList(edt_Path, *show_),
                     TrimControls(edt_Music->text().toStdString()));
  if (recording_->ClosePending()) close();
}

void TF_QUINTARO::cxButton1Click() { recording_->Stop(); }

// --- the recording's host ------------------------------------------------------------------

void TF_QUINTARO::Tell(const std::string& text) {
  MessageBoxFn(tr(text.c_str()), Title(), QMessageBox::Ok, QMessageBox::NoIcon);
}

void TF_QUINTARO::ShowError(const std::string& text) {
  MessageBoxFn(tr(text.c_str()), Title(), QMessageBox::Ok, QMessageBox::Critical);
}

void TF_QUINTARO::ShowFailure(ErrorKind kind, const std::string& subject, const std::string& text) {
  MessageBoxFn(FailureText(kind, Q(subject), Q(text)), Title(), QMessageBox::Ok,
               QMessageBox::Critical);
}

void TF_QUINTARO::SetArmed(bool on) {
  Label3->setVisible(on);
  if (on && !recordTick_->isActive()) {
    recordStart_.start();
    recordTime_->setText("0:00");
    recordTick_->start();
  } else if (!on) {
    recordTick_->stop();
  }
  recordTime_->setVisible(on);
  cxButton8->setProperty("Tag", on ? 1 : 0);
}

void TF_QUINTARO::PaintPlayer() { SlidePlayer->repaint(); }

void TF_QUINTARO::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }

// The recorder's own texts stay as they are; the box is titled like every other.
void TF_QUINTARO::RecorderMessage(const std::string& text, const std::string&,
                                  recorder::MsgIcon icon) {
  if (MessageBoxFn) MessageBoxFn(Q(text), Title(), QMessageBox::Ok, ToIcon(icon));
}

void TF_QUINTARO::RecordingFailed(const std::string& fileName, int errnum, const std::string&) {
  if (MessageBoxFn)
    MessageBoxFn(RecordingErrorText(Q(fileName), errnum), Title(), QMessageBox::Ok,
                 QMessageBox::Warning);
}

// --- shutdown ------------------------------------------------------------------------------

void TF_QUINTARO::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  recording_->Shutdown();
  if (SlidePlayer) SlidePlayer->Stop();
}

void TF_QUINTARO::closeEvent(QCloseEvent* e) {
  if (!Storyboard->MaybeSave()) {
    e->ignore();
    return;
  }
  if (recording_->DeferClose()) {  // a command is completing a file; the window closes after it
    e->ignore();
    return;
  }
  // An export that runs is stopped only when the user says so.
  if (exportDialog_ && exportDialog_->Running()) {
    if (AskFn(tr("正在导出视频。关闭窗口会停止导出，不留下文件。"), tr("继续导出"),
              tr("停止并关闭"))) {
      e->ignore();
      return;
    }
    exportDialog_->hide();
    exportDialog_->CancelAndWait();
  }
  Shutdown();
  e->accept();
}

// --- the player's pointer and full screen ------------------------------------------------

std::optional<gdi::Point> TF_QUINTARO::PointerInPlayer() const {
  const int64_t v = pointer_.load();
  if (v < 0) return std::nullopt;
  return gdi::Point{int32_t(v >> 32), int32_t(v & 0xFFFFFFFF)};
}

void TF_QUINTARO::ToggleFullScreen() {
  if (isFullScreen()) {
    Panel1->show();
    showNormal();
  } else {
    Panel1->hide();
    showFullScreen();
  }
  LayoutChildren();
}

bool TF_QUINTARO::eventFilter(QObject* o, QEvent* e) {
  if (o == SlidePlayer) {
    switch (e->type()) {
      case QEvent::MouseMove:
      case QEvent::Enter: {
        const QPoint p = SlidePlayer->mapFromGlobal(QCursor::pos());
        pointer_ =
            p.x() >= 0 && p.y() >= 0 ? (int64_t(p.x()) << 32) | int64_t(uint32_t(p.y())) : -1;
        break;
      }
      case QEvent::Leave: pointer_ = -1; break;
      case QEvent::MouseButtonDblClick: ToggleFullScreen(); return true;
      default: break;
    }
  }
  return QWidget::eventFilter(o, e);
}

// --- export --------------------------------------------------------------------------------

RenderOptions TF_QUINTARO::PanelRenderOptions() const {
  RenderOptions o;
  o.folder = FolderToList(edt_Path, *show_);
  // The storyboard's show as it stands, saved or not.
  o.held = StoryboardShowFor(o.folder);
  o.order = show_->Order;
  o.orderGiven = true;
  if (cbStyle->currentIndex() >= 0) o.style = cbStyle->currentIndex() + 1;
  o.step = SlidePlayer->Step();
  o.delay = SlidePlayer->Delay();
  o.exactTiming = SlidePlayer->ExactTiming();
  o.center = ckCenter->isChecked();
  o.stretch = ckStretch->isChecked();
  o.proportional = ckProportional->isChecked();
  o.color = SlidePlayer->Color();
  return o;
}

void TF_QUINTARO::cxExportClick() {
  if (!exportDialog_) {
    exportDialog_ = new TExportDialog(
        [this] { return PanelRenderOptions(); },
        [this] { return QSize(SlidePlayer->ClientWidth(), SlidePlayer->ClientHeight()); }, this);
    QString name = ProposedAviName(QDate::currentDate());
    name.chop(4);
    exportDialog_->edtFile->setText(QDir(DialogFolder()).filePath(name + ".mp4"));
    exportDialog_->SaveFileFn = [this](const QString& proposed) -> std::optional<QString> {
      const QString f = QFileDialog::getSaveFileName(
          exportDialog_, tr("导出视频"), proposed,
          tr("视频文件 (*.mp4 *.webm *.avi *.gif);;MP4 (*.mp4);;WebM (*.webm);;AVI "
             "(*.avi);;GIF (*.gif)"));
      if (f.isEmpty()) return std::nullopt;
      lastDialogFolder_ = QFileInfo(f).absolutePath();
      return f;
    };
    exportDialog_->AskFn = [this](const QString& text, const QString& yes, const QString& no) {
      return AskFn(text, yes, no);
    };
  }
  exportDialog_->TakePanel(edt_Music->text(), Composition());
  exportDialog_->show();
  exportDialog_->raise();
  exportDialog_->activateWindow();
}

}  // namespace app

namespace app {

// --- the storyboard ------------------------------------------------------------------------

// The toggle right of the composition, where nothing of the panel is, and the strip (hidden).
void TF_QUINTARO::CreateStoryboard() {
  cxStoryboard = new QPushButton(tr("故事板"), Panel1);
  Place(cxStoryboard, "cxStoryboard", 1264, 56, 56, 31);
  cxStoryboard->setCheckable(true);
  connect(cxStoryboard, &QPushButton::clicked, this, &TF_QUINTARO::cxStoryboardClick);

  Storyboard = new TStoryboard(this);
  Storyboard->hide();
  Storyboard->MessageFn = [this](const QString& text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::Icon icon) {
    return MessageBoxFn(text, Title(), buttons, icon);
  };
  Storyboard->DialogFolderFn = [this] { return DialogFolder(); };
  show_->ShowFor = [this](const std::string& path) {
    std::shared_ptr<const ShowFile> arranged = StoryboardShowFor(path);
    playedIds_.clear();
    if (arranged)
      for (int r = 0; r < Storyboard->Model().Count(); ++r)
        playedIds_.push_back(Storyboard->Model().IdAt(r));
    return arranged;
  };
  connect(Storyboard, &TStoryboard::ShowChanged, this, &TF_QUINTARO::StoryboardChanged);
  replaceTimer_ = new QTimer(this);
  replaceTimer_->setSingleShot(true);
  replaceTimer_->setInterval(250);
  connect(replaceTimer_, &QTimer::timeout, this, &TF_QUINTARO::PlayStoryboardChanges);
  connect(Storyboard, &TStoryboard::CurrentChanged, this, [this](int row) {
    if (Storyboard->isVisible()) ShowEntryNow(row);
  });
  // A show file opened or saved in the storyboard is the picture folder from then on.
  connect(Storyboard, &TStoryboard::FileStateChanged, this, [this] {
    const TShowModel& m = Storyboard->Model();
    if (m.SourceIsFile() && edt_Path->text().toStdString() != m.Source())
      edt_Path->setText(QString::fromStdString(m.Source()));
  });
}

void TF_QUINTARO::cxStoryboardClick() {
  LayoutChildren();
  if (cxStoryboard->isChecked() && Storyboard->Model().Count() == 0) {
    // The strip starts with what the picture folder names.
    const std::string path = FolderToList(edt_Path, *show_);
    if (!path.empty()) Storyboard->Open(QString::fromStdString(path));
  }
  if (cxStoryboard->isChecked()) Storyboard->Strip->setFocus();
}

void TF_QUINTARO::OpenOnStart(const QString& path) {
  startPath_ = QFileInfo(path).absoluteFilePath();
  edt_Path->setText(startPath_);
  // What cannot be read is told once, by the listing at start.
  try {
    if (QFileInfo(startPath_).isDir()) Storyboard->Model().LoadFolder(startPath_.toStdString());
    else Storyboard->Model().LoadFile(startPath_.toStdString());
    if (Storyboard->Model().Count()) Storyboard->Select({0});
  } catch (const std::exception&) {}
  cxStoryboard->setChecked(true);
  LayoutChildren();
}

std::shared_ptr<const ShowFile> TF_QUINTARO::StoryboardShowFor(const std::string& path) const {
  const TShowModel& m = Storyboard->Model();
  if (m.Count() == 0 || m.PlainFolder() ||
      StripTrailingSeparator(path) != StripTrailingSeparator(m.Source()))
    return nullptr;
  return m.Snapshot();
}

void TF_QUINTARO::StoryboardChanged() {
  const bool playing = Timer->isActive() || (SlidePlayer->Busy() && !stillPreview_);
  if (!playedIds_.empty() && playing) {
    // Once the changes pause (a caption being typed is one change).
    replaceTimer_->start();
    return;
  }
  if (!playing) playedIds_.clear();
  if (Storyboard->isVisible()) ShowEntryNow(Storyboard->CurrentRow());
}

void TF_QUINTARO::PlayStoryboardChanges() {
  const TShowModel& m = Storyboard->Model();
  const bool playing = Timer->isActive() || (SlidePlayer->Busy() && !stillPreview_);
  if (!playedIds_.empty() && playing && m.Count() > 0) {
    // The show goes on with the change: each index follows its entry (or the next one left).
    std::vector<int> rowOf;
    auto follow = [&](int old) {
      for (int k = std::max(old, 0); k < int(playedIds_.size()); ++k)
        if (const int r = m.RowOf(playedIds_[size_t(k)]); r >= 0) return r;
      return m.Count();
    };
    auto exact = [&](int old) {
      return old >= 0 && old < int(playedIds_.size()) ? m.RowOf(playedIds_[size_t(old)]) : -1;
    };
    const int loaded = exact(show_->LoadedIndex()), showing = exact(show_->ShowingIndex());
    const int next = follow(show_->FileIndex());
    show_->ReplaceShow(m.Snapshot(), loaded, showing, next);
    playedIds_.clear();
    for (int r = 0; r < m.Count(); ++r) playedIds_.push_back(m.IdAt(r));
  }
}

void TF_QUINTARO::ShowEntryNow(int row) {
  const TShowModel& m = Storyboard->Model();
  if (row < 0 || row >= m.Count() || recording_->Armed() || Timer->isActive() ||
      (SlidePlayer->Busy() && !stillPreview_))
    return;
  if (still_.valid() && still_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    stillWanted_ = row;  // once the decode under way is done
    return;
  }
  stillWanted_ = -1;
  const ShowEntry e = m.At(row);
  PrepareFn prep = PrepareEntry(&e, row);
  DecodeOptions d;
  d.boundWidth = std::max(1, SlidePlayer->ClientWidth());
  d.boundHeight = std::max(1, SlidePlayer->ClientHeight());
  const uint64_t serial = ++stillSerial_;
  int style = e.style ? *e.style : SlidePlayer->Style();
  if (e.randomEffect || style <= 0) style = 1 + int(gdi::Random(effects::kEffectCount));
  still_ = std::async(std::launch::async, [this, e, prep, d, serial, style] {
    GraphicPtr g;
    std::string error;
    {
      const gdi::DeferredHandles deferred;
      try {
        g = e.path.empty() ? nullptr : LoadGraphic(e.path, d);
        if (prep) g = prep(std::move(g));
      } catch (const std::exception& x) {
        error = x.what();
      }
    }
    QMetaObject::invokeMethod(
        this,
        [this, g, serial, style] {
          if (serial != stillSerial_) return;
          const bool idle =
              !recording_->Armed() && !Timer->isActive() && (!SlidePlayer->Busy() || stillPreview_);
          if (g && idle) {
            stillPreview_ = true;
            if (SlidePlayer->Busy()) {
              SlidePlayer->Stop();
              stillPreview_ = true;
            }
            SlidePlayer->Picture().SetGraphic(g);
            SlidePlayer->SetStyle(style);
            SlidePlayer->Execute();
            if (!SlidePlayer->Busy()) stillPreview_ = false;
          }
          if (stillWanted_ >= 0) {
            const int again = stillWanted_;
            stillWanted_ = -1;
            ShowEntryNow(again);
          }
        },
        Qt::QueuedConnection);
  });
}

}  // namespace app
