/*
 * Builds the login dialog and checks the typed login id and password against the accounting's
 * users table. Ask runs the dialog modally and, once it is accepted, returns the logged-in user id
 * with the password as typed. showEvent remembers both field texts each time the dialog shows, and
 * reject puts them back, so a cancelled attempt leaves the fields as they were before it.
 */
#include "desktop/app/login_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text.h"
#include "desktop/widgets/help.h"
#include "users/users.h"

namespace qv::desktop {

TfrmQuorLogin::TfrmQuorLogin(accounting::Accounting& acc, Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), acc_(acc), messages_(messages) {
  setObjectName("frmQuorLogin");
  setWindowTitle("User login dialog");
  setProperty("helpContext", help_context::kLogin);
  edt_login_id_ = new QLineEdit(this);
  edt_login_id_->setObjectName("edtLoginId");
  edt_password_ = new QLineEdit(this);
  edt_password_->setObjectName("edtPassword");
  edt_password_->setEchoMode(QLineEdit::Password);
  auto* login = new QPushButton("&Login", this);
  login->setObjectName("btnLogin");
  // Default, so Return presses Login.
  login->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("btnCancel");
  connect(login, &QPushButton::clicked, this, &TfrmQuorLogin::btnLoginClick);
  connect(cancel, &QPushButton::clicked, this, &TfrmQuorLogin::btnCancelClick);
  auto* form = new QFormLayout;
  form->addRow("Login &ID:", edt_login_id_);
  form->addRow("&Password:", edt_password_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(login);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
}

std::optional<accounting::Credentials> TfrmQuorLogin::Ask() {
  if (exec() != QDialog::Accepted) return std::nullopt;
  // The id comes from acc_.login, which btnLoginClick passed to LogIn, rather than from the field.
  return accounting::Credentials{acc_.login.user_id, edt_password_->text().toStdString()};
}

void TfrmQuorLogin::ClearFields() {
  edt_login_id_->clear();
  edt_password_->clear();
}

void TfrmQuorLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  remembered_id_ = edt_login_id_->text();
  remembered_password_ = edt_password_->text();
  edt_login_id_->setFocus();
}

void TfrmQuorLogin::btnLoginClick() {
  // The id is upper-cased before the check, so "abc" and "ABC" name the same user.
  const std::string id = text::Upper(edt_login_id_->text().toStdString());
  const auto code =
      accounting::LogIn(acc_.login, acc_.table("tblUser"), id, edt_password_->text().toStdString(), db::Now());
  // Only kValid accepts; any other code shows its error and, except for a missing user id, keeps
  // the dialog open for another try.
  if (code == accounting::LoginCode::kValid) return accept();
  messages_.Error(accounting::LoginErrorText(code));
  // Without a user id there is nothing to retry: the dialog closes and
  // nobody is logged in.
  if (code == accounting::LoginCode::kNoUserId) QDialog::reject();
}

void TfrmQuorLogin::btnCancelClick() { reject(); }

void TfrmQuorLogin::reject() {
  // Runs for Cancel and for Escape. The missing-user-id path in btnLoginClick calls
  // QDialog::reject directly and so keeps the typed texts.
  edt_login_id_->setText(remembered_id_);
  edt_password_->setText(remembered_password_);
  QDialog::reject();
}

}  // namespace qv::desktop
