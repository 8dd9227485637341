/*
 * Builds the table lookup dialog: a level list holding the dimension levels in use, a row grid
 * backed by a lazily reading model over a private cursor on the chosen level's table, a hint and a
 * Close button. Choosing a level in the list calls SetLevel, which opens a new cursor and model
 * and replaces the old pair. The Insert key on the grid (caught by the event filter) and a double
 * click both go to PickCurrent, which emits recordPicked with the current row's level index,
 * number and key text. A drag asks the model for mime data, which DragText fills with the same
 * three values joined by semicolons.
 */
#include "desktop/aids/table_lookup.h"

#include <functional>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "desktop/models/lazy_table_model.h"
#include "desktop/widgets/window_layout.h"

namespace qv::desktop {
namespace {

// Table names indexed by level index 0..3; SetLevel reads it only after checking that the index is
// in that range.
constexpr const char* kDimTables[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};

// The rows of the list may be dragged to the filter lists of another window.
class DraggableRows : public LazyTableModel {
 public:
  // drag_text_ maps a row number to the text placed in a drag; the dialog passes a lambda that
  // calls its DragText.
  DraggableRows(db::Table& source, std::function<QString(int row)> drag_text, QObject* parent)
      : LazyTableModel(source, parent), drag_text_(std::move(drag_text)) {}
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    // Only valid indexes get the drag flag, so empty space in the grid starts no drag.
    return LazyTableModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
  }
  QStringList mimeTypes() const override { return {kLookupRecordMime}; }
  // Only the front index's row is used; the grid allows a single selected row, so every index of
  // the selection shares it. With nothing selected the result is null and no drag data is made.
  QMimeData* mimeData(const QModelIndexList& indexes) const override {
    if (indexes.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(kLookupRecordMime, drag_text_(indexes.front().row()).toUtf8());
    return data;
  }

 private:
  std::function<QString(int row)> drag_text_;
};

}  // namespace

TfrmLookUp::TfrmLookUp(accounting::Accounting& acc, QWidget* parent) : QDialog(parent), acc_(acc) {
  setObjectName("frmLookUp");
  setWindowTitle("Table lookup list");
  auto* layout = new QVBoxLayout(this);
  cmb_level_ = new QComboBox(this);
  cmb_level_->setObjectName("cmbLevel");
  // Each combo item keeps its level index (0..3) as item data, so a hidden level makes combo
  // position and level index differ. The caption is asked for level i + 2, the numbering the codes
  // use: index 1 (Dim1) is level 3.
  for (int i = 0; i < 4; ++i)
    if (acc.codes().ShowLevelControls(i))
      cmb_level_->addItem(QString::fromStdString(acc.codes().LevelCaption(acc.state.prog_lang, i + 2, false)), i);
  layout->addWidget(cmb_level_);
  grid_ = new QTableView(this);
  grid_->setObjectName("grdLookUp");
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  grid_->setDragEnabled(true);
  grid_->setDragDropMode(QAbstractItemView::DragOnly);
  layout->addWidget(grid_, 1);
  auto* hint = new QLabel("Transfer rows by pressing  <Insert> or use dragn'drop", this);
  hint->setObjectName("lblHint");
  layout->addWidget(hint);
  auto* row = new QHBoxLayout;
  auto* close_button = new QPushButton("Close", this);
  close_button->setObjectName("btnClose");
  close_button->setAutoDefault(false);
  row->addStretch();
  row->addWidget(close_button);
  layout->addLayout(row);

  connect(close_button, &QPushButton::clicked, this, &QDialog::close);
  // activated fires only on a person's choice, not on the setCurrentIndex inside SetLevel, so
  // SetLevel does not trigger itself again.
  connect(cmb_level_, &QComboBox::activated, this,
          [this](int index) { SetLevel(cmb_level_->itemData(index).toInt()); });
  connect(grid_, &QTableView::doubleClicked, this, &TfrmLookUp::PickCurrent);
  // The filter sees the grid's key presses before the grid does, so Insert can be taken there.
  grid_->installEventFilter(this);
  // The first level in use is shown at once; with no level in use the grid stays empty and model_
  // stays null.
  if (cmb_level_->count() > 0) SetLevel(cmb_level_->itemData(0).toInt());
  RememberGeometry(this, "TableLookup", {420, 480});
}

TfrmLookUp::~TfrmLookUp() {
  // The model reads through the cursor: it goes first.
  grid_->setModel(nullptr);
  // cursor_ is a member and is destroyed only after this body, so the cursor outlives the model
  // that reads it.
  delete model_;
}

void TfrmLookUp::SetLevel(int level_index) {
  // An out-of-range or unused level leaves the current level, cursor and model untouched.
  if (level_index < 0 || level_index > 3 || !acc_.codes().ShowLevelControls(level_index)) return;
  level_index_ = level_index;
  // findData turns the level index into the combo position, which differs from it when a level is
  // hidden.
  cmb_level_->setCurrentIndex(cmb_level_->findData(level_index));
  const std::string component = kDimTables[level_index];
  const int level = level_index + 2;
  auto& source = acc_.table(component);
  // A cursor of its own on the level's table, so the index set here does not touch the table
  // object acc_ hands out.
  auto cursor = std::make_unique<db::Table>(source.database(), source.name(), source.def());
  cursor->Open();
  // Alphanumeric levels are ordered by code, the others by number.
  cursor->SetIndex(acc_.codes().IsAlphaLevelNo(level) ? "idxCode" : "idxNo");
  auto* model = new DraggableRows(
      *cursor, [this](int row) { return DragText(row); }, this);
  model->SetColumns({
      {"No", "No",
       [this, level](const db::Record& r) {
         return QString::fromStdString(acc_.codes().NumberToKeyText(level, r.AsInt("No")));
       }},
      {"Name", "Name",
       [this, component](const db::Record& r) {
         return QString::fromStdString(acc_.display_texts().NameText(component, r));
       }},
  });
  model->Reload();
  // The grid takes the new model before the old one is deleted. The old cursor is released by the
  // move only after the old model that read it is gone.
  grid_->setModel(model);
  delete model_;
  model_ = model;
  cursor_ = std::move(cursor);
  // Selecting row 0 gives Insert and a drag a current row at once.
  if (model_->rowCount() > 0) grid_->selectRow(0);
  FitColumns(grid_, 1);
}

// Returns an empty string when there is no model or no record at the row. Example: level index 1
// and record number 42 give "1;42;" followed by the number's key text for level 3.
QString TfrmLookUp::DragText(int row) const {
  const db::Record* record = model_ ? model_->RecordAt(row) : nullptr;
  if (!record) return {};
  const std::int64_t number = record->AsInt("No");
  return QString("%1;%2;%3")
      .arg(level_index_)
      .arg(number)
      .arg(QString::fromStdString(acc_.codes().NumberToKeyText(level_index_ + 2, number)));
}

void TfrmLookUp::PickCurrent() {
  // Nothing is emitted without a model or without a record at the grid's current row.
  if (!model_) return;
  const db::Record* record = model_->RecordAt(grid_->currentIndex().row());
  if (!record) return;
  const std::int64_t number = record->AsInt("No");
  emit recordPicked(level_index_, number,
                    QString::fromStdString(acc_.codes().NumberToKeyText(level_index_ + 2, number)));
}

bool TfrmLookUp::eventFilter(QObject* watched, QEvent* event) {
  // Only Insert pressed on the grid is consumed; every other event goes on to the dialog's default
  // handling.
  if (watched == grid_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
    PickCurrent();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qv::desktop
