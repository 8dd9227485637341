/*
 * A modal editor for one cost distribution item. The item's name and share lines live in a
 * `masterdata::CostDistributionEditor`. `ShowRecord` copies the editor's name and rows into the
 * line edit and the grid. `ReadRecord` copies them back before each action. `Act` is the one path
 * for the toolbar, the shortcuts, Esc and the close box. It commits any open cell editor, reads
 * the form unless browsing, and passes the action to `Press`. The outcome then decides whether to
 * close, focus a bad cell, or redisplay. Each change of the current cell recomputes the first
 * row's percentage. The `recomputing_` flag stops this from re-entering while the grid is filled
 * or moved programmatically. The `closing_` flag tells a close approved by the editor apart from a
 * user's close request.
 */
#include "desktop/costsharing/cost_sharing_editor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "desktop/masterdata/master_edit_window.h"
#include "desktop/widgets/window_layout.h"

namespace qv::desktop {

using masterdata::EditAction;

namespace {

constexpr int kColumns = 6;  // percentage, account, department, Dim1..Dim3
// Column 2 + i shows the caption of level `kFirstDimLevel` + i. For example, column 3 (i = 1) uses
// level 3.
constexpr int kFirstDimLevel = 2;

// One ASCII decimal point from the locale, or '.' when the locale's decimal point is longer or
// non-ASCII. The editor formats shares with it.
char DecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  return point.size() == 1 && point.at(0).unicode() < 128 ? static_cast<char>(point.at(0).unicode()) : '.';
}

// The grid commits a cell being typed into when a toolbar action reads it.
class ShareGrid : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  // Reading item texts while an editor is open would miss the typed text. `commitData` writes the
  // text into the item, and `closeEditor` ends the editing state.
  void CommitEdit() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = indexWidget(currentIndex());
    // Some editors are not index widgets, so the focused widget inside the viewport is used as a
    // fallback.
    if (!editor) editor = QApplication::focusWidget();
    if (!editor || !viewport()->isAncestorOf(editor)) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
};

// Cells cleared by `clearContents` or added by `setRowCount` have no item, and they read as an
// empty string.
QString CellText(const QTableWidget* grid, int row, int column) {
  const auto* item = grid->item(row, column);
  return item ? item->text() : QString();
}

}  // namespace

TfrmEditCostSharing::TfrmEditCostSharing(accounting::Accounting& acc, Messages& messages, QWidget* parent)
    : QDialog(parent),
      acc_(acc),
      editor_(std::make_unique<masterdata::CostDistributionEditor>(acc, messages, DecimalSeparator())) {
  setModal(true);
  setObjectName("frmEditCostSharing");
  setWindowTitle("Automatic cost distribution entry");
  auto* layout = new QVBoxLayout(this);

  static const char* const kNames[3] = {"btnSave", "btnSaveClose", "btnCancel"};
  static const char* const kCaptions[3] = {"&Save", "Save+&Close", " &Cancel"};
  // `AddEditToolbar` fills `buttons_` in the order of `kNames`. The captions are then replaced.
  // Index 2 is relabelled again in `ShowRecord`.
  AddEditToolbar(this, layout, buttons_, kNames, [this](EditAction action) { Act(action); });
  for (int i = 0; i < 3; ++i) buttons_[i]->setText(kCaptions[i]);

  auto* name_label = new QLabel("Distribution name / description:", this);
  ed_name_ = new QLineEdit(this);
  ed_name_->setObjectName("edName");
  ed_name_->setMaxLength(45);
  name_label->setBuddy(ed_name_);
  layout->addWidget(name_label);
  layout->addWidget(ed_name_);

  layout->addWidget(new QLabel("Distribution percentage, accounts or dimension codes", this));
  grid_ = new ShareGrid(1, kColumns, this);
  grid_->setObjectName("grdShares");
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->hide();
  QStringList headings{"Percentage", "Accnt. #"};
  for (int i = 0; i < 4; ++i) {
    // Each of the four code levels either gets its caption or stays unlabelled with its column
    // hidden. Hidden columns are still read and written.
    const bool in_use = acc.codes().ShowLevelControls(i);
    headings << (in_use ? QString::fromStdString(acc.codes().LevelCaption(acc.state.prog_lang, kFirstDimLevel + i))
                        : QString());
    grid_->setColumnHidden(2 + i, !in_use);
  }
  grid_->setHorizontalHeaderLabels(headings);
  // The filter supplies the row keys (Down, Ctrl+Insert, Ctrl+Delete) before the grid handles
  // them.
  grid_->installEventFilter(this);
  connect(grid_, &QTableWidget::currentCellChanged, this, [this] { Recompute(); });
  layout->addWidget(grid_);

  const auto shortcut = [this](const QKeySequence& keys, EditAction action) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, action] { Act(action); });
  };
  shortcut(QKeySequence(Qt::Key_F2), EditAction::kSave);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), EditAction::kSave);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), EditAction::kSaveClose);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), EditAction::kSaveClose);
  // Ctrl+W goes through `close()`, so `closeEvent` turns it into the Cancel action.
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this, &QDialog::close);
  RememberGeometry(this, "CostSharing", {680, 400});
}

TfrmEditCostSharing::~TfrmEditCostSharing() = default;

void TfrmEditCostSharing::Start(accounting::TableMode mode) {
  // Cleared so that a close-box press before the editor approves a close is routed to Cancel.
  closing_ = false;
  editor_->Open(mode);
  ShowRecord();
}

void TfrmEditCostSharing::ShowRecord() {
  const bool editing = editor_->mode() != accounting::TableMode::tmBrowse;
  ed_name_->setText(QString::fromStdString(editor_->name));
  ed_name_->setReadOnly(!editing);
  const auto& rows = editor_->rows;
  // Filling the grid and setting its current cell emit `currentCellChanged`. The flag keeps
  // `Recompute` from reading a half-filled grid.
  recomputing_ = true;
  grid_->clearContents();
  // A record with no rows still shows one empty row.
  SetRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const auto& row = rows[r];
    const std::string cells[kColumns] = {row.percentage, row.account,  row.codes[0],
                                         row.codes[1],   row.codes[2], row.codes[3]};
    for (int c = 0; c < kColumns; ++c) grid_->setItem(r, c, new QTableWidgetItem(QString::fromStdString(cells[c])));
  }
  grid_->setCurrentCell(0, 0);
  FitColumns(grid_, -1);
  recomputing_ = false;
  // F2 saves; typing, a double click or a click on the current cell edit it.
  grid_->setEditTriggers(editing ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                       QAbstractItemView::SelectedClicked
                                 : QAbstractItemView::NoEditTriggers);
  // In browse mode the third button reads "Close", but it still runs the Cancel action.
  buttons_[2]->setText(editing ? " &Cancel" : " &Close");
  ed_name_->setFocus(Qt::OtherFocusReason);
}

void TfrmEditCostSharing::ReadRecord() {
  editor_->name = ed_name_->text().toStdString();
  // Rebuilt from every grid row, including rows left completely empty. Cells without an item give
  // empty strings.
  editor_->rows.clear();
  for (int r = 0; r < grid_->rowCount(); ++r) {
    vouchers::CostGridRow row;
    row.percentage = CellText(grid_, r, 0).toStdString();
    row.account = CellText(grid_, r, 1).toStdString();
    for (int i = 0; i < 4; ++i) row.codes[i] = CellText(grid_, r, 2 + i).toStdString();
    editor_->rows.push_back(std::move(row));
  }
}

void TfrmEditCostSharing::Act(EditAction action) {
  // The commit must come before `ReadRecord`, or a cell still being typed in would be read with
  // its old text.
  static_cast<ShareGrid*>(grid_)->CommitEdit();
  // In browse mode the grid is not read, so the editor's rows stay as loaded.
  if (editor_->mode() != accounting::TableMode::tmBrowse) ReadRecord();
  const auto outcome = editor_->Press(action);
  if (outcome.close) {
    // Set before `done()` so that the `closeEvent` it may cause is accepted and not rerouted to
    // Cancel. The result is Accepted for every action that closes, Cancel included.
    closing_ = true;
    done(QDialog::Accepted);
    return;
  }
  if (!outcome.problems.empty()) {
    // `bad_cell` gives a row and column. Only when the editor reports one does the grid take the
    // focus on that cell.
    if (const auto cell = editor_->bad_cell()) {
      grid_->setCurrentCell(cell->first, cell->second);
      grid_->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  // After a store error the form keeps what was typed, so the user can retry.
  if (!outcome.store_error.empty()) return;
  // Only a plain Save redisplays the editor's state after storing. Save+Close has already left
  // through the close branch.
  if (action == EditAction::kSave) ShowRecord();
}

// Esc and the Cancel button do not close the dialog directly. It closes only if the editor's
// Cancel outcome says so.
void TfrmEditCostSharing::reject() { Act(EditAction::kCancel); }

void TfrmEditCostSharing::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  // Ignored first, because the Cancel action may itself close the dialog via `done()` once the
  // editor agrees.
  event->ignore();
  Act(EditAction::kCancel);
}

// Zero rows becomes one, so the grid never has zero rows while it is shown.
void TfrmEditCostSharing::SetRowCount(int rows) { grid_->setRowCount(std::max(rows, 1)); }

void TfrmEditCostSharing::InsertRow(int at) {
  grid_->insertRow(at);
  // Every column gets an empty item, so `CellText` and the share recomputation read "" and not a
  // missing item.
  for (int c = 0; c < kColumns; ++c) grid_->setItem(at, c, new QTableWidgetItem);
  // Keeps the current column on the new row, or uses column 0 when there is none (-1).
  grid_->setCurrentCell(at, std::max(grid_->currentColumn(), 0));
}

void TfrmEditCostSharing::RemoveRow() {
  const int row = grid_->currentRow();
  if (row < 0) return;
  // The only row is emptied instead of removed, which keeps the grid at one or more rows. No
  // recomputation is run in this case.
  if (grid_->rowCount() == 1) {
    for (int c = 0; c < kColumns; ++c) grid_->setItem(0, c, new QTableWidgetItem);
    return;
  }
  grid_->removeRow(row);
  // Called explicitly so that the first row's share reflects the remaining rows right after
  // removal.
  Recompute();
}

void TfrmEditCostSharing::Recompute() {
  if (recomputing_ || grid_->rowCount() == 0) return;
  recomputing_ = true;
  std::vector<std::string> cells;
  for (int r = 0; r < grid_->rowCount(); ++r) cells.push_back(CellText(grid_, r, 0).toStdString());
  // Reads column 0 of every row, including row 0. `RecomputeFirstRow` decides which rows count.
  const auto first = vouchers::RecomputeFirstRow(cells);
  if (first.stopped_at) {
    // `setCurrentCell` emits `currentCellChanged`, but `recomputing_` is still true, so
    // `Recompute` does not run again.
    grid_->setCurrentCell(*first.stopped_at, 0);
  } else {
    // The first row's item is replaced by a new one holding the share, formatted with the editor's
    // separator.
    grid_->setItem(
        0, 0, new QTableWidgetItem(QString::fromStdString(vouchers::ShareText(first.share, editor_->separator()))));
  }
  recomputing_ = false;
}

bool TfrmEditCostSharing::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the grid are handled, and only while not browsing. Everything else,
  // including browse mode, keeps the default behaviour.
  if (watched != grid_ || event->type() != QEvent::KeyPress || editor_->mode() == accounting::TableMode::tmBrowse)
    return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  // Down on the last row, without Ctrl, appends a row. Returning true stops the grid from also
  // handling the key.
  if (key->key() == Qt::Key_Down && !ctrl && grid_->currentRow() == grid_->rowCount() - 1) {
    InsertRow(grid_->rowCount());
    return true;
  }
  if (key->key() == Qt::Key_Insert && ctrl) {
    // Inserts above the current row, or at the top when there is no current row.
    InsertRow(std::max(grid_->currentRow(), 0));
    return true;
  }
  if (key->key() == Qt::Key_Delete && ctrl) {
    RemoveRow();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool OpenCostSharingEditor(accounting::Accounting& acc, Messages& messages, QWidget* parent,
                           accounting::TableMode mode) {
  // The answer comes from the editor's `data_written`, not from the dialog result. A save followed
  // by Cancel still answers true.
  TfrmEditCostSharing window(acc, messages, parent);
  window.Start(mode);
  window.exec();
  return window.data_written();
}

}  // namespace qv::desktop
