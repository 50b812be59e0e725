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
#include "app/render.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace app {

// The sizes offered, as "W × H" and a name; the last entry is the player's own size.
struct ExportSize {
  int width, height;
  const char* name;
};
inline constexpr ExportSize kExportSizes[] = {
    {1280, 720, "720p"},           {1920, 1080, "1080p"},       {3840, 2160, "4K"},
    {1080, 1920, "竖屏 portrait"}, {1080, 1080, "方形 square"},
};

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
  // Opens a folder in the desktop's file manager (tests replace it).
  std::function<void(const QString& folder)> OpenFolderFn;

  QLineEdit* edtFile = nullptr;
  QComboBox* cbSize = nullptr;
  QSpinBox* edtFps = nullptr;  // 0: the format's own rate
  QLineEdit* edtMusic = nullptr;
  QCheckBox* ckWholeFrame = nullptr;
  QComboBox* cbBackground = nullptr;
  QComboBox* cbMotion = nullptr;
  QProgressBar* progress = nullptr;
  QLabel* lblStatus = nullptr;
  QPushButton* btnStart = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnOpenFolder = nullptr;

  // The options the export would run with now.
  RenderOptions Options() const;
  // Starts the export; false (with the reason in the status line) when it cannot start.
  bool Start();
  void Cancel();
  bool Running() const { return job_ != nullptr && !finished_; }
  // The last export's result, once it has ended.
  const std::optional<RenderResult>& Result() const { return result_; }

  // The composition and music the panel has, copied in when the dialog opens.
  void TakePanel(const QString& music, bool wholeFrame, int background, int motion);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void Progress(const RenderProgress& p);
  void Finished(const RenderResult& r);
  void SetBusy(bool busy);

  std::function<RenderOptions()> settings_;
  std::function<QSize()> windowSize_;
  std::unique_ptr<TExportJob> job_;
  bool finished_ = false;
  std::optional<RenderResult> result_;
  QString file_;
  QElapsedTimer clock_;
};

// An export's error for the user: in Chinese, with the file or picture and the reason.
QString ExportErrorText(const std::string& error);
// A file size as the dialog shows it: "834 KB", "12.3 MB".
QString SizeText(qint64 bytes);

}  // namespace app
