/*
 * Builds the six row panels of report controls and moves values between them, the accounting state
 * and a report request. SetUp must run first, since every other method uses the widget pointers it
 * assigns. SetUp creates each panel hidden under the given parent. Reset reloads the register list
 * and default choices from the shell's accounting. TakeNumberRange and TakeVoucherRange fill the
 * range fields from the register or voucher ends. FillRequest copies each control's current value
 * into a ReportRequest.
 */
#include "desktop/reports/report_range_panels.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include "accounting/accounting.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "desktop/aids/account_entry.h"
#include "desktop/aids/month_entry.h"
#include "desktop/app/shell.h"
#include "desktop/widgets/form_widgets.h"
#include "reports/register_ranges.h"
#include "reports/report_request.h"

namespace qv::desktop {
namespace {

QLabel* Label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// A panel with a row layout and no margins, for controls that move between pages.
QWidget* RowPanel(QWidget* parent, const char* name, QHBoxLayout** row) {
  // The caller receives the row layout through `row` so it can add widgets to it. The layout
  // belongs to the panel, and the panel is a child of `parent`.
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  *row = new QHBoxLayout(panel);
  (*row)->setContentsMargins(0, 0, 0, 0);
  return panel;
}

}  // namespace

void ReportRangePanels::SetUp(QWidget* parent) {
  QHBoxLayout* row = nullptr;
  // Each RowPanel call overwrites `row`, so each block below adds widgets only to its own panel's
  // layout.
  table_panel = RowPanel(parent, "pnlTable", &row);
  cmbSelTable = new QComboBox(table_panel);
  cmbSelTable->setObjectName("cmbSelTable");
  row->addWidget(Label("Table:", table_panel));
  row->addWidget(cmbSelTable);
  row->addStretch();

  displayPanel = RowPanel(parent, "pnlDisplay", &row);
  lbl_display = Label("Display:", displayPanel);
  cmbSelectAcc = new QComboBox(displayPanel);
  cmbSelectAcc->setObjectName("cmbSelectAcc");
  for (const char* text : reports::kDisplaySelections) cmbSelectAcc->addItem(text);
  ckUsedOnly = new QCheckBox("ONLY used accounts", displayPanel);
  ckUsedOnly->setObjectName("ckUsedOnly");
  row->addWidget(lbl_display);
  row->addWidget(cmbSelectAcc);
  row->addWidget(ckUsedOnly);
  row->addStretch();

  numbersPanel = RowPanel(parent, "pnlNumbers", &row);
  fra_from_acc = new TfraAccount(numbersPanel);
  fra_from_acc->setObjectName("fraFromAcc");
  fra_to_acc = new TfraAccount(numbersPanel);
  fra_to_acc->setObjectName("fraToAcc");
  row->addWidget(fra_from_acc);
  row->addWidget(fra_to_acc);
  row->addStretch();

  periodsPanel = RowPanel(parent, "pnlPeriods", &row);
  fra_from_period = new TfraMonth(periodsPanel);
  fra_from_period->setObjectName("fraFromPeriod");
  fra_from_period->SetCaption("From period");
  fra_to_period = new TfraMonth(periodsPanel);
  fra_to_period->setObjectName("fraToPeriod");
  fra_to_period->SetCaption("To period");
  // Thirteen rows fit the period range 1..13 that Reset accepts for the last month.
  for (auto* f : {fra_from_period, fra_to_period}) f->SetDropDownCount(13);
  row->addWidget(fra_from_period);
  row->addWidget(fra_to_period);
  row->addStretch();

  voucherPanel = RowPanel(parent, "pnlVouchers", &row);
  ed_from_voucher = NamedEdit(voucherPanel, "edFromVoucher", 5);
  ed_to_voucher = NamedEdit(voucherPanel, "edToVoucher", 5);
  // Typed voucher numbers are held to 0..65535. FillRequest parses them with toLongLong, so an
  // empty field becomes voucher 0.
  for (auto* e : {ed_from_voucher, ed_to_voucher}) e->setValidator(new QIntValidator(0, 65535, e));
  cmb_criteria = new QComboBox(voucherPanel);
  cmb_criteria->setObjectName("cmbCriteria");
  for (const char* text : reports::kVoucherCriteria) cmb_criteria->addItem(text);
  row->addWidget(Label("From voucher no:", voucherPanel));
  row->addWidget(ed_from_voucher);
  row->addWidget(Label("To voucher no:", voucherPanel));
  row->addWidget(ed_to_voucher);
  row->addWidget(Label("Selection criteria:", voucherPanel));
  row->addWidget(cmb_criteria);
  row->addStretch();

  detailPanel = RowPanel(parent, "pnlDetail", &row);
  cmbLevels = new QComboBox(detailPanel);
  cmbLevels->setObjectName("cmbLevels");
  // Index 0 is the all entry and indexes 1..10 are levels 1..10. FillRequest therefore passes the
  // index itself as the detail level, with 0 meaning all.
  cmbLevels->addItem(reports::kAllEntry);
  for (int k = 1; k <= 10; ++k) cmbLevels->addItem(QString::number(k));
  row->addWidget(Label("Level of detail in report (group levels included).", detailPanel));
  row->addWidget(cmbLevels);
  row->addStretch();
  // Each waits, hidden, for the page that shows it.
  for (auto* panel : {table_panel, displayPanel, numbersPanel, periodsPanel, voucherPanel, detailPanel}) panel->hide();
}

void ReportRangePanels::Reset() {
  auto& acc = shell_.acc();
  ckUsedOnly->setChecked(true);
  cmbSelTable->clear();
  // Adds one entry per dimension level in use, captioned in the accounting language, so the combo
  // index equals the level number.
  for (int level = 0; level < acc.dim_level_count(); ++level)
    cmbSelTable->addItem(Q(acc.codes().LevelCaption(acc.state.acc_lang, level, false)));
  cmbSelTable->setCurrentIndex(0);
  cmbSelectAcc->setCurrentIndex(0);
  cmb_criteria->setCurrentIndex(0);
  cmbLevels->setCurrentIndex(0);
  fra_from_period->SetPeriod(1);
  const int last = acc.state.last_month;
  // A last month outside 1..13 falls back to 1. For example, 0 gives the period range 1..1, and 6
  // gives 1..6.
  fra_to_period->SetPeriod(last >= 1 && last <= 13 ? last : 1);
}

void ReportRangePanels::TakeNumberRange(int level) {
  auto& acc = shell_.acc();
  const std::string component = reports::LedgerComponent(level);
  // Captures `component` by value, so the text function stays valid after this method returns. The
  // same function is passed for both text arguments of each Setup.
  auto record_text = [&acc, component](const db::Record& r) { return Q(acc.display_texts().NoNameText(component, r)); };
  fra_from_acc->Setup("From account", acc.table(component), acc.codes().IsAlphaLevelNo(level), record_text,
                      record_text);
  fra_to_acc->Setup("To account", acc.table(component), acc.codes().IsAlphaLevelNo(level), record_text, record_text);
  // Both range fields start at the register's first and last key, so the default range covers the
  // whole register.
  const auto ends = reports::RegisterEnds(acc, level);
  fra_from_acc->SetText(Q(ends.first));
  fra_to_acc->SetText(Q(ends.last));
}

void ReportRangePanels::TakeVoucherRange() {
  const auto ends = reports::VoucherEnds(shell_.acc());
  ed_from_voucher->setText(Q(ends.first));
  ed_to_voucher->setText(Q(ends.last));
}

void ReportRangePanels::FillRequest(reports::ReportRequest& r) const {
  r.from_text = fra_from_acc->text().toStdString();
  r.to_text = fra_to_acc->text().toStdString();
  r.from_period = fra_from_period->period();
  r.to_period = fra_to_period->period();
  // std::max turns a -1 index (an empty combo) into 0, the first display selection, so the cast
  // never sees a negative value.
  r.display = static_cast<reports::DisplaySelection>(std::max(0, cmbSelectAcc->currentIndex()));
  r.used_only = ckUsedOnly->isChecked();
  r.detail_level = cmbLevels->currentIndex();
  r.from_voucher = ed_from_voucher->text().toLongLong();
  r.to_voucher = ed_to_voucher->text().toLongLong();
  // The same clamp as for the display selection: no current criterion gives the first criterion.
  r.criterion = static_cast<reports::VoucherCriterion>(std::max(0, cmb_criteria->currentIndex()));
}

}  // namespace qv::desktop
