/*
 * Keeps the show as a list of entries with ids and changes it by swapping whole lists. An edit
 * builds the new list and gives it to Push, whose undo step runs at once and calls Apply, as later
 * undos and redos do. Apply alone replaces the items, and tells the views whether rows were
 * rearranged or the list is a new one. Loading and clearing empty the history and call Apply
 * directly; drops from a view end in Move or Insert.
 */
#include "app/showmodel.h"

#include <QDataStream>
#include <QFileInfo>
#include <QMimeData>
#include <QUndoCommand>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <set>

#include "effects/registry.h"
#include "platform/picture/picture.h"

namespace app {

namespace fs = std::filesystem;

// One change: the entries before and after it.
class TShowModel::Step : public QUndoCommand {
 public:
  Step(TShowModel& m, std::vector<Item> before, std::vector<Item> after, const QString& what,
       int merge)
      : QUndoCommand(what),
        m_(m),
        before_(std::move(before)),
        after_(std::move(after)),
        merge_(merge) {}
  void undo() override { m_.Apply(before_); }
  void redo() override { m_.Apply(after_); }
  int id() const override { return merge_; }
  // QUndoStack asks this only of commands with equal ids other than -1, so an edit with the
  // default merge stays a step of its own.
  bool mergeWith(const QUndoCommand* other) override {
    const auto* o = static_cast<const Step*>(other);
    // The same rows edited the same way: one step from the first state to the last.
    if (o->before_.size() != after_.size()) return false;
    for (size_t i = 0; i < after_.size(); ++i)
      if (o->before_[i].id != after_[i].id) return false;
    // before_ is kept, so a caption typed as "a", "ab", "abc" under one merge id is undone in one
    // go, back to the text before "a".
    after_ = o->after_;
    return true;
  }

 private:
  TShowModel& m_;
  std::vector<Item> before_, after_;
  int merge_;
};

TShowModel::TShowModel(QObject* parent) : QAbstractListModel(parent) {
  // Saving, or undoing back to the saved state, changes Modified() too, so listeners hear of it
  // through the same signal.
  connect(&undo_, &QUndoStack::cleanChanged, this, [this] { emit Changed(); });
}

// Clearing an unclean stack emits cleanChanged, which would reach listeners through Changed while
// the model is being destroyed; both objects are silenced first.
TShowModel::~TShowModel() {
  undo_.blockSignals(true);
  blockSignals(true);
  undo_.clear();
}

int TShowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TShowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const Item& it = items_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole: return index.row() + 1;
    case Qt::ToolTipRole:
      return it.entry.IsTitle() ? QString::fromStdString(it.entry.title)
                                : QString::fromStdString(it.entry.path);
    case IdRole: return QVariant::fromValue<qulonglong>(it.id);
    case PathRole: return QString::fromStdString(it.entry.path);
    case TitleRole: return QString::fromStdString(it.entry.title);
    default: return {};
  }
}

Qt::ItemFlags TShowModel::flags(const QModelIndex& index) const {
  // Only the invalid index, the space outside the items, takes drops, so a view offers places
  // between entries and not on top of one.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

Qt::DropActions TShowModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

Qt::DropActions TShowModel::supportedDragActions() const { return Qt::MoveAction; }

QStringList TShowModel::mimeTypes() const { return {kRowsMime, "text/uri-list"}; }

QMimeData* TShowModel::mimeData(const QModelIndexList& indexes) const {
  std::vector<int> rows;
  for (const QModelIndex& i : indexes)
    if (i.isValid()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // The model's address goes first, so that dropMimeData can refuse rows dragged from another
  // model, whose numbers mean nothing here.
  out << quintptr(this) << qint32(rows.size());
  for (int r : rows) out << qint32(r);
  auto* m = new QMimeData;
  m->setData(kRowsMime, bytes);
  return m;
}

bool TShowModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                              const QModelIndex& parent) {
  if (!data || action == Qt::IgnoreAction) return false;
  // A row of -1 means the drop was not between two rows: it goes before the item under it, or at
  // the end when there is none.
  if (row < 0) row = parent.isValid() ? parent.row() : Count();
  if (data->hasFormat(kRowsMime)) {
    QDataStream in(data->data(kRowsMime));
    quintptr from = 0;
    qint32 n = 0;
    in >> from >> n;
    if (from != quintptr(this) || n < 0 || n > Count()) return false;
    std::vector<int> rows;
    for (qint32 i = 0; i < n; ++i) {
      qint32 r = -1;
      in >> r;
      if (r >= 0 && r < Count()) rows.push_back(r);
    }
    // Move does the whole job. After a move a view also asks the model to remove the dragged rows,
    // but removeRows is left to the base class, which removes nothing.
    Move(rows, row);
    return true;
  }
  if (data->hasUrls()) {
    QStringList paths;
    for (const QUrl& u : data->urls())
      if (u.isLocalFile()) paths << u.toLocalFile();
    std::vector<ShowEntry> add = EntriesFor(paths);
    if (add.empty()) return false;
    Insert(row, std::move(add));
    return true;
  }
  return false;
}

int TShowModel::RowOf(uint64_t id) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].id == id) return int(i);
  return -1;
}

std::vector<ShowEntry> TShowModel::Entries() const {
  std::vector<ShowEntry> out;
  out.reserve(items_.size());
  for (const Item& it : items_) out.push_back(it.entry);
  return out;
}

// The entries are copied, so a holder of the snapshot does not see later edits.
std::shared_ptr<const ShowFile> TShowModel::Snapshot() const {
  auto s = std::make_shared<ShowFile>();
  s->path = source_;
  s->entries = Entries();
  return s;
}

// Equal lists return without any signal. The same set of ids means a move or an edit; anything
// else, such as an insertion, a removal, the undo of either, or a load, resets the model, and
// views lose their selection.
void TShowModel::Apply(const std::vector<Item>& items) {
  if (items == items_) return;
  bool sameIds = items.size() == items_.size();
  if (sameIds) {
    std::set<uint64_t> a, b;
    for (const Item& it : items) a.insert(it.id);
    for (const Item& it : items_) b.insert(it.id);
    sameIds = a == b;
  }
  if (sameIds) {
    // A move or an edit: the selection follows the entries.
    emit layoutAboutToBeChanged();
    const QModelIndexList old = persistentIndexList();
    QModelIndexList now;
    // The new rows are worked out while items_ still holds the old order. The search needs no
    // bounds check, since both lists have the same ids.
    for (const QModelIndex& i : old) {
      const uint64_t id = items_[size_t(i.row())].id;
      int r = 0;
      while (items[size_t(r)].id != id) ++r;
      now << index(r, i.column());
    }
    items_ = items;
    changePersistentIndexList(old, now);
    emit layoutChanged();
    // layoutChanged speaks of order only; an edit in place also needs its contents repainted.
    if (!items_.empty()) emit dataChanged(index(0), index(Count() - 1));
  } else {
    beginResetModel();
    items_ = items;
    endResetModel();
  }
  emit Changed();
}

void TShowModel::Push(std::vector<Item> after, const QString& what, int merge) {
  if (after == items_) return;
  // push() takes ownership of the step and calls its redo() at once, which is what applies the
  // change.
  undo_.push(new Step(*this, items_, std::move(after), what, merge));
}

// Row numbers and before refer to the list as it stands now. Taking out rows ahead of the target
// shifts it: with entries 0 to 4, moving rows 0 and 3 before 4 lowers at from 4 to 2, giving 1, 2,
// 0, 3, 4.
void TShowModel::Move(std::vector<int> rows, int before) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= Count(); }),
             rows.end());
  if (rows.empty()) return;
  before = std::clamp(before, 0, Count());
  std::vector<Item> moving, rest;
  int at = before;
  for (int r = 0; r < Count(); ++r) {
    if (std::binary_search(rows.begin(), rows.end(), r)) {
      moving.push_back(items_[size_t(r)]);
      if (r < before) --at;
    } else {
      rest.push_back(items_[size_t(r)]);
    }
  }
  rest.insert(rest.begin() + at, moving.begin(), moving.end());
  Push(std::move(rest), tr("移动"));
}

// Sorting is needed for the binary search; rows out of range match nothing, and if none match Push
// records no step.
void TShowModel::Remove(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  std::vector<Item> rest;
  for (int r = 0; r < Count(); ++r)
    if (!std::binary_search(rows.begin(), rows.end(), r)) rest.push_back(items_[size_t(r)]);
  Push(std::move(rest), tr("删除"));
}

void TShowModel::Insert(int before, std::vector<ShowEntry> entries) {
  if (entries.empty()) return;
  before = before < 0 ? Count() : std::min(before, Count());
  std::vector<Item> after = items_;
  std::vector<Item> add;
  // Ids are not reused, and steps store them with the entries, so an entry brought back by undo
  // has its former id.
  for (ShowEntry& e : entries) add.push_back({nextId_++, std::move(e)});
  after.insert(after.begin() + before, add.begin(), add.end());
  Push(std::move(after), tr("添加"));
}

// The change runs on a copy and sees only the entry, not its id, so Apply treats the result as an
// edit and keeps the selection.
void TShowModel::Edit(const std::vector<int>& rows, const std::function<void(ShowEntry&)>& change,
                      const QString& what, int merge) {
  std::vector<Item> after = items_;
  for (int r : rows)
    if (r >= 0 && r < Count()) change(after[size_t(r)].entry);
  Push(std::move(after), what, merge);
}

void TShowModel::LoadFolder(const std::string& folder, const ListOptions& listing) {
  std::vector<Item> items;
  // Listing comes before anything is replaced: if it throws, the present show, its source and its
  // history stay.
  for (const std::string& n : ListPictures(folder, listing)) {
    Item it{nextId_++, {}};
    it.entry.path = fs::absolute(fs::path(EntryPath(folder, n))).lexically_normal().string();
    items.push_back(std::move(it));
  }
  // Old steps hold whole lists of the former show, and undoing one would bring that show back.
  undo_.clear();
  source_ = folder;
  sourceIsFile_ = false;
  Apply(items);
  // Apply is silent when the lists are equal, as from one empty show to another, yet the source
  // has changed.
  emit Changed();
}

void TShowModel::LoadFile(const std::string& path, const ListOptions& listing) {
  const ShowFile show = ReadShowFile(path, listing);
  std::vector<Item> items;
  for (const ShowEntry& e : show.entries) items.push_back({nextId_++, e});
  undo_.clear();
  source_ = path;
  sourceIsFile_ = true;
  Apply(items);
  emit Changed();
}

void TShowModel::Clear() {
  undo_.clear();
  source_.clear();
  sourceIsFile_ = false;
  Apply({});
  emit Changed();
}

void TShowModel::Save(const std::string& path) {
  // A failed write throws here, before the source and the clean mark change, so the show still
  // counts as modified.
  SaveShowFile(path, Entries());
  source_ = path;
  sourceIsFile_ = true;
  undo_.setClean();
  emit Changed();
}

std::vector<ShowEntry> TShowModel::EntriesFor(const QStringList& paths,
                                              const ListOptions& listing) {
  std::vector<ShowEntry> out;
  for (const QString& p : paths) {
    const std::string s = fs::absolute(fs::path(p.toStdString())).lexically_normal().string();
    std::error_code ec;
    // The error_code forms return false instead of throwing, so a path that cannot be examined is
    // passed over.
    if (fs::is_directory(s, ec)) {
      std::vector<std::string> names;
      try {
        names = ListPictures(s, listing);
      } catch (const std::exception&) {
        continue;  // a folder that cannot be read adds nothing
      }
      for (const std::string& n : names) out.emplace_back().path = EntryPath(s, n);
    } else if (fs::is_regular_file(s, ec) && picture::HasPictureExtension(s)) {
      out.emplace_back().path = s;
    }
  }
  return out;
}

}  // namespace app
