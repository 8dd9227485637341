/*
 * Asks for a server password in a modal dialog built from a PasswordQuestion: an optional bold
 * problem line, the prompt, a masked field and, when confirm is set, a second masked field. Check
 * runs at construction and on every edit, showing the mismatch note and enabling OK only for
 * non-empty, matching input. AskServerPassword runs the dialog and returns the typed text, or
 * nullopt on Cancel.
 */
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
  ed_password_ = new QLineEdit(this);
  ed_password_->setObjectName("edPassword");
  ed_password_->setEchoMode(QLineEdit::Password);
  form->addRow("&Password:", ed_password_);
  // Always created so Check can read it; when hidden its text stays empty.
  ed_confirm_ = new QLineEdit(this);
  ed_confirm_->setObjectName("edConfirm");
  ed_confirm_->setEchoMode(QLineEdit::Password);
  if (confirm_) form->addRow("&Again:", ed_confirm_);
  else ed_confirm_->hide();
  layout->addLayout(form);
  lbl_mismatch_ = new QLabel("The two passwords differ.", this);
  lbl_mismatch_->setObjectName("lblMismatch");
  lbl_mismatch_->setVisible(false);
  layout->addWidget(lbl_mismatch_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btn_ok_ = buttons->button(QDialogButtonBox::Ok);
  btn_ok_->setObjectName("btnOk");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(ed_password_, &QLineEdit::textChanged, this, &TfrmServerPassword::Check);
  connect(ed_confirm_, &QLineEdit::textChanged, this, &TfrmServerPassword::Check);
  Check();
  setMinimumWidth(420);
}

std::string TfrmServerPassword::Password() const { return ed_password_->text().toStdString(); }

void TfrmServerPassword::Check() {
  // With confirm on, "ab" and "" differ but show no note, and OK stays disabled; "ab" and "ab"
  // enable OK. Without confirm, only a non-empty first field counts.
  const bool differ = confirm_ && ed_password_->text() != ed_confirm_->text();
  // Say so only once the second field has something in it.
  lbl_mismatch_->setVisible(differ && !ed_confirm_->text().isEmpty());
  btn_ok_->setEnabled(!ed_password_->text().isEmpty() && !differ);
}

std::optional<std::string> AskServerPassword(const setup::PasswordQuestion& question, QWidget* parent) {
  TfrmServerPassword dialog(question, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Password();
}

}  // namespace qv::desktop
