/*
 * A modal, read-only table of the budget items of one account, built from a single call to
 * `masterdata::RevealBudget`. Each reveal line becomes a row with four code columns, the amount
 * and the percentage. Code columns whose heading is empty are hidden. The reveal's total text sits
 * under the grid, and Close accepts the dialog. `ShowRevealBudget` runs the dialog modally. A
 * registrar binds `kRevealBudgetAction` so that browse pages open the window for the account
 * record that is current in tblAccount.
 */
#include "desktop/budgets/reveal_budget_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "desktop/app/shell.h"
#include "desktop/browse/browse_editors.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"
#include "masterdata/budget_reveal.h"

namespace qv::desktop {

namespace {
constexpr int kHelpContext = 1550;
constexpr int kColumns = 6;  // department, Dim1 .. Dim3, "Budget Sum", "%"
}  // namespace

TfrmRevealBudget::TfrmRevealBudget(accounting::Accounting& acc, std::int64_t acc_no, QWidget* parent)
    : QDialog(parent) {
  setModal(true);
  setObjectName("TfrmRevealBudget");
  setProperty("helpContext", kHelpContext);
  const auto reveal = masterdata::RevealBudget(acc, acc_no);
  setWindowTitle(Q(reveal.caption));
  auto* layout = new QVBoxLayout(this);
  // One row per reveal line. With no lines the grid is empty, and the current-cell step below is
  // skipped.
  grid_ = new QTableWidget(static_cast<int>(reveal.lines.size()), kColumns, this);
  grid_->setObjectName("grdItems");
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  QStringList headings;
  // The reveal's headings label the code columns in order. The two fixed labels then fill columns
  // 4 and 5.
  for (const auto& h : reveal.headings) headings << Q(h);
  headings << "Budget Sum"
           << "%";
  grid_->setHorizontalHeaderLabels(headings);
  for (int r = 0; r < static_cast<int>(reveal.lines.size()); ++r) {
    const auto& line = reveal.lines[r];
    // Column order: codes 0 to 3, then amount and percent. This must match the heading order built
    // above.
    const std::string cells[kColumns] = {line.codes[0], line.codes[1], line.codes[2],
                                         line.codes[3], line.amount,   line.percent};
    for (int c = 0; c < kColumns; ++c) {
      auto* item = new QTableWidgetItem(Q(cells[c]));
      // Only the amount and percent columns (indexes 4 and 5) are right-aligned.
      if (c >= 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid_->setItem(r, c, item);
    }
  }
  // A code level without a heading is not in use, so its column is hidden. For example, an empty
  // `headings[2]` hides column 2.
  for (int i = 0; i < 4; ++i) grid_->setColumnHidden(i, reveal.headings[i].empty());
  layout->addWidget(grid_, 1);
  lbl_total_ = new QLabel(Q(reveal.total_text), this);
  lbl_total_->setObjectName("lblTotal");
  layout->addWidget(lbl_total_);
  auto* close = NamedButton(this, "btnClose", "Close");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignRight);
  // Guarded because an empty grid has no row 0. Otherwise the first row's amount cell becomes
  // current.
  if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 4);
  FitColumns(grid_, -1);
  RememberGeometry(this, "RevealBudget", {660, 380});
}

void ShowRevealBudget(accounting::Accounting& acc, QWidget* parent, std::int64_t acc_no) {
  TfrmRevealBudget window(acc, acc_no, parent);
  window.exec();
}

namespace {
// Ignores the `BrowsePage` argument and always shows the account that tblAccount is positioned on,
// read from its "No" field.
const BrowseActionRegistrar kBud(kRevealBudgetAction, [](Shell& shell, QWidget* parent, accounting::BrowsePage) {
  ShowRevealBudget(shell.acc(), parent, shell.acc().table("tblAccount").AsInt("No"));
});
}  // namespace

}  // namespace qv::desktop
