/*
 * Provides a panel of four filter lists, one per organisation level, each with a select button.
 * Entries come from a lookup window (picked or dragged records), from a budget selection dialog,
 * or from a filter file read through reports::FilterLists. A list never stays empty: it falls back
 * to the "all" placeholder. One event filter handles Delete, drags from the lookup into a list,
 * and drags from a list onto the panel or a button, which remove the entry. The lookup window is
 * created on first use and reused.
 */
#include "desktop/reports/report_filter_panel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "views/view_filters.h"
#include "desktop/aids/table_lookup.h"
#include "desktop/app/shell.h"
#include "desktop/widgets/form_widgets.h"
#include "reports/register_ranges.h"
#include "reports/report_request.h"

namespace qv::desktop {
namespace {

// The four arrays are indexed by level index k, like `lists_` and `buttons_`.
constexpr const char* kFilterListNames[] = {"FiltDepts", "FiltDim1", "FiltDim2", "FiltDim3"};
constexpr const char* kFilterButtonNames[] = {"btnSelDepts", "btnSelDim1", "btnSelDim2", "btnSelDim3"};
constexpr char kFilterFiles[] = "Accounts filter files (*.flt)";
// Component names passed to LUDimName to build an entry's text.
constexpr const char* kDimComponents[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};

}  // namespace

ReportFilterPanel::ReportFilterPanel(Shell& shell, QWidget* parent) : QWidget(parent), shell_(shell) {
  auto& acc = shell_.acc();
  setObjectName("pnlFilter");
  setAcceptDrops(true);
  // The panel filters its own events, so list entries dropped on its background reach eventFilter.
  installEventFilter(this);
  auto* grid = new QHBoxLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  for (int k = 0; k < recalc::kFilterLists; ++k) {
    auto* column = new QVBoxLayout;
    // List k uses level k + 2 for captions and key texts.
    const std::string caption = acc.codes().LevelCaption(acc.state.prog_lang, k + 2, false);
    buttons_[k] = NamedButton(this, kFilterButtonNames[k], Q("Select " + caption));
    buttons_[k]->setAcceptDrops(true);
    // Buttons accept drops and are filtered, so dropping a list entry on a button removes it.
    buttons_[k]->installEventFilter(this);
    connect(buttons_[k], &QPushButton::clicked, this, [this, k] { OpenLookup(k); });
    lists_[k] = new QListWidget(this);
    lists_[k]->setObjectName(kFilterListNames[k]);
    lists_[k]->setDragEnabled(true);
    lists_[k]->setAcceptDrops(true);
    lists_[k]->setDragDropMode(QAbstractItemView::DragDrop);
    lists_[k]->installEventFilter(this);
    // Key presses arrive at the list itself, while drag and drop events arrive at its viewport, so
    // both are filtered.
    lists_[k]->viewport()->installEventFilter(this);
    column->addWidget(buttons_[k]);
    column->addWidget(lists_[k]);
    // Only the levels in use; "&Load filter " and "&Save current filter" go with the department.
    const bool shown = acc.codes().ShowLevelControls(k);
    buttons_[k]->setVisible(shown);
    lists_[k]->setVisible(shown);
    if (k == 0) {
      auto* load = NamedButton(this, "btnLoadFilter", "&Load filter ");
      auto* save = NamedButton(this, "btnSaveFilter", "&Save current filter");
      connect(load, &QPushButton::clicked, this, &ReportFilterPanel::LoadClick);
      connect(save, &QPushButton::clicked, this, &ReportFilterPanel::SaveClick);
      load->setVisible(shown);
      save->setVisible(shown);
      column->addWidget(load);
      column->addWidget(save);
    }
    grid->addLayout(column);
  }
}

ReportFilterPanel::~ReportFilterPanel() = default;

QString ReportFilterPanel::EntryOf(int level_index, qint64 number) const {
  return Q(shell_.acc().codes().LUDimName(kDimComponents[level_index], number, false, true));
}

void ReportFilterPanel::CloseLookup() {
  if (lookup_) lookup_->close();
}

void ReportFilterPanel::Reset() {
  for (auto* list : lists_) {
    list->clear();
    list->addItem(reports::kAllEntry);
  }
}

void ReportFilterPanel::AddEntry(int level_index, const QString& entry) {
  auto* list = lists_[level_index];
  if (list->count() > 0) {
    const QString first = list->item(0)->text();
    // A leading placeholder ("all" or "only empty") gives way to the first real entry, so ["all"]
    // plus X becomes [X]. Duplicates are not checked.
    if (first == reports::kAllEntry || first == reports::kOnlyEmptyEntry) delete list->takeItem(0);
  }
  list->addItem(entry);
}

void ReportFilterPanel::RemoveCurrentEntry(int level_index) {
  auto* list = lists_[level_index];
  auto* item = list->currentItem();
  // The "all" entry cannot be removed. Removing the last real entry brings it back.
  if (!item || item->text() == reports::kAllEntry) return;
  delete list->takeItem(list->row(item));
  if (list->count() == 0) list->addItem(reports::kAllEntry);
}

bool ReportFilterPanel::HandleListEvent(int level_index, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // Other keys are passed on to the list.
      if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete) return false;
      RemoveCurrentEntry(level_index);
      return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      // A record of the lookup list, and only from the level this list holds.
      const QString text = QString::fromUtf8(drag->mimeData()->data(kLookupRecordMime));
      // The record text is "level;number": for example, "2;15" is accepted only by list 2 and adds
      // the entry for record 15.
      if (!text.isEmpty() && text.section(';', 0, 0).toInt() == level_index) drag->acceptProposedAction();
      else drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString text = QString::fromUtf8(drop->mimeData()->data(kLookupRecordMime));
      // A mismatched drop is consumed without adding anything.
      if (text.isEmpty() || text.section(';', 0, 0).toInt() != level_index) return true;
      const qint64 number = text.section(';', 1, 1).toLongLong();
      AddEntry(level_index, EntryOf(level_index, number));
      drop->acceptProposedAction();
      return true;
    }
    default: return false;
  }
}

bool ReportFilterPanel::eventFilter(QObject* watched, QEvent* event) {
  for (int k = 0; k < recalc::kFilterLists; ++k)
    if (lists_[k] && (watched == lists_[k] || watched == lists_[k]->viewport())) {
      // An entry dragged out of a list starts here; the panel and the buttons take it back.
      if (event->type() == QEvent::DragEnter && static_cast<QDropEvent*>(event)->source() == lists_[k]) {
        static_cast<QDropEvent*>(event)->ignore();
        return true;
      }
      return HandleListEvent(k, event);
    }
  // Delete in the lookup grid removes the current entry of the level the lookup shows, when it has
  // one.
  if (lookup_ && watched == lookup_->grid() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && lookup_->level_index() >= 0) {
    RemoveCurrentEntry(lookup_->level_index());
    return true;
  }
  // The panel and its buttons act as a bin: a drag from one of the lists is accepted, and dropping
  // it removes that list's current entry.
  const bool bin = watched == this || std::find(buttons_.begin(), buttons_.end(), watched) != buttons_.end();
  if (bin && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
    auto* drop = static_cast<QDropEvent*>(event);
    auto* source = qobject_cast<QListWidget*>(drop->source());
    // Drags from anywhere else fall through unhandled.
    if (!source) return false;
    const auto it = std::find(lists_.begin(), lists_.end(), source);
    if (it == lists_.end()) return false;
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) RemoveCurrentEntry(static_cast<int>(it - lists_.begin()));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ReportFilterPanel::OpenLookup(int level_index) {
  // The lookup is created on first use, owned by the panel and parented to its window.
  if (!lookup_) {
    lookup_ = std::make_unique<TfrmLookUp>(shell_.acc(), window());
    connect(lookup_.get(), &TfrmLookUp::recordPicked, this,
            [this](int level, qint64 number, const QString&) { AddEntry(level, EntryOf(level, number)); });
    // Delete in the lookup list takes the current entry off the list of its level.
    lookup_->grid()->installEventFilter(this);
  }
  // The same window switches to the level of the button pressed.
  lookup_->SetLevel(level_index);
  lookup_->show();
  lookup_->raise();
}

reports::FilterLists ReportFilterPanel::Texts() const {
  reports::FilterLists lists;
  for (int k = 0; k < recalc::kFilterLists; ++k)
    for (int i = 0; i < lists_[k]->count(); ++i) lists[k].push_back(lists_[k]->item(i)->text().toStdString());
  return lists;
}

void ReportFilterPanel::SetTexts(const reports::FilterLists& lists) {
  for (int k = 0; k < recalc::kFilterLists; ++k) {
    lists_[k]->clear();
    for (const auto& entry : lists[k]) lists_[k]->addItem(Q(entry));
    // A level with no entries in the loaded data gets the "all" entry.
    if (lists_[k]->count() == 0) lists_[k]->addItem(reports::kAllEntry);
  }
}

bool ReportFilterPanel::LoadFrom(const QString& path) {
  auto lists = reports::ReadFilterFile(path.toStdString());
  if (!lists) {
    // On a read failure the lists are left unchanged.
    shell_.messages().Error(lists.error());
    return false;
  }
  SetTexts(*lists);
  return true;
}

bool ReportFilterPanel::SaveTo(const QString& path) {
  auto written = reports::WriteFilterFile(path.toStdString(), Texts());
  if (!written) shell_.messages().Error(written.error());
  return written.ok();
}

void ReportFilterPanel::LoadClick() {
  const QString path = QFileDialog::getOpenFileName(window(), "Load filter", QString(), kFilterFiles);
  if (!path.isEmpty()) LoadFrom(path);
}

void ReportFilterPanel::SaveClick() {
  QString path = QFileDialog::getSaveFileName(window(), "Save current filter", QString(), kFilterFiles);
  if (path.isEmpty()) return;
  // A missing extension is added: "a" becomes "a.flt", while "a.FLT" is kept.
  if (!path.endsWith(".flt", Qt::CaseInsensitive)) path += ".flt";
  SaveTo(path);
}

void ReportFilterPanel::ChooseBudgets() {
  auto& acc = shell_.acc();
  // The lists are reset before the dialog opens, so cancelling leaves every list at "all".
  Reset();
  QDialog dialog(window());
  dialog.setObjectName("frmSelBudg");
  dialog.setWindowTitle("Select budget(s) to print result reports....");
  auto* layout = new QVBoxLayout(&dialog);
  auto* grid = new QTableWidget(&dialog);
  grid->setObjectName("grdBudgets");
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Budget header fields for the four levels, indexed by level index.
  static const char* const kFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};
  QStringList headings;
  for (int k = 0; k < recalc::kFilterLists; ++k)
    headings << Q(acc.codes().LevelCaption(acc.state.acc_lang, k + 2, false));
  headings << "Name"
           << "Total budget";
  grid->setColumnCount(headings.size());
  grid->setHorizontalHeaderLabels(headings);
  const std::vector<db::Record> rows = reports::BudgetHeaders(acc);
  grid->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int k = 0; k < recalc::kFilterLists; ++k)
      if (!rows[r].IsNull(kFields[k]))
        grid->setItem(r, k, new QTableWidgetItem(Q(acc.codes().NumberToKeyText(k + 2, rows[r].AsInt(kFields[k])))));
    // Columns 4 and 5 follow the four level columns.
    grid->setItem(r, 4, new QTableWidgetItem(Q(acc.display_texts().NameText("tblBudgetM", rows[r]))));
    grid->setItem(r, 5, new QTableWidgetItem(Q(acc.display_texts().BudgetResultText(rows[r]))));
  }
  for (int k = 0; k < recalc::kFilterLists; ++k) grid->setColumnHidden(k, !acc.codes().ShowLevelControls(k));
  grid->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
  layout->addWidget(grid);
  auto* buttons = new QDialogButtonBox(&dialog);
  auto* copy = buttons->addButton("Copy &Selection", QDialogButtonBox::AcceptRole);
  copy->setObjectName("btnCopySelection");
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(640, 360);
  if (dialog.exec() != QDialog::Accepted) return;
  // Each selected row adds its non-null values for the levels in use. Two budgets of the same
  // department add that department twice.
  for (const auto& range : grid->selectedRanges())
    for (int r = range.topRow(); r <= range.bottomRow(); ++r)
      for (int k = 0; k < recalc::kFilterLists; ++k)
        if (acc.codes().ShowLevelControls(k) && !rows[r].IsNull(kFields[k]))
          AddEntry(k, EntryOf(k, rows[r].AsInt(kFields[k])));
}

}  // namespace qv::desktop
