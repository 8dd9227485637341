#pragma once
// The debtor/creditor window (`TfrmEditDebCred`, "Debtor / Creditor Data")
// over the headless debtor/creditor editor. The browse window positions
// tblDebCrd and passes the mode to Start.
#include <string>

#include "desktop/masterdata/master_edit_window.h"
#include "desktop/masterdata/text_bindings.h"
#include "masterdata/debcred_editor.h"

namespace qv::desktop {

class TfrmEditDebCred : public MasterEditWindow {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the window.
  TfrmEditDebCred(accounting::Accounting& acc, Messages& messages, QWidget* parent = nullptr);
  ~TfrmEditDebCred() override;

  masterdata::DebCredEditor& editor() { return editor_; }

 protected:
  void ShowRecord() override;
  bool ReadRecord(bool quiet) override;
  QWidget* ControlOf(const std::string& field) const override;
  std::string FocusField() const override { return editor_.state().focus; }
  std::string AddedText() const override { return editor_.state().added_text; }
  std::string ModifiedText() const override { return editor_.state().modified_text; }

 private:
  void ChooseGroup(int index);

  masterdata::DebCredEditor editor_;
  std::string shown_balance_;
  TextBindings<masterdata::DebCredForm> texts_;
  QLineEdit* number_;
  QLabel* number_hint_;
  QComboBox* group_;
  QLabel* balance_account_;
  QLineEdit* open_balance_;
  QLabel* trans_count_;
};

}  // namespace qv::desktop
