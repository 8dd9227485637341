#pragma once
// The reveal window `TfrmRevealBudget`: every budget item of one account
// across the combinations, with the current version's amount ("Budget Sum")
// and its share ("%") of the account's calculated budget, and the account's
// total under the grid. Esc closes it.
#include <cstdint>

#include <QDialog>

class QLabel;
class QTableWidget;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

class TfrmRevealBudget : public QDialog {
  Q_OBJECT

 public:
  // `acc` is not owned and outlives the window.
  TfrmRevealBudget(accounting::Accounting& acc, std::int64_t acc_no, QWidget* parent = nullptr);

  QTableWidget* grid() const { return grid_; }
  QLabel* total() const { return lbl_total_; }

 private:
  QTableWidget* grid_ = nullptr;
  QLabel* lbl_total_ = nullptr;
};

// Shows the window modally for account `acc_no`.
void ShowRevealBudget(accounting::Accounting& acc, QWidget* parent, std::int64_t acc_no);

}  // namespace qv::desktop
