/*
 * A modal dialog that splits a budget line into monthly amounts, with one grid row per month
 * (`kBudgetMonths` rows). Column 0 holds the month name and cannot be changed. Column 1 holds the
 * amount, formatted with the locale's decimal separator. Every close runs through `done()`, which
 * first commits an open cell editor and then parses all amount cells. If the parse fails, the
 * dialog stays open. Only an accepted close copies the parsed values into `months_`, and
 * `EditMonthBudget` then copies them back to the caller.
 */
#include "desktop/budgets/month_budget_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounting/amount_format.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"
#include "masterdata/budget_reveal.h"

namespace qv::desktop {

namespace {

constexpr int kHelpContext = 1550;

// Takes the locale's decimal point when it is one ASCII character, because the cell formatter and
// parser take a single `char`. For example, a locale using ',' gives ','. A multi-character or
// non-ASCII decimal point falls back to '.'.
char DecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  return point.size() == 1 && point.at(0).unicode() < 128 ? static_cast<char>(point.at(0).unicode()) : '.';
}

}  // namespace

TfrmEditMonthBudget::TfrmEditMonthBudget(Messages& messages, const masterdata::BudgetMonths& months, bool read_only,
                                         QWidget* parent)
    : QDialog(parent), messages_(messages), months_(months), separator_(DecimalSeparator()) {
  setModal(true);
  setObjectName("TfrmEditMonthBudget");
  setProperty("helpContext", kHelpContext);
  setWindowTitle("Divide budget sum into monthly amounts");
  auto* layout = new QVBoxLayout(this);
  grid_ = new QTableWidget(masterdata::kBudgetMonths, 2, this);
  grid_->setObjectName("grdMonths");
  grid_->setHorizontalHeaderLabels({"Month", "Budget amount"});
  grid_->verticalHeader()->hide();
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int m = 0; m < masterdata::kBudgetMonths; ++m) {
    auto* name = new QTableWidgetItem(Q(accounting::PeriodName(m + 1)));
    // With only ItemIsEnabled, the month name can be neither selected nor edited.
    name->setFlags(Qt::ItemIsEnabled);
    grid_->setItem(m, 0, name);
    auto* amount = new QTableWidgetItem(Q(masterdata::MonthCellText(months[m], separator_)));
    amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Without ItemIsEditable, the edit triggers set below do nothing on these cells, so a
    // read-only split can be viewed but not typed into.
    if (read_only) amount->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid_->setItem(m, 1, amount);
  }
  grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                         QAbstractItemView::EditKeyPressed);
  layout->addWidget(grid_, 1);
  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton("&Save", this);
  save->setObjectName("btnSave");
  // In read-only mode only Cancel can close the window. The cells still get parsed on that path,
  // because `done()` also runs on reject.
  save->setEnabled(!read_only);
  auto* cancel = NamedButton(this, "btnCancel", "Cancel");
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Starts on January's amount so that a key press begins editing it at once.
  grid_->setCurrentCell(0, 1);
  FitColumns(grid_, 1);
  RememberGeometry(this, "MonthBudget", {440, 470});
}

void TfrmEditMonthBudget::done(int result) {
  // A cell still being typed in counts: moving the current cell commits it.
  if (QWidget* typing = QApplication::focusWidget(); typing && grid_->viewport()->isAncestorOf(typing)) {
    // The round trip through column 0 keeps the same row current and leaves the cursor on the
    // amount column.
    const int row = grid_->currentRow();
    grid_->setCurrentCell(row, 0);
    grid_->setCurrentCell(row, 1);
  }
  std::array<std::string, masterdata::kBudgetMonths> cells;
  for (int m = 0; m < masterdata::kBudgetMonths; ++m) cells[m] = grid_->item(m, 1)->text().toStdString();
  // Every close path parses, including Cancel and Esc, so a cell that does not parse blocks every
  // way out until it is corrected.
  const auto parsed = masterdata::ParseMonthCells(cells, separator_);
  if (!parsed) {
    messages_.Error(parsed.error());
    // Returning without calling `QDialog::done` keeps the dialog open and `exec()` still running.
    return;
  }
  // A rejected close drops the parsed values, so `months()` keeps the amounts passed to the
  // constructor.
  if (result == QDialog::Accepted) months_ = *parsed;
  QDialog::done(result);
}

// On any result other than Accepted, `months` is left untouched and the answer is false.
bool EditMonthBudget(QWidget* parent, Messages& messages, masterdata::BudgetMonths& months, bool read_only) {
  TfrmEditMonthBudget window(messages, months, read_only, parent);
  if (window.exec() != QDialog::Accepted) return false;
  months = window.months();
  return true;
}

}  // namespace qv::desktop
