/*
 * Builds the report generator window: one tab per report page, each page's own controls, and a
 * bottom bar with language, currency, preview and close. It also holds the registry of report
 * previews per page, which static registrations fill and the preview button looks up. The
 * constructor's member order matters: the error list exists before the ForwardErrors that refers
 * to its unique_ptr, and the preparation writes through that forwarder, so replacing the window in
 * errors_ later redirects the preparation's errors without rebuilding it. After the pages and the
 * bottom bar exist, FormShow resets the controls with filling_ set, so the page-change handler
 * stays idle until everything is in place, then lays out page 0.
 */
#include "desktop/reports/generator.h"

#include <map>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "accounting/key_codes.h"
#include "desktop/aids/account_entry.h"
#include "desktop/aids/month_entry.h"
#include "desktop/aids/table_lookup.h"
#include "desktop/app/data_windows.h"
#include "desktop/app/shell.h"
#include "desktop/reports/report_filter_panel.h"
#include "desktop/widgets/error_list_window.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"

namespace qv::desktop {
namespace {

// A function-local static, so the map exists before any registrar in another file calls
// RegisterReportPreview, whatever order the files are initialised in.
std::map<reports::ReportPage, ReportPreview>& Previews() {
  static std::map<reports::ReportPage, ReportPreview> previews;
  return previews;
}

// Hands the lines on to the error list of the preview under way.
class ForwardErrors : public ErrorList {
 public:
  // Keeps a reference to the unique_ptr itself rather than to the window, so lines go to whichever
  // window errors_ holds at the time; it must not outlive that unique_ptr.
  explicit ForwardErrors(std::unique_ptr<ErrorListWindow>& target) : target_(target) {}
  void AddErrorLine(const std::string& text) override { target_->AddErrorLine(text); }

 private:
  std::unique_ptr<ErrorListWindow>& target_;
};

QLabel* Label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

}  // namespace

// A second registration for the same page replaces the first.
void RegisterReportPreview(reports::ReportPage page, ReportPreview preview) { Previews()[page] = std::move(preview); }

const ReportPreview* FindReportPreview(reports::ReportPage page) {
  const auto it = Previews().find(page);
  // Null both for a page never registered and for a page registered with an empty function; the
  // pointer points into the map entry.
  return it == Previews().end() || !it->second ? nullptr : &it->second;
}

// The initialisers run in the members' declaration order: errors_, then forward_errors_ that
// refers to it, then preparation_ that writes through the forwarder.
TfrmReports::TfrmReports(Shell& shell, QWidget* parent)
    : QDialog(parent),
      shell_(shell),
      errors_(std::make_unique<ErrorListWindow>(this)),
      forward_errors_(std::make_unique<ForwardErrors>(errors_)),
      preparation_(std::make_unique<reports::ReportPreparation>(shell.acc(), *forward_errors_)),
      ranges_(shell) {
  setObjectName("frmReports");
  setWindowTitle("Report generator");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* layout = new QVBoxLayout(this);
  PageControl_ = new QTabWidget(this);
  PageControl_->setObjectName("PageControl");
  // The pages take the room of the filter panel while it is hidden.
  layout->addWidget(PageControl_, 1);
  BuildPages();
  ranges_.SetUp(this);
  connect(ranges_.cmbSelTable, &QComboBox::activated, this, &TfrmReports::cmbSelTableChange);
  connect(ranges_.ckUsedOnly, &QCheckBox::toggled, this, [this] { TakeNumberRange(); });
  filter_ = new ReportFilterPanel(shell, this);
  layout->addWidget(filter_);
  layout->addWidget(BuildBottomBar());
  // Connected only after filter_ exists, because adding the first tab in BuildPages makes
  // QTabWidget emit currentChanged and PageControlChange uses filter_.
  connect(PageControl_, &QTabWidget::currentChanged, this, &TfrmReports::PageControlChange);
  FormShow();
  // The default size passed is the size hint grown to at least 760 by 560.
  RememberGeometry(this, "ReportGenerator", sizeHint().expandedTo(QSize(760, 560)));
}

TfrmReports::~TfrmReports() = default;

void TfrmReports::BuildPages() {
  // Tabs are added in ReportPage order, so a tab's index equals its page's enum value; page() and
  // IsPage rely on this.
  for (int i = 0; i < reports::kReportPages; ++i) {
    auto* page = new QWidget(PageControl_);
    page->setObjectName(QString("tab%1").arg(i));
    page_layouts_[i] = new QVBoxLayout(page);
    PageControl_->addTab(page, reports::PageCaption(static_cast<reports::ReportPage>(i)));
  }
  using P = reports::ReportPage;
  auto page = [this](P p) { return PageControl_->widget(static_cast<int>(p)); };
  auto add = [this](P p, QWidget* w) { page_layouts_[static_cast<int>(p)]->addWidget(w); };

  // Statement: one account, or a range with the switch down.
  auto* statement = new QWidget(page(P::kStatement));
  auto* row = new QHBoxLayout(statement);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(Label("Account", statement));
  btnMultiAcc_ = NamedButton(statement, "btnMultiAcc", "Enable &Multiple accounts");
  btnMultiAcc_->setCheckable(true);
  // Toggling the switch re-runs the page change, which shows or hides the "to" account field on
  // the Statement page.
  connect(btnMultiAcc_, &QPushButton::toggled, this, [this] { PageControlChange(PageControl_->currentIndex()); });
  row->addWidget(btnMultiAcc_);
  row->addStretch();
  add(P::kStatement, statement);

  auto* types = new QGroupBox("  Account types in report  ", page(P::kStatus));
  types->setObjectName("rgAccTypes");
  auto* types_layout = new QVBoxLayout(types);
  rb_balance_accounts_ = new QRadioButton("Balance accounts (normal)", types);
  rb_deb_crd_accounts_ = new QRadioButton("Debitor / Creditor accounts", types);
  types_layout->addWidget(rb_balance_accounts_);
  types_layout->addWidget(rb_deb_crd_accounts_);
  add(P::kStatus, types);

  auto* result = new QWidget(page(P::kResult));
  auto* result_row = new QHBoxLayout(result);
  result_row->setContentsMargins(0, 0, 0, 0);
  cmbCurrBudg_ = new QComboBox(result);
  cmbCurrBudg_->setObjectName("cmbCurrBudg");
  // Entries "#1" to "#4": combo index plus one is the budget number, so index 2 chooses budget 3;
  // FormShow maps the stored number back.
  for (int k = 1; k <= 4; ++k) cmbCurrBudg_->addItem(QString("  #%1").arg(k));
  connect(cmbCurrBudg_, &QComboBox::activated, this,
          [this](int index) { reports::ChooseBudgetColumn(shell_.acc(), index + 1); });
  result_row->addWidget(Label("Current Budget Version", result));
  result_row->addWidget(cmbCurrBudg_);
  auto* select_budgets = NamedButton(result, "btnSelBudgets", "&Select available budgets");
  connect(select_budgets, &QPushButton::clicked, this, [this] { filter_->ChooseBudgets(); });
  auto* corporate = NamedButton(result, "btnCorporate", "Make Corporate file");
  connect(corporate, &QPushButton::clicked, this, &TfrmReports::btnCorporateClick);
  result_row->addWidget(select_budgets);
  result_row->addWidget(corporate);
  result_row->addStretch();
  add(P::kResult, result);

  auto* budget_list = NamedButton(page(P::kBudget), "btnBudgetList", "Budget list");
  connect(budget_list, &QPushButton::clicked, this, &TfrmReports::btnBudgetListClick);
  auto* budget_row = new QHBoxLayout;
  budget_row->addWidget(budget_list);
  budget_row->addStretch();
  // The button sits in its own row with a stretch, so it keeps its own width rather than spanning
  // the page.
  page_layouts_[static_cast<int>(P::kBudget)]->addLayout(budget_row);

  ck_sorted_groups_ = new QCheckBox("Sorted by accounts' groups", page(P::kAccountingPlan));
  ck_sorted_groups_->setObjectName("ckSortedGroups");
  add(P::kAccountingPlan, ck_sorted_groups_);

  // The balance list and the result report may add up every office of the organisation.
  for (auto [k, p] : {std::pair{0, P::kBalances}, {1, P::kResult}}) {
    ck_all_offices_[k] = new QCheckBox("All offices", page(p));
    ck_all_offices_[k]->setObjectName(k == 0 ? "ckAllOfficesBalances" : "ckAllOfficesResult");
    add(p, ck_all_offices_[k]);
  }

  auto* exports = new QWidget(page(P::kExportGroups));
  auto* export_layout = new QFormLayout(exports);
  export_layout->setContentsMargins(0, 0, 0, 0);
  export_layout->addRow(Label("Totalize transactions according to export groups and all dimensions", exports));
  ed_exp_code_ = NamedEdit(exports, "edExpCode", 4);
  // Limits the edit to the width of six wide letters.
  ed_exp_code_->setMaximumWidth(ed_exp_code_->fontMetrics().horizontalAdvance("WWWWWW"));
  // textEdited comes only from typing, so the setText inside the slot does not trigger it again.
  connect(ed_exp_code_, &QLineEdit::textEdited, this,
          [this](const QString& text) { ed_exp_code_->setText(text.toUpper()); });
  export_layout->addRow("Accumulate against Export code:", ed_exp_code_);
  auto* export_filter = NamedButton(exports, "btnExportFilter", "Set &Export filter");
  connect(export_filter, &QPushButton::clicked, this, &TfrmReports::btnExportFilterClick);
  export_filter->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  export_layout->addRow(export_filter);
  add(P::kExportGroups, exports);
  // Every page ends with a stretch; MoveToPage inserts shared panels just before it.
  for (auto* layout : page_layouts_) layout->addStretch();
}

QWidget* TfrmReports::BuildBottomBar() {
  auto& acc = shell_.acc();
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  cmb_language_ = new QComboBox(bar);
  cmb_language_->setObjectName("cmbLanguage");
  // Two entries, native first, so index 0 is the native language and 1 the foreign one, matching
  // FormShow's clamp to 0..1.
  for (int language : {acc.profile().native_language, acc.profile().foreign_language})
    cmb_language_->addItem(Q(accounting::LanguageName(language, acc.state.prog_lang)));
  connect(cmb_language_, &QComboBox::activated, this, &TfrmReports::cmbLanguageChange);
  cmbCurrency_ = new QComboBox(bar);
  cmbCurrency_->setObjectName("cmbCurrency");
  connect(cmbCurrency_, &QComboBox::activated, this, &TfrmReports::cmbCurrencyChange);
  btn_preview_ = NamedButton(bar, "btnPreview", "&Preview report");
  btn_preview_->setDefault(true);
  connect(btn_preview_, &QPushButton::clicked, this, &TfrmReports::btnPreviewClick);
  btnClose_ = NamedButton(bar, "btnClose", "&Close");
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(Label("Language", bar));
  row->addWidget(cmb_language_);
  row->addWidget(Label("Currency:", bar));
  row->addWidget(cmbCurrency_);
  row->addStretch();
  row->addWidget(btn_preview_);
  row->addWidget(btnClose_);
  return bar;
}

void TfrmReports::FormShow() {
  auto& acc = shell_.acc();
  // While filling_ is set, the signals that the resets below emit (such as the switch's toggle)
  // reach PageControlChange and return at once.
  filling_ = true;
  rb_balance_accounts_->setChecked(true);
  filter_->Reset();
  btnMultiAcc_->setChecked(false);
  ranges_.Reset();
  cmb_language_->setCurrentIndex(std::clamp(acc.state.acc_lang, 0, 1));
  // The stored budget is clamped to 1..4 before the shift: 0 gives index 0, 7 gives index 3.
  cmbCurrBudg_->setCurrentIndex(std::clamp(acc.state.current_budget, 1, 4) - 1);
  filling_ = false;
  PageControl_->setCurrentIndex(0);
  // Called directly because setCurrentIndex(0) emits nothing when tab 0 is already current.
  PageControlChange(0);
}

void TfrmReports::MoveToPage(QWidget* panel, int page) {
  // Takes the panel out of the layout of the page it last sat on, if any.
  if (auto* owner = panel->parentWidget(); owner && owner->layout()) owner->layout()->removeWidget(panel);
  // Before the stretch that closes every page.
  page_layouts_[page]->insertWidget(page_layouts_[page]->count() - 1, panel);
  // Shown again because leaving another page may have hidden it.
  panel->show();
}

void OpenReportGenerator(Shell& shell, QWidget* main) {
  // The window lives on the stack, so it is destroyed as soon as exec returns.
  TfrmReports window(shell, main);
  window.exec();
}

namespace {
// Registers OpenReportGenerator for DataWindow::kReports during static initialisation.
const DataWindowRegistrar kRegistrar(DataWindow::kReports, OpenReportGenerator);
}  // namespace

}  // namespace qv::desktop
