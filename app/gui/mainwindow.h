// TF_QUINTARO: the main window. It holds the controls and forwards to the slideshow core
// (app/slideshow.h), the player widget and the recorder; the commands of its panel choose the
// folder and the video file, preview, create the video and stop.
#pragma once
#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "app/gui/choices.h"
#include "app/recording.h"
#include "app/render.h"
#include "app/slideshow.h"
#include "platform/clock/realclock.h"
#include "player/widget/slideplayerwidget.h"
#include "recorder/screencam.h"

class QButtonGroup;
class QCoreApplication;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace app {

class TExportDialog;
class TShowMotion;
class TStoryboard;

// The application's title (the title of its message boxes, translated: TF_QUINTARO::Title()).
inline constexpr const char* kAppTitle =
    QT_TRANSLATE_NOOP("app::TF_QUINTARO", "栖枫图片转视频工具");
// The player's step and delay from the moment the window is shown; the spins show them.
inline constexpr int kStartStep = 5;
inline constexpr int kStartDelay = 30;

// An edit with an ellipsis button at its right end.
class TButtonEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TButtonEdit(QWidget* parent = nullptr);
  QToolButton* Button() const { return button_; }

 signals:
  void buttonClicked();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QToolButton* button_;
};

// Qt's own Chinese texts for the standard buttons and dialogs ("Cancel" reads 取消); false when
// the translations are not installed.
bool InstallQtTranslations(QCoreApplication& app);

// The window's client area that, with a frame of these margins, covers the work area.
QRect CoveringGeometry(const QRect& work, const QMargins& frame);

// The name the save dialog proposes on day d: "yyyy-MM-dd" and the application's title, ".avi".
QString ProposedAviName(const QDate& d);

class TF_QUINTARO : public QWidget, private TSlideShowHost, private TRecordingHost {
  Q_OBJECT

 public:
  explicit TF_QUINTARO(QWidget* parent = nullptr);
  ~TF_QUINTARO() override;

  // Every message box of the window goes through here; returns the button chosen.
  using MessageBoxFunc =
      std::function<int(const QString& text, const QString& caption,
                        QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)>;
  MessageBoxFunc MessageBoxFn;
  // The folder browser: the folder chosen, or none when cancelled.
  std::function<std::optional<QString>(const QString& caption)> BrowseFolderFn;
  // The save dialog, opened with the proposed name: the full path chosen, or none.
  std::function<std::optional<QString>(const QString& proposed)> SaveFileFn;
  // The open dialog of the music: the song chosen, or none.
  std::function<std::optional<QString>()> OpenMusicFn;
  // A question with two answers: true for the first. The export dialog asks through it too.
  std::function<bool(const QString& text, const QString& yes, const QString& no)> AskFn;

  // Controls, by their names.
  QFrame* Panel1 = nullptr;
  TSlidePlayer* SlidePlayer = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* cbStyle = nullptr;
  QGroupBox* rgStyleControl = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* lblProgressStep = nullptr;
  QSpinBox* udProgressStep = nullptr;
  QLabel* lblProgressDelay = nullptr;
  QSpinBox* edtProgressDelay = nullptr;
  QCheckBox* ckCenter = nullptr;
  QCheckBox* ckStretch = nullptr;
  QCheckBox* ckProportional = nullptr;
  QLabel* Label4 = nullptr;
  TButtonEdit* edt_Path = nullptr;
  QLabel* Label5 = nullptr;
  TButtonEdit* edt_AviFile = nullptr;
  QLabel* lblMusic = nullptr;
  TButtonEdit* edt_Music = nullptr;  // 背景音乐: the song under the video, empty for none
  QPushButton* cxButton2 = nullptr;
  QPushButton* cxButton8 = nullptr;
  QPushButton* cxButton1 = nullptr;
  QPushButton* cxExport = nullptr;  // 导出视频: the export dialog
  QLabel* Label3 = nullptr;
  QLabel* recordTime_ = nullptr;  // under 录制中: how long the recording has run, m:ss
  QLabel* Label2 = nullptr;
  // Composition, off unless asked: whole-frame transitions and their background.
  QCheckBox* ckWholeFrame = nullptr;
  QLabel* lblBackground = nullptr;
  QComboBox* cbBackground = nullptr;  // 背景 (kBackgroundChoices), while 整幅过渡 is on
  QLabel* lblMotion = nullptr;
  QComboBox* cbMotion = nullptr;  // 动感 (kMotionChoices), while 整幅过渡 is on
  QTimer* Timer = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  // 故事板: the strip along the bottom and its toggle (off at start).
  QPushButton* cxStoryboard = nullptr;
  TStoryboard* Storyboard = nullptr;

  TSlideShow& Show() { return *show_; }
  qclock::RealClock& Clock() { return clock_; }
  // The recorder of the latest Create video; none before the first.
  recorder::TScreenCam* ScreenCam() const { return recording_->Current(); }
  // cxButton8's Tag: 1 while a recording is armed.
  int RecordingTag() const;
  // Where the file dialogs open: the folder used last, else the user's Pictures, else home.
  QString DialogFolder() const;
  // Where the folder browser opens: the folder typed in 图片文件夹, else DialogFolder().
  QString FolderDialogStart() const;
  // Where the music's dialog opens: the song's folder, else DialogFolder().
  QString MusicDialogStart() const;
  // Design pixels (96 dots per inch) on this screen.
  int Scaled(int v) const;

  // Handlers.
  void FormCreate();
  void FormShow();
  void TimerTimer();
  void SlidePlayerStart();
  void SlidePlayerStop();
  void cbStyleChange();
  void udProgressStepPropertiesChange();
  void edtProgressDelayPropertiesChange();
  void ckCenterClick();
  void ckStretchClick();
  void ckProportionalClick();
  void ckWholeFrameClick();  // also the background's and the motion's change
  void edt_PathPropertiesButtonClick();
  void edt_AviFilePropertiesButtonClick();
  void edt_MusicPropertiesButtonClick();
  void cxButton2Click();
  void cxButton8Click();
  void cxButton1Click();
  void cxExportClick();
  void cxStoryboardClick();
  // A folder or show file named on the command line: listed at start in place of the
  // program's folder, and arranged in the storyboard, which is shown.
  void OpenOnStart(const QString& path);
  // The panel's settings as a render takes them (effect, order, step, speed, placement, folder).
  RenderOptions PanelRenderOptions() const;
  // The composition the panel's choices give (PanelComposition::Effective: what plays).
  PanelComposition Composition() const;
  TExportDialog* ExportDialog() const { return exportDialog_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  class ShowTimer;

  // The title of the message boxes, and the warning of a folder without pictures, in the
  // window's language.
  static QString Title();
  // Under a translation, controls as wide as their texts and a row's controls clear of each
  // other (FitTexts fits the labels).
  void FitTranslatedTexts();
  static QString NoPicturesText(const std::string& text);

  // TSlideShowHost
  void WarnNoPictures(const std::string& text) override;
  void EndOfShow() override;
  void PictureSkipped(const std::string& path, const std::string& error) override;
  void StyleIndexChanged(int index) override;
  void StyleApplied() override;

  // TRecordingHost
  void Tell(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void ShowFailure(ErrorKind kind, const std::string& subject, const std::string& text) override;
  void SetArmed(bool on) override;
  void Tick() override { TimerTimer(); }
  void PaintPlayer() override;
  void ProcessEvents() override;
  void RecorderMessage(const std::string& text, const std::string& caption,
                       recorder::MsgIcon icon) override;
  void RecordingFailed(const std::string& fileName, int errnum, const std::string& text) override;

  // FormCreate's parts, in the order it runs them.
  void Place(QWidget* w, const char* name, int l, int t, int width, int height);
  QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int l, int t, int width,
                   int height);
  void CreatePlayer();
  void CreateEffectControls();
  void CreateFileRows();
  void CreateCommands();
  void CreateComposition();
  void CreateTimersAndDialog();
  void CreateStoryboard();
  void ConnectHandlers();
  // A frame of the moving picture between transitions; the timer stops once nothing moves.
  void MotionFrame();

  // Runs f; an error it raises is shown the way the application shows errors. False then.
  // subject: the folder or show file f works on, for the message.
  bool Guard(const std::function<void()>& f, const std::string& subject = {});
  void Shutdown();
  void LayoutChildren();
  // The window at the top-left of the screen's work area, covering it with its frame.
  void CoverWorkArea();
  QMargins FrameMargins() const;
  void FollowFrame();
  void FitTexts();
  // The window no smaller than its panel's controls (call after adding one).
  void UpdateMinimumSize();
  void ToggleFullScreen();
  std::optional<gdi::Point> PointerInPlayer() const;
  // The composition of one entry (a show file's or the storyboard's) for the player as it is
  // now; null when the picture goes to the player as it is.
  PrepareFn PrepareEntry(const ShowEntry* e, int index);
  // The storyboard's show when it stands for path (arranged, or a show file); else null.
  std::shared_ptr<const ShowFile> StoryboardShowFor(const std::string& path) const;
  // The storyboard changed: a show playing from it takes the change; an idle player shows
  // the current entry.
  void StoryboardChanged();
  void PlayStoryboardChanges();
  // Shows entry row of the storyboard in the idle player, through its effect, decoded and
  // composed on a thread of its own.
  void ShowEntryNow(int row);

  qclock::RealClock clock_;
  std::unique_ptr<ShowTimer> timer_;
  std::unique_ptr<TSlideShow> show_;
  std::unique_ptr<TShowMotion> motion_;  // while 动感 is chosen
  QTimer* motionTimer_ = nullptr;  // the moving picture's frames between transitions
  QTimer* recordTick_ = nullptr;  // refreshes recordTime_ while a recording is armed
  QElapsedTimer recordStart_;
  std::unique_ptr<TRecordingControl> recording_;
  std::atomic<int64_t> pointer_{-1};  // packed client position over the player; -1 none
  QString lastDialogFolder_;
  TExportDialog* exportDialog_ = nullptr;
  bool shown_ = false;
  bool startingUp_ = false;
  QElapsedTimer placing_;  // since FormShow placed the window
  QMargins fitMargins_;  // the frame the window was placed with  // FormShow lists the program's
                         // own folder
  bool shutDown_ = false;
  QString startPath_;  // OpenOnStart's
  // Composition settings as chosen last (ckWholeFrameClick).
  compose::Background composeBg_ = compose::Background::Texture;
  compose::Motion composeMotion_ = compose::Motion::None;
  uint32_t composeSeed_ = 0;
  bool composeWhole_ = false;
  // The storyboard's entries (by id) in the order the slideshow plays them; empty when it
  // plays something else.
  std::vector<uint64_t> playedIds_;
  // A transition of ShowEntryNow runs: the slideshow does not hear of it.
  bool stillPreview_ = false;
  QTimer* replaceTimer_ = nullptr;  // PlayStoryboardChanges once the changes pause
  std::future<void> still_;  // the decode of ShowEntryNow
  int stillWanted_ = -1;  // the entry to show once the decode under way is done
  uint64_t stillSerial_ = 0;
};

}  // namespace app
