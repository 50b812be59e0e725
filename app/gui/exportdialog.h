// 导出视频: the show rendered into a file of any format and size, by the renderer of qifeng
// render, on a thread of its own while the window (and its preview) go on. The panel's
// settings come as they stand; the dialog adds the file, the size, the frame rate, and the
// music and composition where the panel has them.
#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/exportjob.h"
#include "app/gui/choices.h"
#include "app/render.h"

class QCheckBox;
class QFormLayout;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace app {

class TExportDialog : public QDialog {
  Q_OBJECT

 public:
  // settings gives the panel's settings as they stand when the export starts; windowSize
  // the player's size.
  TExportDialog(std::function<RenderOptions()> settings, std::function<QSize()> windowSize,
                QWidget* parent);
  ~TExportDialog() override;

  // The save dialog: the file chosen, or none (tests replace it).
  std::function<std::optional<QString>(const QString& proposed)> SaveFileFn;
  // Opens a folder in the desktop's file manager; false when nothing could open it (tests
  // replace it).
  std::function<bool(const QString& folder)> OpenFolderFn;
  // A question with two answers: true for the first (tests replace it).
  std::function<bool(const QString& text, const QString& yes, const QString& no)> AskFn;

  QLineEdit* edtFile = nullptr;
  QComboBox* cbSize = nullptr;
  QSpinBox* edtFps = nullptr;  // 0: the format's own rate
  QLineEdit* edtMusic = nullptr;
  QCheckBox* ckWholeFrame = nullptr;
  QLabel* lblBackground = nullptr;
  QComboBox* cbBackground = nullptr;
  QLabel* lblMotion = nullptr;
  QComboBox* cbMotion = nullptr;
  QProgressBar* progress = nullptr;
  QLabel* lblStatus = nullptr;
  QPushButton* btnStart = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnOpenFolder = nullptr;

  // The options the export would run with now.
  RenderOptions Options() const;
  // Starts the export; false (with the reason in the status line) when it cannot start, or
  // when the file exists and the user would not have it replaced.
  bool Start();
  // Asks the export to stop: the dialog says so at once, and no longer counts.
  void Cancel();
  // Stops an export that runs and waits until its thread has ended (no file stays behind).
  void CancelAndWait();
  bool Running() const { return job_ != nullptr && !finished_; }
  // The last export's result, once it has ended.
  const std::optional<RenderResult>& Result() const { return result_; }

  // The composition and music the panel has, copied in when the dialog opens; an export that
  // has ended no longer shows (the bar, the line and the folder button start afresh).
  void TakePanel(const QString& music, const PanelComposition& composition);
  // The composition the dialog's choices give.
  PanelComposition Composition() const;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void SetDialogs();
  QFormLayout* BuildForm();
  QHBoxLayout* BuildButtons();
  void Progress(const RenderProgress& p);
  void Finished(const RenderResult& r);
  void SetBusy(bool busy);
  void UpdateCompositionChoices();
  static QString IntroText();

  std::function<RenderOptions()> settings_;
  std::function<QSize()> windowSize_;
  std::unique_ptr<TExportJob> job_;
  bool finished_ = false;
  bool cancelling_ = false;
  int run_ = 0;  // the export started last
  QString confirmed_;  // the file the save dialog has had the user agree to replace
  std::optional<RenderResult> result_;
  QString file_;
  RenderOptions options_;  // of the export started last
  QElapsedTimer clock_;
};

// A file size as the dialog shows it: "834 KB", "12.3 MB".
QString SizeText(qint64 bytes);

}  // namespace app
