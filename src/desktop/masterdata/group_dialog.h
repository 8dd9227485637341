#pragma once
// The group dialog (`TfrmEdGroup`, "Account group properties"): a group's
// native and foreign names and, for debtor/creditor groups, the group type
// and the collective account ("Transfer to balance account") with the
// account's name beside it. The dialog only edits; the caller stores what
// it answers through the group tree.
#include <cstdint>

#include <QDialog>

#include "base/messages.h"
#include "masterdata/group_tree.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

class TfrmEdGroup : public QDialog {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the dialog. `debcred`
  // shows the balance account (the group table has BalanceAccount).
  TfrmEdGroup(accounting::Accounting& acc, Messages& messages, bool debcred, QWidget* parent = nullptr);

  // Fills the dialog. Adding: the group type is hidden and the balance
  // account shown disabled. Editing: type and account are enabled only for a
  // root group.
  void SetUp(const masterdata::GroupFields& fields, bool adding, bool root);
  // What the dialog holds; the balance account is the last valid number typed.
  masterdata::GroupFields fields() const;

  void btnCopyNameClick();
  void btnSaveClick();

 private:
  // Takes a valid number into force, or reports a conversion error and puts
  // the last valid number back.
  bool ReadBalanceAccount(bool report);
  void ShowAccountName();

  accounting::Accounting& acc_;
  Messages& messages_;
  bool debcred_;
  std::int64_t balance_account_ = 0;
  QLineEdit* edNative;
  QLineEdit* edForeign;
  QPushButton* btnCopyName;
  QLabel* lblGroupType;
  QComboBox* cmbGroupType;
  QLabel* lblBalAcc;
  QLineEdit* edBalAcc;
  QLabel* lblBalAccName;
  QPushButton* btnSave;
  QPushButton* btnCancel;
};

}  // namespace qv::desktop
