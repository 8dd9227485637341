#include "desktop/app/user_editor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text.h"
#include "desktop/widgets/help.h"

namespace qv::desktop {
namespace {

QLineEdit* NewEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
}

}  // namespace

TfrmEditUser::TfrmEditUser(accounting::Accounting& acc, Messages& messages, std::optional<int> editing_no,
                           QWidget* parent)
    : QDialog(parent), acc_(acc), messages_(messages), editing_no_(editing_no) {
  setObjectName("frmEditUser");
  setWindowTitle("Edit user data");
  setProperty("helpContext", help_context::kEditUser);
  edtUserId_ = NewEdit(this, "edtUserID");
  edtLastName_ = NewEdit(this, "edtLastName");
  edtFirstName_ = NewEdit(this, "edtFirstName");
  edtPassword_ = NewEdit(this, "edtPassword");
  edtPassword_->setEchoMode(QLineEdit::Password);
  edtBackupPath_ = NewEdit(this, "edtBackupPath");
  edtAltBackupPath_ = NewEdit(this, "edtAltBackupPath");
  edtAltBackupPath_->setEnabled(false);
  edtFilterDefPath_ = NewEdit(this, "edtFilterDefPath");
  auto* browse = new QPushButton("&Browse", this);
  browse->setObjectName("btnBrowse");
  chkAdmin_ = NewCheck(this, "chkAdmin", "&Admin (add/edit users)");
  chkAccounts_ = NewCheck(this, "chkAccounts", "Add/edit account&s");
  chkVouchers_ = NewCheck(this, "chkVouchers", "Add &vouchers");
  chkBrowse_ = NewCheck(this, "chkBrowse", "Only bro&wsing");
  chkExpired_ = NewCheck(this, "chkExpired", "&Expired");

  // The id is typed in upper case, as it is stored.
  connect(edtUserId_, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int pos = edtUserId_->cursorPosition();
    edtUserId_->setText(QString::fromStdString(text::Upper(t.toStdString())));
    edtUserId_->setCursorPosition(pos);
  });
  connect(browse, &QPushButton::clicked, this, &TfrmEditUser::btnBrowseClick);
  connect(chkAdmin_, &QCheckBox::clicked, this, [this](bool t) { RightClicked(accounting::Right::kAdmin, t); });
  connect(chkAccounts_, &QCheckBox::clicked, this, [this](bool t) { RightClicked(accounting::Right::kAccounts, t); });
  connect(chkVouchers_, &QCheckBox::clicked, this, [this](bool t) { RightClicked(accounting::Right::kVouchers, t); });
  connect(chkBrowse_, &QCheckBox::clicked, this, [this](bool t) { RightClicked(accounting::Right::kBrowse, t); });
  connect(chkExpired_, &QCheckBox::clicked, this, &TfrmEditUser::chkExpiredClick);

  auto* form = new QFormLayout;
  form->addRow("&User ID", edtUserId_);
  form->addRow("&Name", edtLastName_);
  form->addRow("&Forename", edtFirstName_);
  form->addRow("&Password", edtPassword_);
  form->addRow("Backup pat&h:", edtBackupPath_);
  form->addRow("Al&ternate backup path:", edtAltBackupPath_);
  auto* filter_row = new QHBoxLayout;
  filter_row->addWidget(edtFilterDefPath_);
  filter_row->addWidget(browse);
  auto* filter_label = new QLabel("&Report filter defs. path", this);
  filter_label->setBuddy(edtFilterDefPath_);
  form->addRow(filter_label, filter_row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  // Alt letters of their own, whatever the platform's theme gives these buttons.
  buttons->button(QDialogButtonBox::Ok)->setText("&OK");
  buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmEditUser::btnOKClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  for (QCheckBox* box : {chkAdmin_, chkAccounts_, chkVouchers_, chkBrowse_, chkExpired_}) layout->addWidget(box);
  layout->addStretch();
  layout->addWidget(buttons);

  accounting::UserForm shown = accounting::NewUserForm();
  if (editing_no_) {
    auto& users = acc_.table("tblUser");
    users.SetIndex("idxNo");
    if (users.FindKey({db::Value(std::int64_t{*editing_no_})})) {
      shown = accounting::FormFromRecord(users.record());
      as_read_ = users.record();
    }
    users.SetIndex("idxUser");
  }
  ShowForm(shown);
}

void TfrmEditUser::ShowForm(const accounting::UserForm& form) {
  edtUserId_->setText(QString::fromStdString(form.user_id));
  // The id of an existing user is fixed; a new user's is typed once.
  edtUserId_->setReadOnly(!form.user_id.empty());
  edtLastName_->setText(QString::fromStdString(form.last_name));
  edtFirstName_->setText(QString::fromStdString(form.first_name));
  edtBackupPath_->setText(QString::fromStdString(form.backup_path));
  edtAltBackupPath_->setText(QString::fromStdString(form.alt_backup_path));
  edtFilterDefPath_->setText(QString::fromStdString(form.filter_def_path));
  ShowRights(form.rights);
  const bool first_admin = text::EqualsNoCase(form.user_id, accounting::kFirstAdminId);
  for (QCheckBox* box : {chkAdmin_, chkAccounts_, chkVouchers_, chkBrowse_}) box->setEnabled(!first_admin);
  chkExpired_->setChecked(form.expired);
}

accounting::UserRights TfrmEditUser::RightsShown() const {
  return {chkAdmin_->isChecked(), chkAccounts_->isChecked(), chkVouchers_->isChecked(), chkBrowse_->isChecked()};
}

void TfrmEditUser::ShowRights(const accounting::UserRights& rights) {
  chkAdmin_->setChecked(rights.admin);
  chkAccounts_->setChecked(rights.accounts);
  chkVouchers_->setChecked(rights.vouchers);
  chkBrowse_->setChecked(rights.browse);
}

void TfrmEditUser::RightClicked(accounting::Right right, bool ticked) {
  accounting::UserRights rights = RightsShown();
  // The clicked box already shows its new state; the rule decides the others.
  ShowRights(accounting::TickRight(rights, right, ticked));
}

void TfrmEditUser::chkExpiredClick(bool ticked) {
  if (auto warning = accounting::ExpireWarning(RightsShown(), ticked)) messages_.Warning(*warning);
}

void TfrmEditUser::btnBrowseClick() {
  const QString folder =
      QFileDialog::getExistingDirectory(this, "Select path for Report Filter Definitions", edtFilterDefPath_->text());
  if (!folder.isEmpty()) edtFilterDefPath_->setText(folder);
}

void TfrmEditUser::btnOKClick() {
  accounting::UserForm form;
  form.user_id = edtUserId_->text().toStdString();
  form.last_name = edtLastName_->text().toStdString();
  form.first_name = edtFirstName_->text().toStdString();
  form.password = edtPassword_->text().toStdString();
  form.password_changed = !editing_no_ || edtPassword_->isModified();
  form.backup_path = edtBackupPath_->text().toStdString();
  form.alt_backup_path = edtAltBackupPath_->text().toStdString();
  form.filter_def_path = edtFilterDefPath_->text().toStdString();
  form.rights = RightsShown();
  form.expired = chkExpired_->isChecked();
  auto& users = acc_.table("tblUser");
  auto saved = accounting::SaveUser(users, form, editing_no_, acc_.login.rights_level, as_read_ ? &*as_read_ : nullptr);
  users.SetIndex("idxUser");
  if (!saved) {
    messages_.Error(saved.error());
    edtUserId_->setFocus();
    return;
  }
  data_written_ = true;
  saved_no_ = *saved;
  accept();
}

}  // namespace qv::desktop
