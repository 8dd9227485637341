// The report generator's reactions: page and table changes, the filter
// lists, the files, and the preview.
#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "base/settings.h"
#include "db/table.h"
#include "desktop/aids/account_entry.h"
#include "desktop/aids/month_entry.h"
#include "desktop/aids/table_lookup.h"
#include "desktop/app/shell.h"
#include "desktop/reports/generator.h"
#include "desktop/widgets/error_list_window.h"
#include "desktop/widgets/form_widgets.h"
#include "reports/report_files.h"

namespace qv::desktop {
namespace {

using reports::ReportPage;

constexpr char kFilterEntryMime[] = "application/x-quorvant-filter-entry";
constexpr char kFilterFiles[] = "Accounts filter files (*.flt)";
constexpr char kErrorListLine[] = "Please correct these errors and then recalculate.";
constexpr const char* kDimComponents[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};

bool IsPage(int page, std::initializer_list<ReportPage> pages) {
  for (auto p : pages)
    if (static_cast<int>(p) == page) return true;
  return false;
}

// The first and the last key text of a register in `idxNo` order.
std::pair<QString, QString> EndsOf(accounting::Accounting& acc, int level) {
  auto& t = acc.table(reports::LedgerComponent(level));
  db::Table cursor(acc.database(), t.name(), t.def());
  cursor.Open();
  cursor.SetIndex("idxNo");
  if (cursor.IsEmpty()) return {};
  cursor.First();
  const QString first = Q(acc.codes().NumberToKeyText(level, cursor.AsInt("No")));
  cursor.Last();
  return {first, Q(acc.codes().NumberToKeyText(level, cursor.AsInt("No")))};
}

std::pair<QString, QString> VoucherEnds(accounting::Accounting& acc) {
  auto& t = acc.table("tblVoucher");
  db::Table cursor(acc.database(), t.name(), t.def());
  cursor.Open();
  cursor.SetIndex("idxNo");
  if (cursor.IsEmpty()) return {"0", "0"};
  cursor.First();
  const QString first = QString::number(cursor.AsInt("No"));
  cursor.Last();
  return {first, QString::number(cursor.AsInt("No"))};
}

}  // namespace

reports::ReportPage TfrmReports::page() const { return static_cast<ReportPage>(PageControl_->currentIndex()); }

int TfrmReports::ReportLevel() const { return reports::PageChoosesTable(page()) ? cmbSelTable_->currentIndex() : 0; }

void TfrmReports::PageControlChange(int p) {
  if (p < 0 || filling_) return;
  const ReportPage current = static_cast<ReportPage>(p);
  if (reports::PageChoosesTable(current)) {
    MoveToPage(table_panel_, p);
    MoveToPage(displayPanel_, p);
  } else if (current == ReportPage::kResult) {
    MoveToPage(displayPanel_, p);
  } else {
    displayPanel_->hide();
  }
  if (!reports::PageChoosesTable(current)) table_panel_->hide();
  const bool accounts = ReportLevel() == 0;
  const bool display_shown =
      accounts && !IsPage(p, {ReportPage::kStatus, ReportPage::kResult, ReportPage::kExportGroups});
  lbl_display_->setVisible(display_shown);
  cmbSelectAcc_->setVisible(display_shown);
  TakeNumberRange();
  filterPanel_->setVisible(reports::PageShowsFilter(current, ReportLevel()));
  if (current == ReportPage::kExportGroups) {
    ed_exp_code_->setText(Q(reports::ExportGroupText(shell_.acc())));
    ResetFilterLists();
    if (std::filesystem::exists(ExportFilterPath())) LoadFilterFrom(Q(ExportFilterPath()));
  }
  FillCurrencyList();
  if (IsPage(p, {ReportPage::kVouchers, ReportPage::kTransactions})) {
    MoveToPage(voucherPanel_, p);
    const auto [first, last] = VoucherEnds(shell_.acc());
    ed_from_voucher_->setText(first);
    ed_to_voucher_->setText(last);
  } else {
    voucherPanel_->hide();
  }
  const bool periods =
      !IsPage(p, {ReportPage::kVouchers, ReportPage::kTransactions, ReportPage::kAccountingPlan, ReportPage::kBudget});
  if (periods) MoveToPage(periodsPanel_, p);
  else periodsPanel_->hide();
  if (IsPage(p, {ReportPage::kStatement, ReportPage::kGeneralLedger, ReportPage::kBalances, ReportPage::kBudget})) {
    MoveToPage(numbersPanel_, p);
    fra_to_acc_->setVisible(!(current == ReportPage::kStatement && !btnMultiAcc_->isChecked()));
  } else {
    numbersPanel_->hide();
  }
  if (IsPage(p, {ReportPage::kStatus, ReportPage::kResult})) MoveToPage(detailPanel_, p);
  else detailPanel_->hide();
  // The pages take over the filter panel's room (or give it back) at once.
  layout()->activate();
}

void TfrmReports::cmbSelTableChange(int) {
  fra_from_acc_->SetText({});
  fra_to_acc_->SetText({});
  cmbSelectAcc_->setCurrentIndex(0);
  PageControlChange(PageControl_->currentIndex());
}

void TfrmReports::TakeNumberRange() {
  auto& acc = shell_.acc();
  const int level = ReportLevel();
  const std::string component = reports::LedgerComponent(level);
  auto record_text = [&acc, component](const db::Record& r) { return Q(acc.display_texts().NoNameText(component, r)); };
  fra_from_acc_->Setup("From account", acc.table(component), acc.codes().IsAlphaLevelNo(level), record_text,
                       record_text);
  fra_to_acc_->Setup("To account", acc.table(component), acc.codes().IsAlphaLevelNo(level), record_text, record_text);
  const auto [first, last] = EndsOf(acc, level);
  fra_from_acc_->SetText(first);
  fra_to_acc_->SetText(last);
}

void TfrmReports::FillCurrencyList() {
  const bool short_list = reports::PageUsesShortCurrencyList(page());
  cmbCurrency_->clear();
  for (const auto& code : shell_.acc().display_currency().FillCurrencyList(short_list)) cmbCurrency_->addItem(Q(code));
  const int current = shell_.acc().display_currency().DisplayCurrency();
  cmbCurrency_->setCurrentIndex(short_list ? (current != 0 && cmbCurrency_->count() > 1 ? 1 : 0) : current);
  cmbCurrencyChange(cmbCurrency_->currentIndex());
}

void TfrmReports::cmbCurrencyChange(int index) {
  auto& acc = shell_.acc();
  if (index < 0) return;
  const bool short_list = reports::PageUsesShortCurrencyList(page());
  const int currency = index == 0 ? 0 : short_list ? acc.state.updated_currency : index;
  acc.display_currency().SetDisplayCurrency(currency, false);
}

void TfrmReports::cmbLanguageChange(int index) {
  shell_.acc().state.acc_lang = index;
  TakeNumberRange();
}

void TfrmReports::ResetFilterLists() {
  for (auto* list : filter_lists_) {
    list->clear();
    list->addItem(reports::kAllEntry);
  }
}

void TfrmReports::AddFilterEntry(int level_index, const QString& entry) {
  auto* list = filter_lists_[level_index];
  if (list->count() > 0) {
    const QString first = list->item(0)->text();
    if (first == reports::kAllEntry || first == reports::kOnlyEmptyEntry) delete list->takeItem(0);
  }
  list->addItem(entry);
}

void TfrmReports::RemoveCurrentEntry(int level_index) {
  auto* list = filter_lists_[level_index];
  auto* item = list->currentItem();
  if (!item || item->text() == reports::kAllEntry) return;
  delete list->takeItem(list->row(item));
  if (list->count() == 0) list->addItem(reports::kAllEntry);
}

bool TfrmReports::HandleListEvent(int level_index, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete) return false;
      RemoveCurrentEntry(level_index);
      return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      // A record of the lookup list, and only from the level this list holds.
      const QString text = QString::fromUtf8(drag->mimeData()->data(kLookupRecordMime));
      if (!text.isEmpty() && text.section(';', 0, 0).toInt() == level_index) drag->acceptProposedAction();
      else drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString text = QString::fromUtf8(drop->mimeData()->data(kLookupRecordMime));
      if (text.isEmpty() || text.section(';', 0, 0).toInt() != level_index) return true;
      const qint64 number = text.section(';', 1, 1).toLongLong();
      AddFilterEntry(level_index, Q(shell_.acc().codes().LUDimName(kDimComponents[level_index], number, false, true)));
      drop->acceptProposedAction();
      return true;
    }
    default: return false;
  }
}

bool TfrmReports::eventFilter(QObject* watched, QEvent* event) {
  for (int k = 0; k < recalc::kFilterLists; ++k)
    if (filter_lists_[k] && (watched == filter_lists_[k] || watched == filter_lists_[k]->viewport())) {
      // An entry dragged out of a list starts here; the panel and the buttons take it back.
      if (event->type() == QEvent::DragEnter && static_cast<QDropEvent*>(event)->source() == filter_lists_[k]) {
        static_cast<QDropEvent*>(event)->ignore();
        return true;
      }
      return HandleListEvent(k, event);
    }
  if (lookup_ && watched == lookup_->grid() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && lookup_->level_index() >= 0) {
    RemoveCurrentEntry(lookup_->level_index());
    return true;
  }
  const bool bin = watched == filterPanel_ ||
                   std::find(filter_buttons_.begin(), filter_buttons_.end(), watched) != filter_buttons_.end();
  if (bin && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
    auto* drop = static_cast<QDropEvent*>(event);
    auto* source = qobject_cast<QListWidget*>(drop->source());
    if (!source) return false;
    const auto it = std::find(filter_lists_.begin(), filter_lists_.end(), source);
    if (it == filter_lists_.end()) return false;
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) RemoveCurrentEntry(static_cast<int>(it - filter_lists_.begin()));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmReports::btnSelectClick(int level_index) {
  if (!lookup_) {
    lookup_ = std::make_unique<TfrmLookUp>(shell_.acc(), this);
    connect(lookup_.get(), &TfrmLookUp::recordPicked, this, [this](int level, qint64 number, const QString&) {
      AddFilterEntry(level, Q(shell_.acc().codes().LUDimName(kDimComponents[level], number, false, true)));
    });
    // Delete in the lookup list takes the current entry off the list of its level.
    lookup_->grid()->installEventFilter(this);
  }
  lookup_->SetLevel(level_index);
  lookup_->show();
  lookup_->raise();
}

reports::FilterLists TfrmReports::FilterListTexts() const {
  reports::FilterLists lists;
  for (int k = 0; k < recalc::kFilterLists; ++k)
    for (int i = 0; i < filter_lists_[k]->count(); ++i)
      lists[k].push_back(filter_lists_[k]->item(i)->text().toStdString());
  return lists;
}

void TfrmReports::SetFilterLists(const reports::FilterLists& lists) {
  for (int k = 0; k < recalc::kFilterLists; ++k) {
    filter_lists_[k]->clear();
    for (const auto& entry : lists[k]) filter_lists_[k]->addItem(Q(entry));
    if (filter_lists_[k]->count() == 0) filter_lists_[k]->addItem(reports::kAllEntry);
  }
}

bool TfrmReports::LoadFilterFrom(const QString& path) {
  auto lists = reports::ReadFilterFile(path.toStdString());
  if (!lists) {
    shell_.messages().Error(lists.error());
    return false;
  }
  SetFilterLists(*lists);
  return true;
}

bool TfrmReports::SaveFilterTo(const QString& path) {
  auto written = reports::WriteFilterFile(path.toStdString(), FilterListTexts());
  if (!written) shell_.messages().Error(written.error());
  return written.ok();
}

bool TfrmReports::WriteBudgetListTo(const QString& path) {
  auto written = reports::WriteBudgetList(shell_.acc(), path.toStdString());
  if (!written) shell_.messages().Error(written.error());
  return written.ok();
}

bool TfrmReports::WriteCorporateFileTo(const QString& path) {
  btnPreviewClick();
  auto written = reports::WriteCorporateFile(shell_.acc(), path.toStdString());
  if (!written) shell_.messages().Error(written.error());
  return written.ok();
}

std::string TfrmReports::ExportFilterPath() const {
  const std::string folder = std::filesystem::path(shell_.settings_path()).parent_path().string();
  return reports::ExportFilterPath(folder, shell_.acc().prefix());
}

void TfrmReports::btnLoadFilterClick() {
  const QString path = QFileDialog::getOpenFileName(this, "Load filter", QString(), kFilterFiles);
  if (!path.isEmpty()) LoadFilterFrom(path);
}

void TfrmReports::btnSaveFilterClick() {
  QString path = QFileDialog::getSaveFileName(this, "Save current filter", QString(), kFilterFiles);
  if (path.isEmpty()) return;
  if (!path.endsWith(".flt", Qt::CaseInsensitive)) path += ".flt";
  SaveFilterTo(path);
}

void TfrmReports::btnBudgetListClick() {
  const QString start = Q((std::filesystem::path(DocumentsFolder()) / "budget.csv").string());
  const QString path = QFileDialog::getSaveFileName(this, "Budget list", start, "Text files (*.csv)");
  if (!path.isEmpty()) WriteBudgetListTo(path);
}

void TfrmReports::btnCorporateClick() {
  const QString start = Q((std::filesystem::path(DocumentsFolder()) / "corporate.csv").string());
  const QString path = QFileDialog::getSaveFileName(this, "Make Corporate file", start, "Text files (*.csv)");
  if (!path.isEmpty()) WriteCorporateFileTo(path);
}

void TfrmReports::btnExportFilterClick() { SaveFilterTo(Q(ExportFilterPath())); }

void TfrmReports::btnSelectBudgetsClick() {
  auto& acc = shell_.acc();
  ResetFilterLists();
  QDialog dialog(this);
  dialog.setObjectName("frmSelBudg");
  dialog.setWindowTitle("Select budget(s) to print result reports....");
  auto* layout = new QVBoxLayout(&dialog);
  auto* grid = new QTableWidget(&dialog);
  grid->setObjectName("grdBudgets");
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  static const char* const kFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};
  QStringList headings;
  for (int k = 0; k < recalc::kFilterLists; ++k)
    headings << Q(acc.codes().LevelCaption(acc.state.acc_lang, k + 2, false));
  headings << "Name"
           << "Total budget";
  grid->setColumnCount(headings.size());
  grid->setHorizontalHeaderLabels(headings);
  auto& t = acc.table("tblBudgetM");
  db::Table masters(acc.database(), t.name(), t.def());
  masters.Open();
  masters.SetIndex("idxAllDims");
  std::vector<db::Record> rows;
  for (masters.First(); !masters.Eof() && !masters.IsEmpty(); masters.Next()) rows.push_back(masters.record());
  grid->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int k = 0; k < recalc::kFilterLists; ++k)
      if (!rows[r].IsNull(kFields[k]))
        grid->setItem(r, k, new QTableWidgetItem(Q(acc.codes().NumberToKeyText(k + 2, rows[r].AsInt(kFields[k])))));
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
  for (const auto& range : grid->selectedRanges())
    for (int r = range.topRow(); r <= range.bottomRow(); ++r)
      for (int k = 0; k < recalc::kFilterLists; ++k)
        if (acc.codes().ShowLevelControls(k) && !rows[r].IsNull(kFields[k]))
          AddFilterEntry(k, Q(acc.codes().LUDimName(kDimComponents[k], rows[r].AsInt(kFields[k]), false, true)));
}

reports::ReportRequest TfrmReports::BuildRequest() const {
  reports::ReportRequest r;
  r.page = page();
  r.table_level = reports::PageChoosesTable(r.page) ? cmbSelTable_->currentIndex() : 0;
  r.from_text = fra_from_acc_->text().toStdString();
  r.to_text = fra_to_acc_->text().toStdString();
  r.from_period = fra_from_period_->period();
  r.to_period = fra_to_period_->period();
  r.display = static_cast<reports::DisplaySelection>(std::max(0, cmbSelectAcc_->currentIndex()));
  r.used_only = ckUsedOnly_->isChecked();
  r.single_account = !btnMultiAcc_->isChecked();
  r.filter_entries = FilterListTexts();
  r.filter_panel_shown = filterPanel_->isVisibleTo(const_cast<TfrmReports*>(this));
  r.language = cmb_language_->currentIndex();
  r.currency_entry = cmbCurrency_->currentIndex() < 0 ? 0 : cmbCurrency_->currentIndex();
  r.status_debcred = rb_deb_crd_accounts_->isChecked();
  r.detail_level = cmbLevels_->currentIndex();
  r.from_voucher = ed_from_voucher_->text().toLongLong();
  r.to_voucher = ed_to_voucher_->text().toLongLong();
  r.criterion = static_cast<reports::VoucherCriterion>(std::max(0, cmb_criteria_->currentIndex()));
  r.sorted_by_groups = ck_sorted_groups_->isChecked();
  r.export_code = ed_exp_code_->text().toUpper().toStdString();
  r.all_offices = (r.page == ReportPage::kBalances && ck_all_offices_[0]->isChecked()) ||
                  (r.page == ReportPage::kResult && ck_all_offices_[1]->isChecked());
  return r;
}

void TfrmReports::btnPreviewClick() {
  auto& acc = shell_.acc();
  const auto request = BuildRequest();
  if (request.page == ReportPage::kExportGroups) reports::StoreExportGroupText(acc, request.export_code);
  errors_ = std::make_unique<ErrorListWindow>(this);
  reports::PreparedReport prepared;
  const auto refusal = preparation_->Prepare(request, db::Now(), prepared);
  if (refusal) {
    if (refusal->text.empty()) errors_->ShowModal(kErrorListLine);
    else if (refusal->warning) shell_.messages().Warning(refusal->text);
    else shell_.messages().Error(refusal->text);
    return;
  }
  const ReportPreview* preview = FindReportPreview(request.page);
  if (!preview) {
    shell_.messages().Information(kReportNotAvailable);
    return;
  }
  in_preview_ = true;
  try {
    (*preview)(this, prepared, preparation_->tables());
  } catch (...) {
    in_preview_ = false;
    throw;
  }
  in_preview_ = false;
}

void TfrmReports::done(int result) {
  // The window stays open while a report it started is shown.
  if (in_preview_) return;
  auto& acc = shell_.acc();
  acc.codes().SetExportNumbers(false);
  if (lookup_) lookup_->close();
  (void)used_only_before_;
  QDialog::done(result);
}

}  // namespace qv::desktop
