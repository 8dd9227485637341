// The report generator's reactions: page and table changes, the filter
// lists, the files, and the preview.
#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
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
#include "desktop/reports/report_filter_panel.h"
#include "desktop/widgets/error_list_window.h"
#include "desktop/widgets/form_widgets.h"
#include "reports/report_files.h"

namespace qv::desktop {
namespace {

using reports::ReportPage;

// Heading of the error list shown when the preparation refuses without a text of its own.
constexpr char kErrorListLine[] = "Please correct these errors and then recalculate.";

// True when the tab index equals one of the listed pages' enum values; tabs are added in enum
// order.
bool IsPage(int page, std::initializer_list<ReportPage> pages) {
  for (auto p : pages)
    if (static_cast<int>(p) == page) return true;
  return false;
}

}  // namespace

reports::ReportPage TfrmReports::page() const { return static_cast<ReportPage>(PageControl_->currentIndex()); }

// Only pages that choose a table take their level from the table combo; every other page reports
// level 0.
int TfrmReports::ReportLevel() const {
  return reports::PageChoosesTable(page()) ? ranges_.cmbSelTable->currentIndex() : 0;
}

void TfrmReports::PageControlChange(int p) {
  // -1 comes from a tab widget with no current tab; during FormShow the call is ignored and made
  // again at its end.
  if (p < 0 || filling_) return;
  const ReportPage current = static_cast<ReportPage>(p);
  if (reports::PageChoosesTable(current)) {
    MoveToPage(ranges_.table_panel, p);
    MoveToPage(ranges_.displayPanel, p);
  } else if (current == ReportPage::kResult) {
    MoveToPage(ranges_.displayPanel, p);
  } else {
    ranges_.displayPanel->hide();
  }
  // The table panel, moved above for the pages that choose a table, is hidden on every other page.
  if (!reports::PageChoosesTable(current)) ranges_.table_panel->hide();
  const bool accounts = ReportLevel() == 0;
  // The display selection shows only at level 0 and never on Status, Result or Export groups, even
  // when the display panel sits on the page.
  const bool display_shown =
      accounts && !IsPage(p, {ReportPage::kStatus, ReportPage::kResult, ReportPage::kExportGroups});
  ranges_.lbl_display->setVisible(display_shown);
  ranges_.cmbSelectAcc->setVisible(display_shown);
  // The number range follows the level just found, which also decides whether the filter panel
  // shows.
  TakeNumberRange();
  filter_->setVisible(reports::PageShowsFilter(current, ReportLevel()));
  if (current == ReportPage::kExportGroups) {
    ed_exp_code_->setText(Q(reports::ExportGroupText(shell_.acc())));
    filter_->Reset();
    // On the Export groups page the filter lists are emptied and refilled from the saved export
    // filter when that file exists; otherwise they stay empty.
    if (std::filesystem::exists(ExportFilterPath())) filter_->LoadFrom(Q(ExportFilterPath()));
  }
  // Refilled on every page change, because some pages use the short currency list and others the
  // full one.
  FillCurrencyList();
  if (IsPage(p, {ReportPage::kVouchers, ReportPage::kTransactions})) {
    MoveToPage(ranges_.voucherPanel, p);
    ranges_.TakeVoucherRange();
  } else {
    ranges_.voucherPanel->hide();
  }
  const bool periods =
      !IsPage(p, {ReportPage::kVouchers, ReportPage::kTransactions, ReportPage::kAccountingPlan, ReportPage::kBudget});
  if (periods) MoveToPage(ranges_.periodsPanel, p);
  else ranges_.periodsPanel->hide();
  if (IsPage(p, {ReportPage::kStatement, ReportPage::kGeneralLedger, ReportPage::kBalances, ReportPage::kBudget})) {
    MoveToPage(ranges_.numbersPanel, p);
    // The "to" field is hidden only on the Statement page while the multiple-accounts switch is
    // off; on the other three pages it always shows.
    ranges_.fra_to_acc->setVisible(!(current == ReportPage::kStatement && !btnMultiAcc_->isChecked()));
  } else {
    ranges_.numbersPanel->hide();
  }
  if (IsPage(p, {ReportPage::kStatus, ReportPage::kResult})) MoveToPage(ranges_.detailPanel, p);
  else ranges_.detailPanel->hide();
  // The pages take over the filter panel's room (or give it back) at once.
  layout()->activate();
}

void TfrmReports::cmbSelTableChange(int) {
  // A new table clears the account range and the display choice, then the page change runs again
  // so panels and filter follow the new level.
  ranges_.fra_from_acc->SetText({});
  ranges_.fra_to_acc->SetText({});
  ranges_.cmbSelectAcc->setCurrentIndex(0);
  PageControlChange(PageControl_->currentIndex());
}

void TfrmReports::TakeNumberRange() { ranges_.TakeNumberRange(ReportLevel()); }

void TfrmReports::FillCurrencyList() {
  const bool short_list = reports::PageUsesShortCurrencyList(page());
  cmbCurrency_->clear();
  for (const auto& code : shell_.acc().display_currency().FillCurrencyList(short_list)) cmbCurrency_->addItem(Q(code));
  const int current = shell_.acc().display_currency().DisplayCurrency();
  // On the short list entry 1 stands for any non-native display currency, when the list has one;
  // on the full list the entry index is the currency number, so a display currency of 2 selects
  // entry 2 there but entry 1 on the short list.
  cmbCurrency_->setCurrentIndex(short_list ? (current != 0 && cmbCurrency_->count() > 1 ? 1 : 0) : current);
  // setCurrentIndex does not emit activated, so the choice is applied here directly.
  cmbCurrencyChange(cmbCurrency_->currentIndex());
}

void TfrmReports::cmbCurrencyChange(int index) {
  auto& acc = shell_.acc();
  if (index < 0) return;
  const bool short_list = reports::PageUsesShortCurrencyList(page());
  // Entry 0 is the native currency; on the short list any other entry means the recalculated
  // currency in updated_currency (entry 1 with updated_currency 3 gives 3); on the full list the
  // index is the currency number.
  const int currency = index == 0 ? 0 : short_list ? acc.state.updated_currency : index;
  acc.display_currency().SetDisplayCurrency(currency, false);
}

void TfrmReports::cmbLanguageChange(int index) {
  shell_.acc().state.acc_lang = index;
  TakeNumberRange();
}

QListWidget* TfrmReports::filter_list(int level_index) const { return filter_->list(level_index); }
TfrmLookUp* TfrmReports::lookup() const { return filter_->lookup(); }
void TfrmReports::AddFilterEntry(int level_index, const QString& entry) { filter_->AddEntry(level_index, entry); }
bool TfrmReports::LoadFilterFrom(const QString& path) { return filter_->LoadFrom(path); }
bool TfrmReports::SaveFilterTo(const QString& path) { return filter_->SaveTo(path); }

bool TfrmReports::WriteBudgetListTo(const QString& path) {
  auto written = reports::WriteBudgetList(shell_.acc(), path.toStdString());
  if (!written) shell_.messages().Error(written.error());
  return written.ok();
}

bool TfrmReports::WriteCorporateFileTo(const QString& path) {
  // btnPreviewClick returns nothing, so the file is written after it however the preview ended.
  btnPreviewClick();
  auto written = reports::WriteCorporateFile(shell_.acc(), path.toStdString());
  if (!written) shell_.messages().Error(written.error());
  return written.ok();
}

std::string TfrmReports::ExportFilterPath() const {
  // The settings file's folder and the accounting's prefix give each accounting its own export
  // filter file there.
  const std::string folder = std::filesystem::path(shell_.settings_path()).parent_path().string();
  return reports::ExportFilterPath(folder, shell_.acc().prefix());
}

void TfrmReports::btnBudgetListClick() {
  const QString start = Q((std::filesystem::path(DocumentsFolder()) / "budget.csv").string());
  const QString path = QFileDialog::getSaveFileName(this, "Budget list", start, "Text files (*.csv)");
  // A cancelled dialog gives an empty path, and nothing is written.
  if (!path.isEmpty()) WriteBudgetListTo(path);
}

void TfrmReports::btnCorporateClick() {
  const QString start = Q((std::filesystem::path(DocumentsFolder()) / "corporate.csv").string());
  const QString path = QFileDialog::getSaveFileName(this, "Make Corporate file", start, "Text files (*.csv)");
  if (!path.isEmpty()) WriteCorporateFileTo(path);
}

// The saved lists are read back by PageControlChange the next time the Export groups page opens.
void TfrmReports::btnExportFilterClick() { filter_->SaveTo(Q(ExportFilterPath())); }

reports::ReportRequest TfrmReports::BuildRequest() const {
  reports::ReportRequest r;
  r.page = page();
  r.table_level = ReportLevel();
  ranges_.FillRequest(r);
  r.single_account = !btnMultiAcc_->isChecked();
  r.filter_entries = filter_->Texts();
  // isVisibleTo(this) tells whether PageControlChange left the panel shown, whether or not the
  // dialog is on screen; it takes a non-const pointer, hence the cast.
  r.filter_panel_shown = filter_->isVisibleTo(const_cast<TfrmReports*>(this));
  r.language = cmb_language_->currentIndex();
  // An empty currency list (index -1) is sent as entry 0.
  r.currency_entry = cmbCurrency_->currentIndex() < 0 ? 0 : cmbCurrency_->currentIndex();
  r.status_debcred = rb_deb_crd_accounts_->isChecked();
  r.sorted_by_groups = ck_sorted_groups_->isChecked();
  // Upper-cased here too, because the edit's own upper-casing follows only typing.
  r.export_code = ed_exp_code_->text().toUpper().toStdString();
  // Each box counts only on its own page; a box left checked on the other page is ignored.
  r.all_offices = (r.page == ReportPage::kBalances && ck_all_offices_[0]->isChecked()) ||
                  (r.page == ReportPage::kResult && ck_all_offices_[1]->isChecked());
  return r;
}

void TfrmReports::btnPreviewClick() {
  auto& acc = shell_.acc();
  const auto request = BuildRequest();
  // The export code is stored before the preparation, so it is kept even when the report is
  // refused.
  if (request.page == ReportPage::kExportGroups) reports::StoreExportGroupText(acc, request.export_code);
  // A fresh window per preview; the forwarder follows errors_, so the preparation's lines go to it
  // and the previous window is destroyed.
  errors_ = std::make_unique<ErrorListWindow>(this);
  reports::PreparedReport prepared;
  const auto refusal = preparation_->Prepare(request, db::Now(), prepared);
  if (refusal) {
    // A refusal without text means the problems were written to the error list, which is shown
    // instead of a message.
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
  // While the flag is set done ignores closing; it is cleared again whether the preview returns or
  // throws.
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
  // Before closing, the export numbers are switched off and the filter panel's lookup is closed.
  acc.codes().SetExportNumbers(false);
  filter_->CloseLookup();
  QDialog::done(result);
}

}  // namespace qv::desktop
