#include "desktop/app/server_password_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::desktop {

TfrmServerPassword::TfrmServerPassword(const setup::PasswordQuestion& question, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), confirm_(question.confirm) {
  setObjectName("frmServerPassword");
  setWindowTitle(QString::fromStdString(question.caption));
  auto* layout = new QVBoxLayout(this);
  if (!question.problem.empty()) {
    auto* problem = new QLabel(QString::fromStdString(question.problem), this);
    problem->setObjectName("lblProblem");
    problem->setWordWrap(true);
    QFont bold = problem->font();
    bold.setBold(true);
    problem->setFont(bold);
    layout->addWidget(problem);
  }
  auto* prompt = new QLabel(QString::fromStdString(question.prompt), this);
  prompt->setObjectName("lblPrompt");
  prompt->setWordWrap(true);
  layout->addWidget(prompt);

  auto* form = new QFormLayout;
  edPassword_ = new QLineEdit(this);
  edPassword_->setObjectName("edPassword");
  edPassword_->setEchoMode(QLineEdit::Password);
  form->addRow("&Password:", edPassword_);
  edConfirm_ = new QLineEdit(this);
  edConfirm_->setObjectName("edConfirm");
  edConfirm_->setEchoMode(QLineEdit::Password);
  if (confirm_) form->addRow("&Again:", edConfirm_);
  else edConfirm_->hide();
  layout->addLayout(form);
  lblMismatch_ = new QLabel("The two passwords differ.", this);
  lblMismatch_->setObjectName("lblMismatch");
  lblMismatch_->setVisible(false);
  layout->addWidget(lblMismatch_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btnOk_ = buttons->button(QDialogButtonBox::Ok);
  btnOk_->setObjectName("btnOk");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(edPassword_, &QLineEdit::textChanged, this, &TfrmServerPassword::Check);
  connect(edConfirm_, &QLineEdit::textChanged, this, &TfrmServerPassword::Check);
  Check();
  setMinimumWidth(420);
}

std::string TfrmServerPassword::Password() const { return edPassword_->text().toStdString(); }

void TfrmServerPassword::Check() {
  const bool differ = confirm_ && edPassword_->text() != edConfirm_->text();
  // Say so only once the second field has something in it.
  lblMismatch_->setVisible(differ && !edConfirm_->text().isEmpty());
  btnOk_->setEnabled(!edPassword_->text().isEmpty() && !differ);
}

std::optional<std::string> AskServerPassword(const setup::PasswordQuestion& question, QWidget* parent) {
  TfrmServerPassword dialog(question, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Password();
}

}  // namespace qv::desktop
