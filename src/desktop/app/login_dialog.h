#pragma once
// The login dialog (`TfrmQuorLogin`, "User login dialog"): login id and
// password; "&Login" checks them against the users table of the chosen
// accounting and stays open after an unknown id, a wrong password or a
// disabled user.
#include <optional>
#include <string>

#include <QDialog>

#include "accounting/accounting.h"
#include "accounting/gate.h"

class QLineEdit;

namespace qv::desktop {

class TfrmQuorLogin : public QDialog {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the dialog.
  TfrmQuorLogin(accounting::Accounting& acc, Messages& messages, QWidget* parent = nullptr);

  // Shows the dialog modally; the credentials when the person logged in,
  // nullopt after "&Cancel" or an empty user id.
  std::optional<accounting::Credentials> Ask();
  // Empties both fields (log off).
  void ClearFields();

 public slots:
  void btnLoginClick();
  void btnCancelClick();
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  accounting::Accounting& acc_;
  Messages& messages_;
  QLineEdit* edt_login_id_;
  QLineEdit* edt_password_;
  QString remembered_id_;
  QString remembered_password_;
};

}  // namespace qv::desktop
