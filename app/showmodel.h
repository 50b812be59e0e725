// The show as the storyboard arranges it: its entries in order (pictures and title cards, each
// with its own hold, effect and caption), every change one step of an undo stack, loaded from
// a folder or a show file and saved as a show file (app/showfile.h). A list model, so a view
// shows it; the drags and drops of the view come here as moves and insertions.
#pragma once
#include <QAbstractListModel>
#include <QStringList>
#include <QUndoStack>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/playlist.h"
#include "app/showfile.h"

namespace app {

class TShowModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // The MIME type of entries dragged inside the strip: their rows.
  static constexpr const char* kRowsMime = "application/x-qifeng-show-rows";
  enum Role { IdRole = Qt::UserRole + 1, PathRole, TitleRole };

  explicit TShowModel(QObject* parent = nullptr);
  ~TShowModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  // Rows of this model move before row; files and folders (text/uri-list) are inserted there
  // (-1: at the end).
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  int Count() const { return int(items_.size()); }
  const ShowEntry& At(int row) const { return items_[size_t(row)].entry; }
  uint64_t IdAt(int row) const { return items_[size_t(row)].id; }
  int RowOf(uint64_t id) const;  // -1 when gone
  std::vector<ShowEntry> Entries() const;
  // The show as the renderer takes it (path: the file saved last, or the folder).
  std::shared_ptr<const ShowFile> Snapshot() const;

  // Changes, each one step of Undo() (none when it would change nothing).
  void Move(std::vector<int> rows, int before);
  void Remove(std::vector<int> rows);
  void Insert(int before, std::vector<ShowEntry> entries);
  // Applies change to the entries of rows. Edits of the same kind (merge, e.g. the caption
  // being typed) on the same rows one after another make one step.
  void Edit(const std::vector<int>& rows, const std::function<void(ShowEntry&)>& change,
            const QString& what, int merge = -1);

  // Replaces the show, with an empty undo history. A folder's pictures in the show's order
  // (throws std::runtime_error when it cannot be read; no pictures is an empty show); a show
  // file's entries (throws ShowFileError).
  void LoadFolder(const std::string& folder, const ListOptions& listing = {});
  void LoadFile(const std::string& path, const ListOptions& listing = {});
  void Clear();
  // Writes the show file (throws std::runtime_error); the show is unmodified from then on.
  void Save(const std::string& path);

  QUndoStack& Undo() { return undo_; }
  bool Modified() const { return !undo_.isClean(); }
  // The folder or show file loaded, as given; the file saved last once saved.
  const std::string& Source() const { return source_; }
  bool SourceIsFile() const { return sourceIsFile_; }
  // Loaded from a folder and not changed since: plays as the folder itself does.
  bool PlainFolder() const { return !sourceIsFile_ && !Modified(); }

  // The entries for files and folders given (dropped or added): pictures as they are, a
  // folder's pictures in the show's order, anything else passed over.
  static std::vector<ShowEntry> EntriesFor(const QStringList& paths,
                                           const ListOptions& listing = {});

 signals:
  // After every change of the entries (also undo, redo and loading).
  void Changed();

 private:
  struct Item {
    uint64_t id;
    ShowEntry entry;
    bool operator==(const Item&) const = default;
  };
  class Step;
  void Apply(const std::vector<Item>& items);
  void Push(std::vector<Item> after, const QString& what, int merge = -1);

  std::vector<Item> items_;
  uint64_t nextId_ = 1;
  QUndoStack undo_;
  std::string source_;
  bool sourceIsFile_ = false;
};

}  // namespace app
