#pragma once
// The monthly split of a budget line `TfrmEditMonthBudget` ("Divide budget
// sum into monthly amounts"): twelve month rows with their amounts as plain
// numbers, "&Save" and "Cancel". Whichever closes it, every cell must hold a
// number: the first that does not shows the conversion error and the window
// stays open.
#include <QDialog>

#include "base/messages.h"
#include "masterdata/budget_editor.h"

class QTableWidget;

namespace qv::desktop {

class TfrmEditMonthBudget : public QDialog {
  Q_OBJECT

 public:
  // `messages` is not owned and outlives the window.
  TfrmEditMonthBudget(Messages& messages, const masterdata::BudgetMonths& months, bool read_only,
                      QWidget* parent = nullptr);

  // The amounts the cells held when "&Save" closed the window.
  const masterdata::BudgetMonths& months() const { return months_; }
  QTableWidget* grid() const { return grid_; }

  void done(int result) override;

 private:
  Messages& messages_;
  masterdata::BudgetMonths months_;
  QTableWidget* grid_ = nullptr;
  char separator_ = '.';
};

// Shows the split modally; after "&Save" `months` takes the cells and the
// answer is true.
bool EditMonthBudget(QWidget* parent, Messages& messages, masterdata::BudgetMonths& months, bool read_only);

}  // namespace qv::desktop
