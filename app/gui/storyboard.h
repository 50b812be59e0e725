// 故事板: the show as a strip of thumbnails along the bottom of the window, to arrange by
// dragging (several at once with Ctrl and Shift), Delete and drops of pictures and folders,
// with 添加图片 and 添加标题卡, one undo stack (Ctrl+Z, Ctrl+Shift+Z), a panel beside it
// that edits the selected entries (hold, effect, caption, a title card's text and time), and
// 打开 / 保存 / 另存为 of show files. The entries live in app/showmodel.h.
#pragma once
#include <QListView>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/showmodel.h"

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class TThumbnailCache;

// The strip: one cell per entry, in show order; drops insert where they land.
class TStripView : public QListView {
  Q_OBJECT

 public:
  explicit TStripView(QWidget* parent = nullptr);
  // The row a drop at pos (viewport coordinates) inserts before (Count() at the end).
  int DropRow(const QPoint& pos) const;
  std::vector<int> SelectedRows() const;

 signals:
  void DeletePressed();

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  int dropRow_ = -1;  // where the marker is drawn while a drag is over the strip
};

// Draws a cell: the thumbnail (a placeholder until it is made) or the title card, and under
// it the entry's number, hold and effect.
class TStripDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  TStripDelegate(TShowModel& model, TThumbnailCache& cache, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TShowModel& model_;
  TThumbnailCache& cache_;
};

class TStoryboard : public QWidget {
  Q_OBJECT

 public:
  explicit TStoryboard(QWidget* parent = nullptr);
  ~TStoryboard() override;

  TShowModel& Model() { return *model_; }
  TThumbnailCache& Thumbnails() { return *cache_; }
  QUndoStack& Undo() { return model_->Undo(); }
  // The entry the panel edits (the current one), -1 for none.
  int CurrentRow() const;
  std::vector<int> SelectedRows() const;
  void Select(const std::vector<int>& rows);

  // Dialogs and questions, replaceable by tests: the show file to open, the name to save
  // under, the pictures to add; the message box (returns the button chosen).
  std::function<std::optional<QString>()> OpenFileFn;
  std::function<std::optional<QString>(const QString& proposed)> SaveFileFn;
  std::function<QStringList()> AddPicturesFn;
  std::function<int(const QString& text, QMessageBox::StandardButtons buttons,
                    QMessageBox::Icon icon)>
      MessageFn;
  // The folder the dialogs open in.
  std::function<QString()> DialogFolderFn;

  // Loads a folder or a show file (after asking about unsaved changes); false when the user
  // cancelled or it could not be read (the reason shown).
  bool Open(const QString& path);
  // 打开: the open dialog, then Open.
  void OpenClicked();
  // 保存 / 另存为: false when cancelled or failed (the reason shown).
  bool SaveClicked();
  bool SaveAsClicked();
  // With unsaved changes: asks 保存 / 不保存 / 取消; false for 取消 (or a save that failed).
  bool MaybeSave();
  void AddPicturesClicked();
  void AddTitleClicked();
  void DeleteSelected();

  // The panel's controls.
  TStripView* Strip = nullptr;
  QPushButton *btnOpen = nullptr, *btnSave = nullptr, *btnSaveAs = nullptr;
  QPushButton *btnAddPictures = nullptr, *btnAddTitle = nullptr, *btnDelete = nullptr;
  QLabel* lblInfo = nullptr;  // the file's name and the count of entries
  QLabel* lblHold = nullptr;
  QDoubleSpinBox* edtHold = nullptr;  // seconds; at 0 (默认) the show's own
  QComboBox* cbEffect = nullptr;  // 按播放顺序, 随机, then the 172 effects
  QComboBox* cbCaption = nullptr;  // 无, 文字, 文件名, 拍摄日期
  QLineEdit* edtCaption = nullptr;
  QLineEdit* edtTitle = nullptr;
  QAction *UndoAction = nullptr, *RedoAction = nullptr;  // Ctrl+Z, Ctrl+Shift+Z

 signals:
  // The current entry changed (the player may show it).
  void CurrentChanged(int row);
  // The show's entries changed (edits, moves, undo, loading).
  void ShowChanged();
  // The file's name or its modified state changed.
  void FileStateChanged();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void SetDialogs();
  void BuildControls();
  QWidget* BuildEditPanel();
  void BuildUndo();
  void ConnectModel();
  void ConnectPanel();
  void LoadPanel();
  // Every thumbnail of the show, asked for while the strip is shown.
  void RequestThumbnails();
  void EditSelected(const std::function<void(ShowEntry&)>& change, const QString& what, int merge);
  void UpdateInfo();
  int Ask(const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::Icon icon);
  void ShowError(const QString& text);

  TShowModel* model_;
  TThumbnailCache* cache_;
  bool loading_ = false;
  std::vector<uint64_t> keptSelection_;  // across a reset of the model
};

}  // namespace app
