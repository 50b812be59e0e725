/*
 * Shows a slide show as a horizontal strip of cells and lets the user reorder, edit, load and save
 * it. The strip turns drags and keys into model calls or signals, the delegate paints each cell
 * from the model and the thumbnail cache, and the storyboard widget joins them to the buttons and
 * the edit panel. Panel edits pass through EditSelected to the model, whose Changed signal refills
 * the panel through LoadPanel. The loading_ flag keeps that refill from being taken for a new
 * edit. Selections are remembered by entry id across model resets.
 */
#include "app/gui/storyboard.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/gui/thumbcache.h"
#include "effects/registry.h"
#include "platform/picture/picture.h"

namespace app {

namespace {

// Sizes at 96 dpi; the constructor scales them, so at 144 dpi a thumbnail is 192 by 108.
constexpr int kThumbW = 128, kThumbH = 72;  // design pixels
// Passed to the model's Edit as its merge argument by the fields that change with each keystroke
// or step. The combo boxes pass -1, the id that Qt's undo commands have when they do not merge.
enum { kMergeHold = 1, kMergeCaption, kMergeTitle };

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Empty when the entry has no hold of its own. 3000 gives "3 s" and 2250 gives "2.25 s"; whole
// seconds take the integer path, which can't turn into exponent notation.
QString HoldText(const ShowEntry& e) {
  if (!e.holdMs) return {};
  const uint32_t ms = *e.holdMs;
  return ms % 1000 == 0 ? QString("%1 s").arg(ms / 1000)
                        : QString::number(ms / 1000.0, 'g', 4) + " s";
}

}  // namespace

// --- the strip ---------------------------------------------------------------------------

TStripView::TStripView(QWidget* parent) : QListView(parent) {
  setObjectName("storyboardStrip");
  setViewMode(QListView::ListMode);
  setFlow(QListView::LeftToRight);
  setWrapping(false);
  setUniformItemSizes(true);
  // Static movement also switches off dragging and the viewport's drops, so the drag and drop
  // calls have to come after this one.
  setMovement(QListView::Static);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // dragMoveEvent scrolls by 12 units of the scroll bar, which are pixels only in this mode.
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setDropIndicatorShown(false);  // our own marker between the cells
}

// Sorted ascending because selectedIndexes promises no order, while callers take front() as the
// first selected row and back() as the last.
std::vector<int> TStripView::SelectedRows() const {
  std::vector<int> rows;
  if (!selectionModel()) return rows;
  for (const QModelIndex& i : selectionModel()->selectedIndexes()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Returns an insertion position from 0 to the row count, not the cell under the pointer. With
// cells centred at 70, 210 and 350, x 200 gives 1 and x 400 gives 3. visualRect is in viewport
// coordinates, so a scrolled strip needs no correction.
int TStripView::DropRow(const QPoint& pos) const {
  const int n = model() ? model()->rowCount() : 0;
  for (int r = 0; r < n; ++r) {
    const QRect cell = visualRect(model()->index(r, 0));
    if (pos.x() < cell.center().x()) return r;
  }
  return n;
}

// Two kinds of drag are taken: rows of the model, which are moved, and file URLs, which are copied
// in.
static bool Accepts(const QMimeData* m) {
  return m && (m->hasFormat(TShowModel::kRowsMime) || m->hasUrls());
}

void TStripView::dragEnterEvent(QDragEnterEvent* e) {
  if (!Accepts(e->mimeData())) return e->ignore();
  e->setDropAction(e->mimeData()->hasFormat(TShowModel::kRowsMime) ? Qt::MoveAction
                                                                   : Qt::CopyAction);
  // Plain accept keeps the action just set; acceptProposedAction would put the proposed one back.
  e->accept();
}

void TStripView::dragMoveEvent(QDragMoveEvent* e) {
  if (!Accepts(e->mimeData())) return e->ignore();
  e->setDropAction(e->mimeData()->hasFormat(TShowModel::kRowsMime) ? Qt::MoveAction
                                                                   : Qt::CopyAction);
  e->accept();
  const int row = DropRow(e->position().toPoint());
  // Repaints only when the insertion position changes, not for every pixel the pointer moves.
  if (row != dropRow_) {
    dropRow_ = row;
    viewport()->update();
  }
  // Near an end the strip scrolls along.
  const int edge = 24, x = int(e->position().x());
  // The scroll bar clamps its value to its range, so neither end needs a check.
  if (x < edge) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 12);
  else if (x > viewport()->width() - edge)
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 12);
}

void TStripView::dragLeaveEvent(QDragLeaveEvent* e) {
  // -1 means that no drag is over the strip, and paintEvent then draws no marker.
  dropRow_ = -1;
  viewport()->update();
  QListView::dragLeaveEvent(e);
}

void TStripView::dropEvent(QDropEvent* e) {
  // The position is worked out afresh from the drop point, and the marker is cleared before the
  // model is asked, so it disappears even when the drop is refused.
  const int row = DropRow(e->position().toPoint());
  dropRow_ = -1;
  viewport()->update();
  auto* m = model();
  const bool internal = e->mimeData()->hasFormat(TShowModel::kRowsMime);
  const Qt::DropAction action = internal ? Qt::MoveAction : Qt::CopyAction;
  if (!m || !m->dropMimeData(e->mimeData(), action, row, 0, {})) return e->ignore();
  // The model has done the move itself: the drag's source removes nothing.
  e->setDropAction(Qt::CopyAction);
  e->accept();
}

// The strip doesn't delete anything itself: the signal leads to TStoryboard::DeleteSelected. Other
// keys go to QListView, which handles moving and selecting.
void TStripView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
    emit DeletePressed();
    e->accept();
    return;
  }
  QListView::keyPressEvent(e);
}

// The marker is painted after the base class so that it lies over the cells.
void TStripView::paintEvent(QPaintEvent* e) {
  QListView::paintEvent(e);
  if (dropRow_ < 0 || !model()) return;
  const int n = model()->rowCount();
  int x = 2;
  if (n > 0) {
    // Position n has no cell of its own, so the last cell is used and the marker goes to its
    // right: with 3 cells, position 3 is drawn beside cell 2. An empty strip keeps x at 2.
    const QRect cell = visualRect(model()->index(std::min(dropRow_, n - 1), 0));
    x = dropRow_ < n ? cell.left() - 2 : cell.right() + 2;
  }
  QPainter p(viewport());
  p.fillRect(QRect(x - 1, 2, 3, viewport()->height() - 4), palette().color(QPalette::Highlight));
}

// --- the cells ---------------------------------------------------------------------------

TStripDelegate::TStripDelegate(TShowModel& model, TThumbnailCache& cache, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), cache_(cache) {}

// Must agree with the cell size in BuildControls and the layout in paint. The 8 is a margin of 4
// on either side; the 10 is 4 above the thumbnail, 2 between it and the text, and 4 below the two
// text lines.
QSize TStripDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const QSize t = cache_.Size();
  return QSize(t.width() + 8, t.height() + 10 + 2 * QFontMetrics(option.font).height());
}

void TStripDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  // Guards At against an index past the end of the model.
  if (index.row() >= model_.Count()) return;
  const ShowEntry& e = model_.At(index.row());
  const QRect r = option.rect;
  const bool selected = option.state & QStyle::State_Selected;
  p->save();
  p->fillRect(r, selected ? option.palette.color(QPalette::Highlight).lighter(150)
                          : option.palette.color(QPalette::Base));
  const QSize t = cache_.Size();
  const QRect box(r.left() + 4, r.top() + 4, t.width(), t.height());
  if (e.IsTitle()) {
    // A title card: its text on the card's dark ground.
    p->setRenderHint(QPainter::Antialiasing);
    p->setBrush(QColor(40, 44, 52));
    p->setPen(QPen(QColor(200, 170, 90), 1));
    p->drawRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    QFont f = option.font;
    // A sixth of the thumbnail's height, but at least 10 pixels: a height of 72 gives 12.
    f.setPixelSize(std::max(10, t.height() / 6));
    f.setBold(true);
    p->setFont(f);
    p->setPen(Qt::white);
    // The text may fill two lines. Each is the box width less 6 on both sides, so a 128 pixel box
    // allows 2 * 128 - 24 = 232 pixels before the text is elided.
    p->drawText(box.adjusted(6, 4, -6, -4), Qt::AlignCenter | Qt::TextWordWrap,
                QFontMetrics(f).elidedText(Q(e.title), Qt::ElideRight, box.width() * 2 - 24));
  } else {
    const QString path = Q(e.path);
    // Get also serves as the request for a thumbnail that isn't there yet; the cache's Ready
    // signal later has the cell painted again.
    const QImage img = cache_.Get(path);
    p->fillRect(box, QColor(60, 60, 60));
    if (!img.isNull()) {
      // Fits the image into the box and centres it: a square image in a 128 by 72 box becomes 72
      // by 72, with 28 pixels free on each side.
      const QSize s = img.size().scaled(t, Qt::KeepAspectRatio);
      const QRect at(box.left() + (t.width() - s.width()) / 2,
                     box.top() + (t.height() - s.height()) / 2, s.width(), s.height());
      p->drawImage(at, img);
    } else {
      // A placeholder while it is made, or the sign of a file that cannot be read.
      p->setPen(QColor(150, 150, 150));
      p->drawText(box, Qt::AlignCenter,
                  cache_.Failed(path) ? QStringLiteral("✕") : QFileInfo(path).fileName());
    }
  }
  if (selected) {
    p->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
    p->setBrush(Qt::NoBrush);
    p->drawRect(box.adjusted(-1, -1, 1, 1));
  }
  // Under the picture: number and hold on one line, the effect on the next.
  p->setFont(option.font);
  p->setPen(option.palette.color(QPalette::Text));
  const int lh = option.fontMetrics.height();
  const QRect line1(r.left() + 4, box.bottom() + 3, t.width(), lh);
  p->drawText(line1, Qt::AlignLeft | Qt::AlignVCenter, QString::number(index.row() + 1));
  p->drawText(line1, Qt::AlignRight | Qt::AlignVCenter, HoldText(e));
  // Stays blank for an entry with no effect of its own. Random is tested before the style, the
  // same precedence as in LoadPanel.
  QString effect;
  if (e.randomEffect) effect = TStoryboard::tr("随机");
  else if (e.style) effect = Q(std::string(effects::StyleNameOf(*e.style)));
  const QRect line2 = line1.translated(0, lh);
  p->setPen(option.palette.color(QPalette::PlaceholderText));
  p->drawText(line2, Qt::AlignLeft | Qt::AlignVCenter,
              option.fontMetrics.elidedText(effect, Qt::ElideRight, line2.width()));
  p->restore();
}

// --- the storyboard ----------------------------------------------------------------------

TStoryboard::TStoryboard(QWidget* parent)
    : QWidget(parent), model_(new TShowModel(this)), cache_(nullptr) {
  setObjectName("storyboard");
  // The order of the calls below matters. The cache comes first because the strip's delegate and
  // cell size use it. BuildControls must precede ConnectModel, since the strip has its selection
  // model only once the model is set, and LoadPanel needs the finished panel.
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  cache_ = new TThumbnailCache(QSize(kThumbW * dpi / 96, kThumbH * dpi / 96), 0, this);
  SetDialogs();
  BuildControls();
  BuildUndo();
  ConnectModel();
  ConnectPanel();
  LoadPanel();
  UpdateInfo();
}

// The dialogs and boxes, replaceable by tests.
void TStoryboard::SetDialogs() {
  OpenFileFn = [this]() -> std::optional<QString> {
    const QString f = QFileDialog::getOpenFileName(
        this, tr("打开"), DialogFolderFn ? DialogFolderFn() : QString(),
        tr("放映文件 (*.txt);;所有文件 (*)"), nullptr, QFileDialog::DontUseNativeDialog);
    // A cancelled dialog returns an empty string, which becomes nullopt so that callers have one
    // test for it.
    if (f.isEmpty()) return std::nullopt;
    return f;
  };
  SaveFileFn = [this](const QString& proposed) -> std::optional<QString> {
    const QString f =
        QFileDialog::getSaveFileName(this, tr("另存为"), proposed, tr("放映文件 (*.txt)"), nullptr,
                                     QFileDialog::DontUseNativeDialog);
    if (f.isEmpty()) return std::nullopt;
    return f;
  };
  AddPicturesFn = [this]() {
    QString patterns;
    // Extensions come without a dot: "png" and "jpg" give " *.png *.jpg", whose leading space is
    // trimmed below.
    for (const std::string& e : picture::PictureExtensions()) patterns += " *." + Q(e);
    return QFileDialog::getOpenFileNames(
        this, tr("添加图片"), DialogFolderFn ? DialogFolderFn() : QString(),
        tr("图片") + " (" + patterns.trimmed() + ")", nullptr, QFileDialog::DontUseNativeDialog);
  };
  MessageFn = [this](const QString& text, QMessageBox::StandardButtons buttons,
                     QMessageBox::Icon icon) {
    QMessageBox box(icon, tr("故事板"), text, buttons, this);
    // button() returns null for a button this box was not given, hence the test before each
    // relabelling.
    if (auto* b = box.button(QMessageBox::Save)) b->setText(tr("保存"));
    if (auto* b = box.button(QMessageBox::Discard)) b->setText(tr("不保存"));
    if (auto* b = box.button(QMessageBox::Cancel)) b->setText(tr("取消"));
    return box.exec();
  };
}

// The buttons, the strip and the edit panel beside it.
void TStoryboard::BuildControls() {
  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Without a focus policy of their own the buttons leave the keyboard focus where it was when
    // they are clicked.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  btnOpen = button("btnOpen", tr("打开"));
  btnSave = button("btnSave", tr("保存"));
  btnSaveAs = button("btnSaveAs", tr("另存为"));
  btnAddPictures = button("btnAddPictures", tr("添加图片"));
  btnAddTitle = button("btnAddTitle", tr("添加标题卡"));
  btnDelete = button("btnDelete", tr("删除"));
  lblInfo = new QLabel(this);
  lblInfo->setObjectName("lblInfo");

  Strip = new TStripView(this);
  Strip->setModel(model_);
  // setItemDelegate takes no ownership; the strip as parent is what deletes the delegate.
  Strip->setItemDelegate(new TStripDelegate(*model_, *cache_, Strip));
  // One row of cells, the strip just as tall.
  const QSize cell(cache_->Size().width() + 8,
                   cache_->Size().height() + 10 + 2 * QFontMetrics(Strip->font()).height());
  // The 6 extra pixels leave a gap between the cells, where the drop marker is drawn.
  Strip->setGridSize(cell + QSize(6, 0));
  // Room for the scroll bar is counted in even while it is hidden, so its appearance doesn't cut
  // into the cells.
  Strip->setFixedHeight(cell.height() + Strip->horizontalScrollBar()->sizeHint().height() +
                        2 * Strip->frameWidth() + 4);

  QWidget* edit = BuildEditPanel();

  auto* top = new QHBoxLayout;
  top->setSpacing(4);
  for (QPushButton* b : {btnOpen, btnSave, btnSaveAs}) top->addWidget(b);
  top->addSpacing(12);
  for (QPushButton* b : {btnAddPictures, btnAddTitle, btnDelete}) top->addWidget(b);
  top->addSpacing(12);
  top->addWidget(lblInfo, 1);
  auto* body = new QHBoxLayout;
  body->addWidget(Strip, 1);
  body->addWidget(edit);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(4, 3, 4, 3);
  all->setSpacing(3);
  all->addLayout(top);
  all->addLayout(body);
}

// Hold, effect, caption and title of the selected entries.
QWidget* TStoryboard::BuildEditPanel() {
  auto* edit = new QWidget(this);
  edit->setObjectName("storyboardEdit");
  auto* form = new QFormLayout(edit);
  form->setContentsMargins(4, 0, 0, 0);
  form->setVerticalSpacing(3);
  edtHold = new QDoubleSpinBox(edit);
  edtHold->setObjectName("edtHold");
  edtHold->setRange(0, 3600);
  edtHold->setDecimals(2);
  edtHold->setSingleStep(0.5);
  edtHold->setSuffix(tr(" 秒"));
  // This text replaces the number at the spin box's minimum. With a minimum of 0, 0 reads as "no
  // hold of its own", and the valueChanged handler treats it so.
  edtHold->setSpecialValueText(tr("默认"));
  lblHold = new QLabel(tr("停留"), edit);
  form->addRow(lblHold, edtHold);
  cbEffect = new QComboBox(edit);
  cbEffect->setObjectName("cbEntryEffect");
  // The index is a code shared with ConnectPanel and LoadPanel: 0 is playing order, 1 is random,
  // and style s sits at s + 1, so style 5 is index 6. An item added before the styles means
  // changing both.
  cbEffect->addItem(tr("按播放顺序"));
  cbEffect->addItem(tr("随机"));
  for (int s = 1; s <= effects::kEffectCount; ++s)
    cbEffect->addItem(Q(std::string(effects::StyleNameOf(s))));
  cbEffect->setMaxVisibleItems(20);
  form->addRow(tr("特效"), cbEffect);
  cbCaption = new QComboBox(edit);
  cbCaption->setObjectName("cbCaption");
  // These positions, 0 to 3, are the caption modes that ConnectPanel and LoadPanel test by number.
  cbCaption->addItems({tr("无"), tr("文字"), tr("文件名"), tr("拍摄日期")});
  form->addRow(tr("字幕"), cbCaption);
  edtCaption = new QLineEdit(edit);
  edtCaption->setObjectName("edtCaption");
  edtCaption->setPlaceholderText(tr("字幕文字"));
  form->addRow(QString(), edtCaption);
  edtTitle = new QLineEdit(edit);
  edtTitle->setObjectName("edtTitle");
  edtTitle->setPlaceholderText(tr("标题卡的文字"));
  form->addRow(tr("标题"), edtTitle);
  edit->setFixedWidth(logicalDpiX() * 250 / 96);
  return edit;
}

// The undo stack keeps the actions' enabled state and text up to date. Adding them to this widget
// is what makes their shortcuts work, as no menu or button holds them.
void TStoryboard::BuildUndo() {
  UndoAction = model_->Undo().createUndoAction(this, tr("撤销"));
  UndoAction->setShortcut(QKeySequence::Undo);
  RedoAction = model_->Undo().createRedoAction(this, tr("重做"));
  RedoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo});
  for (QAction* a : {UndoAction, RedoAction}) {
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
}

// The buttons, the thumbnails and the model's changes.
void TStoryboard::ConnectModel() {
  connect(btnOpen, &QPushButton::clicked, this, &TStoryboard::OpenClicked);
  connect(btnSave, &QPushButton::clicked, this, &TStoryboard::SaveClicked);
  connect(btnSaveAs, &QPushButton::clicked, this, &TStoryboard::SaveAsClicked);
  connect(btnAddPictures, &QPushButton::clicked, this, &TStoryboard::AddPicturesClicked);
  connect(btnAddTitle, &QPushButton::clicked, this, &TStoryboard::AddTitleClicked);
  connect(btnDelete, &QPushButton::clicked, this, &TStoryboard::DeleteSelected);
  connect(Strip, &TStripView::DeletePressed, this, &TStoryboard::DeleteSelected);
  // The same picture may stand in several entries, so the loop goes on after the first match and
  // updates each cell that shows it.
  connect(cache_, &TThumbnailCache::Ready, this, [this](const QString& path) {
    const std::string p = path.toStdString();
    for (int r = 0; r < model_->Count(); ++r)
      if (model_->At(r).path == p) Strip->update(model_->index(r));
  });
  // A reset loses the selection, and row numbers may mean other entries afterwards, so the ids are
  // kept. This must happen before the reset, while the rows are still valid.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    keptSelection_.clear();
    for (int r : SelectedRows()) keptSelection_.push_back(model_->IdAt(r));
  });
  // Slots run in the order they were connected. The strip's own reset was connected by setModel in
  // BuildControls, so it has already run and can't wipe the selection restored here.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    if (isVisible()) RequestThumbnails();
    std::vector<int> rows;
    // RowOf gives a negative row for an entry that is gone, which is dropped from the selection.
    for (uint64_t id : keptSelection_)
      if (const int r = model_->RowOf(id); r >= 0) rows.push_back(r);
    Select(rows);
  });
  connect(model_, &TShowModel::Changed, this, [this] {
    LoadPanel();
    UpdateInfo();
    emit ShowChanged();
  });
  // Saving, or undoing back to the saved state, changes the unsaved mark, so the info line and
  // listeners are told on this signal as well as on Changed.
  connect(&model_->Undo(), &QUndoStack::cleanChanged, this, [this] {
    UpdateInfo();
    emit FileStateChanged();
  });
  connect(Strip->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { LoadPanel(); });
  // The current entry can change while the selection stays the same, so both signals refill the
  // panel. Listeners get -1 when there is no current entry.
  connect(Strip->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& i) {
            LoadPanel();
            emit CurrentChanged(i.isValid() ? i.row() : -1);
          });
}

// Edits of the panel apply to every selected entry.
void TStoryboard::ConnectPanel() {
  // valueChanged also fires when LoadPanel sets the value, hence the loading_ test; the activated
  // and textEdited signals used below come only from the user.
  connect(edtHold, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (loading_) return;
    // Rounded rather than cut off, because a value such as 2.35 isn't exact in binary; it must
    // give 2350 ms.
    const auto ms = v <= 0 ? std::optional<uint32_t>() : uint32_t(std::lround(v * 1000));
    // A title card always gets a length. With a picture and a title selected, 0 returns the
    // picture to the default hold and sets the title to 3000 ms.
    EditSelected([ms](ShowEntry& e) { e.holdMs = e.IsTitle() ? ms.value_or(3000) : ms; },
                 tr("停留时间"), kMergeHold);
  });
  connect(cbEffect, &QComboBox::activated, this, [this](int i) {
    EditSelected(
        [i](ShowEntry& e) {
          // Both fields are written each time, so at most one of them is in force: index 6 gives
          // style 5 and clears random, and index 0 clears both.
          e.randomEffect = i == 1;
          e.style = i >= 2 ? std::optional<int>(i - 1) : std::nullopt;
        },
        tr("特效"), -1);
  });
  connect(cbCaption, &QComboBox::activated, this, [this](int i) {
    // Read before the edit, since the model's Changed signal makes LoadPanel refill this field.
    const std::string text = edtCaption->text().toStdString();
    EditSelected(
        [i, text](ShowEntry& e) {
          if (e.IsTitle()) return;
          // Both sources are cleared first, so an entry never keeps a text together with a name or
          // date caption. Title cards in a mixed selection are left alone.
          e.caption.reset();
          e.captionFrom = CaptionFrom::None;
          if (i == 1) e.caption = text;
          if (i == 2) e.captionFrom = CaptionFrom::Name;
          if (i == 3) e.captionFrom = CaptionFrom::Date;
        },
        tr("字幕"), -1);
    if (i == 1) edtCaption->setFocus();
  });
  connect(edtCaption, &QLineEdit::textEdited, this, [this](const QString& t) {
    // setCurrentIndex doesn't emit activated, so switching the box to text makes no second edit.
    // Deleting all the text leaves an empty caption in text mode, not "none".
    if (cbCaption->currentIndex() != 1) cbCaption->setCurrentIndex(1);
    const std::string text = t.toStdString();
    EditSelected(
        [text](ShowEntry& e) {
          if (e.IsTitle()) return;
          e.caption = text;
          e.captionFrom = CaptionFrom::None;
        },
        tr("字幕"), kMergeCaption);
  });
  connect(edtTitle, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (t.trimmed().isEmpty()) return;  // a title card keeps some text
    const std::string text = t.toStdString();
    EditSelected(
        [text](ShowEntry& e) {
          if (e.IsTitle()) e.title = text;
        },
        tr("标题"), kMergeTitle);
  });
}

// The model is a child and is destroyed only after this class's own part is gone; cutting its
// signals here keeps them from reaching a half-destroyed object.
TStoryboard::~TStoryboard() { model_->disconnect(this); }

// Get is called for its request alone and the image is dropped. Title cards have no picture to ask
// for.
void TStoryboard::RequestThumbnails() {
  // First entries first; those on screen come first of all, since painting asks again.
  for (int r = model_->Count() - 1; r >= 0; --r)
    if (!model_->At(r).IsTitle()) cache_->Get(Q(model_->At(r).path));
}

void TStoryboard::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  RequestThumbnails();
}

// The current row is separate from the selection and need not be part of it; -1 means there is
// none.
int TStoryboard::CurrentRow() const {
  const QModelIndex i = Strip->currentIndex();
  return i.isValid() ? i.row() : -1;
}

std::vector<int> TStoryboard::SelectedRows() const { return Strip->SelectedRows(); }

// Rows out of range are skipped, and an empty list clears the selection but leaves the current
// entry.
void TStoryboard::Select(const std::vector<int>& rows) {
  QItemSelection sel;
  for (int r : rows)
    if (r >= 0 && r < model_->Count()) sel.select(model_->index(r), model_->index(r));
  Strip->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
  if (!rows.empty() && rows.front() >= 0 && rows.front() < model_->Count()) {
    // Set on the selection model with NoUpdate, because the view's own setCurrentIndex would
    // replace the selection just made with this one row.
    Strip->selectionModel()->setCurrentIndex(model_->index(rows.front()),
                                             QItemSelectionModel::NoUpdate);
    Strip->scrollTo(model_->index(rows.front()));
  }
}

// The common path of all panel edits. With nothing selected it falls back to the current entry,
// and with neither it does nothing.
void TStoryboard::EditSelected(const std::function<void(ShowEntry&)>& change, const QString& what,
                               int merge) {
  if (loading_) return;
  std::vector<int> rows = SelectedRows();
  if (rows.empty() && CurrentRow() >= 0) rows.push_back(CurrentRow());
  if (rows.empty()) return;
  model_->Edit(rows, change, what, merge);
}

// The panel shows the current entry (the first selected when the current one is not).
void TStoryboard::LoadPanel() {
  const std::vector<int> rows = SelectedRows();
  int row = CurrentRow();
  // With entry 4 current but 1 and 2 selected, the panel shows entry 1, one of those an edit would
  // change.
  if (!rows.empty() && std::find(rows.begin(), rows.end(), row) == rows.end()) row = rows.front();
  const bool has = row >= 0 && row < model_->Count() && !rows.empty();
  // Stays set until every field is filled. There must be no return in between, or later edits of
  // the hold, effect, caption and title would be ignored.
  loading_ = true;
  for (QWidget* w :
       std::initializer_list<QWidget*>{edtHold, cbEffect, cbCaption, edtCaption, edtTitle})
    w->setEnabled(has);
  btnDelete->setEnabled(!rows.empty());
  if (has) {
    const ShowEntry& e = model_->At(row);
    lblHold->setText(e.IsTitle() ? tr("时长") : tr("停留"));
    edtHold->setSpecialValueText(e.IsTitle() ? QString() : tr("默认"));
    // The minimum has to be set before the value: coming from a title card, a 0 for a picture's
    // default hold would otherwise be raised to 0.01.
    edtHold->setMinimum(e.IsTitle() ? 0.01 : 0);
    edtHold->setValue(e.holdMs ? *e.holdMs / 1000.0 : 0);
    // The reverse of the cbEffect handler: random is 1, style 5 is 6, and no style, or one below
    // 1, is 0.
    cbEffect->setCurrentIndex(e.randomEffect ? 1 : e.style && *e.style >= 1 ? *e.style + 1 : 0);
    // A caption text outranks captionFrom, even when the text is empty.
    const int mode = e.caption                            ? 1
                     : e.captionFrom == CaptionFrom::Name ? 2
                     : e.captionFrom == CaptionFrom::Date ? 3
                                                          : 0;
    cbCaption->setCurrentIndex(mode);
    // While the user types, each edit comes back here through Changed; setText would then move the
    // cursor to the end, so a focused field in text mode is left alone.
    if (!edtCaption->hasFocus() || mode != 1) edtCaption->setText(e.caption ? Q(*e.caption) : "");
    // Narrows the general enabling above by kind: captions belong to pictures, the title field to
    // title cards.
    cbCaption->setEnabled(!e.IsTitle());
    edtCaption->setEnabled(!e.IsTitle());
    edtTitle->setEnabled(e.IsTitle());
    if (!edtTitle->hasFocus()) edtTitle->setText(Q(e.title));
  } else {
    edtHold->setValue(0);
    cbEffect->setCurrentIndex(0);
    cbCaption->setCurrentIndex(0);
    edtCaption->clear();
    edtTitle->clear();
  }
  loading_ = false;
}

void TStoryboard::UpdateInfo() {
  const std::string& src = model_->Source();
  QString name = src.empty() ? tr("未保存的放映") : QFileInfo(Q(src)).fileName();
  // A source ending in a slash, such as "/pics/", has an empty file name, so the whole path is
  // shown instead.
  if (name.isEmpty()) name = Q(src);
  int titles = 0;
  // IsTitle adds 0 or 1; the pictures are the rest, so 10 entries with 2 titles read as 8 pictures
  // and 2 title cards.
  for (int r = 0; r < model_->Count(); ++r) titles += model_->At(r).IsTitle();
  lblInfo->setText(tr("%1%2 · %3 张图片，%4 张标题卡")
                       .arg(name, model_->Modified() ? QStringLiteral(" *") : QString())
                       .arg(model_->Count() - titles)
                       .arg(titles));
  btnSave->setEnabled(model_->Count() > 0);
  btnSaveAs->setEnabled(model_->Count() > 0);
}

int TStoryboard::Ask(const QString& text, QMessageBox::StandardButtons buttons,
                     QMessageBox::Icon icon) {
  return MessageFn(text, buttons, icon);
}

void TStoryboard::ShowError(const QString& text) {
  Ask(text, QMessageBox::Ok, QMessageBox::Critical);
}

// True means the caller may go on and replace the show. Choosing to save returns the result of the
// save, so a cancelled file dialog or a failed write also holds the caller back.
bool TStoryboard::MaybeSave() {
  if (!model_->Modified()) return true;
  const int b =
      Ask(tr("故事板有未保存的更改。要保存吗？"),
          QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Question);
  if (b == QMessageBox::Cancel) return false;
  if (b == QMessageBox::Save) return SaveClicked();
  return true;
}

bool TStoryboard::Open(const QString& path) {
  // Asked before loading, because the load replaces the entries. Failures in loading arrive as
  // exceptions and end in a box and false.
  if (!MaybeSave()) return false;
  try {
    if (QFileInfo(path).isDir()) model_->LoadFolder(path.toStdString());
    else model_->LoadFile(path.toStdString());
  } catch (const std::exception& e) {
    ShowError(tr("无法打开：") + Q(e.what()));
    return false;
  }
  Select(model_->Count() ? std::vector<int>{0} : std::vector<int>{});
  emit FileStateChanged();
  return true;
}

void TStoryboard::OpenClicked() {
  if (!model_->Modified() || MaybeSave())
    if (const std::optional<QString> f = OpenFileFn()) Open(*f);
}

bool TStoryboard::SaveClicked() {
  // A show that came from a folder, or from nowhere, has no file to write back to, so a name is
  // asked for first.
  if (!model_->SourceIsFile()) return SaveAsClicked();
  try {
    model_->Save(model_->Source());
  } catch (const std::exception& e) {
    ShowError(tr("无法保存：") + Q(e.what()));
    return false;
  }
  emit FileStateChanged();
  return true;
}

bool TStoryboard::SaveAsClicked() {
  // The proposal goes from general to specific: show.txt in the dialog folder or home, then the
  // show's own file, or else show.txt inside the source folder, as /p/trip/show.txt for /p/trip.
  QString proposed =
      QDir(DialogFolderFn ? DialogFolderFn() : QDir::homePath()).filePath("show.txt");
  if (model_->SourceIsFile()) proposed = Q(model_->Source());
  else if (!model_->Source().empty())
    proposed = QDir(Q(model_->Source())).absoluteFilePath("show.txt");
  const std::optional<QString> f = SaveFileFn(proposed);
  // Cancelling counts as not saved, which MaybeSave passes on to its caller.
  if (!f) return false;
  try {
    model_->Save(f->toStdString());
  } catch (const std::exception& e) {
    ShowError(tr("无法保存：") + Q(e.what()));
    return false;
  }
  emit FileStateChanged();
  return true;
}

void TStoryboard::AddPicturesClicked() {
  const QStringList files = AddPicturesFn();
  if (files.isEmpty()) return;
  std::vector<ShowEntry> add = TShowModel::EntriesFor(files);
  const std::vector<int> sel = SelectedRows();
  // New pictures go after the last selected entry, or to the end. With 1 and 3 selected, two
  // pictures land at 4 and 5 and become the selection.
  const int at = sel.empty() ? model_->Count() : sel.back() + 1;
  // Counted before the move below, after which the vector's size can't be relied on.
  const int n = int(add.size());
  model_->Insert(at, std::move(add));
  std::vector<int> rows;
  for (int i = 0; i < n; ++i) rows.push_back(at + i);
  Select(rows);
}

void TStoryboard::AddTitleClicked() {
  const std::vector<int> sel = SelectedRows();
  // Unlike pictures, a title card goes before the first selected entry, so it introduces what is
  // selected.
  const int at = sel.empty() ? model_->Count() : sel.front();
  ShowEntry e;
  e.title = tr("标题").toStdString();
  e.holdMs = 3000;
  model_->Insert(at, {e});
  Select({at});
  // Comes after Select, whose selection change makes LoadPanel enable the field; a disabled field
  // can't take the focus. With the text selected, typing replaces the default title.
  edtTitle->setFocus();
  edtTitle->selectAll();
}

void TStoryboard::DeleteSelected() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  model_->Remove(rows);
  // Selects the entry that moved into the first deleted place, or the new last one: deleting 3 and
  // 4 of five leaves three, and min(3, 2) selects row 2. An emptied show selects nothing.
  if (model_->Count()) Select({std::min(rows.front(), model_->Count() - 1)});
}

}  // namespace app
