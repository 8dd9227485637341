#pragma once
// The voucher entry shortcuts (`TfrmAutoVoucherAid`, "Edit voucher entry
// shortcuts"): the names and accounts of the two autobalance buttons and the
// default department and dimensions of new voucher lines ("Default " + level
// name; levels not in use are hidden). "OK/Save" stores them into the
// preferences and closes; "Cancel" and every other way of closing store nothing.
#include <array>

#include <QDialog>

#include "base/messages.h"

class QLineEdit;
class QPushButton;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

class TfraAccount;

class TfrmAutoVoucherAid : public QDialog {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the window.
  TfrmAutoVoucherAid(accounting::Accounting& acc, Messages& messages, QWidget* parent = nullptr);

 private:
  void Save();

  accounting::Accounting& acc_;
  Messages& messages_;
  std::array<QLineEdit*, 2> ed_auto_name_{};
  std::array<TfraAccount*, 2> fra_auto_acc_{};
  std::array<TfraAccount*, 4> fra_def_dim_{};
  QPushButton* btn_ok_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

// Opens the window modally; true when the shortcuts were stored.
bool OpenAutoVoucherAid(accounting::Accounting& acc, Messages& messages, QWidget* parent);

}  // namespace qv::desktop
