#pragma once
// The debtor/creditor window (`TfrmEditDebCred`, "Debtor / Creditor Data")
// over the headless debtor/creditor editor. The browse window positions
// tblDebCrd and passes the mode to Start.
#include <string>

#include "desktop/masterdata/register_edit_window.h"
#include "masterdata/debcred_editor.h"

namespace qv::desktop {

class TfrmEditDebCred : public RegisterEditWindow<masterdata::DebCredEditor, masterdata::DebCredForm> {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the window.
  TfrmEditDebCred(accounting::Accounting& acc, Messages& messages, QWidget* parent = nullptr);
  ~TfrmEditDebCred() override;

 protected:
  void ShowRecord() override;
  bool ReadRecord(bool quiet) override;
  QWidget* ControlOf(const std::string& field) const override;

 private:
  void ChooseGroup(int index);

  std::string shown_balance_;
  QLineEdit* number_;
  QLabel* number_hint_;
  QComboBox* group_;
  QLabel* balance_account_;
  QLineEdit* open_balance_;
  QLabel* trans_count_;
};

}  // namespace qv::desktop
