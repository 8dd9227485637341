#pragma once
// The budget editor `TfrmEditBudget` ("Edit budget amounts") over
// masterdata::BudgetEditor: the header with the combination, descriptions,
// versions and entry currency; the grid of result accounts whose current
// version column is the only editable one; the summary line; "Continue and
// enter Budget Amounts", "Save values", "Close"/"Cancel" and "Display this
// account's other budgets". The row menu (also Ctrl+M) opens the monthly
// split of the row under the cursor. A view shows everything read-only.
#include <memory>

#include <QDialog>

#include "base/messages.h"
#include "masterdata/budget_editor.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

class TfrmEditBudget : public QDialog {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the window.
  TfrmEditBudget(accounting::Accounting& acc, Messages& messages, QWidget* parent = nullptr);
  ~TfrmEditBudget() override;

  // Opens on tblSave's combination in `mode`, as the browse window prepared it.
  void Start(accounting::TableMode mode);
  masterdata::BudgetEditor& editor() { return *editor_; }
  bool data_written() const { return editor_->data_written(); }

  void btnContinueClick();
  void btnSaveClick();
  void btnCopyLeftClick();
  void btnRevealClick();
  // "Open monthly budget form" for the current row.
  void OpenMonthlyForm();

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildHeader(QWidget* box);
  void FillDimensionLists();
  void ShowHeader();
  void ShowRows();
  void ShowRow(int row);
  void ShowTotals();
  void ShowEnabling();
  void ReadHeader();
  void CellChanged(int row, int column);
  void VersionChosen();
  void CurrencyChosen(int index);
  void RateEdited();
  void DescrClick(int level_index);
  void NotesClick();
  QString Amount(double value) const;

  accounting::Accounting& acc_;
  Messages& messages_;
  std::unique_ptr<masterdata::BudgetEditor> editor_;
  QLabel* lbl_title_ = nullptr;
  QLabel* lbl_dim_[4] = {};
  QComboBox* cmb_dim_[4] = {};
  QPushButton* btn_descr_[4] = {};
  QLabel* lbl_native_ = nullptr;
  QLineEdit* ed_native_name_ = nullptr;
  QLabel* lbl_foreign_ = nullptr;
  QLineEdit* ed_foreign_name_ = nullptr;
  QPushButton* btn_notes_ = nullptr;
  QComboBox* cmb_current_ = nullptr;
  QComboBox* cmb_left_ = nullptr;
  QPushButton* btn_copy_left_ = nullptr;
  QComboBox* cmb_entry_currency_ = nullptr;
  QLabel* lbl_ex_rate_ = nullptr;
  QLineEdit* ed_ex_rate_ = nullptr;
  QWidget* amounts_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QLabel* lbl_totals_ = nullptr;
  QPushButton* btn_continue_ = nullptr;
  QPushButton* btnSave_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  QPushButton* btn_reveal_ = nullptr;
  bool filling_ = false;
  bool closing_ = false;
};

}  // namespace qv::desktop
