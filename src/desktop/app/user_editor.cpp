/*
 * Dialog that shows one user's form and saves it through the core. The constructor lays out the
 * edits and five check boxes, then reads the user by number and keeps that record as read. Rights
 * boxes defer to TickRight as they are clicked, and Expired to ExpireWarning. OK gathers the
 * widgets into a form and hands it, with the login's rights level and the record as read, to
 * SaveUser. The user table is set back to idxUser after the lookup and after each save.
 */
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

// The object name lets tests and other code find the widget with findChild.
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
  edt_user_id_ = NewEdit(this, "edtUserID");
  edt_last_name_ = NewEdit(this, "edtLastName");
  edt_first_name_ = NewEdit(this, "edtFirstName");
  edt_password_ = NewEdit(this, "edtPassword");
  edt_password_->setEchoMode(QLineEdit::Password);
  edt_backup_path_ = NewEdit(this, "edtBackupPath");
  edt_alt_backup_path_ = NewEdit(this, "edtAltBackupPath");
  // The alternate path is shown and saved back as read, but cannot be edited here.
  edt_alt_backup_path_->setEnabled(false);
  edt_filter_def_path_ = NewEdit(this, "edtFilterDefPath");
  auto* browse = new QPushButton("&Browse", this);
  browse->setObjectName("btnBrowse");
  chk_admin_ = NewCheck(this, "chkAdmin", "&Admin (add/edit users)");
  chk_accounts_ = NewCheck(this, "chkAccounts", "Add/edit account&s");
  chk_vouchers_ = NewCheck(this, "chkVouchers", "Add &vouchers");
  chk_browse_ = NewCheck(this, "chkBrowse", "Only bro&wsing");
  chk_expired_ = NewCheck(this, "chkExpired", "&Expired");

  // The id is typed in upper case, as it is stored.
  connect(edt_user_id_, &QLineEdit::textEdited, this, [this](const QString& t) {
    // setText moves the cursor to the end, so its place is restored; setText does not raise
    // textEdited, so this handler does not call itself.
    const int pos = edt_user_id_->cursorPosition();
    edt_user_id_->setText(QString::fromStdString(text::Upper(t.toStdString())));
    edt_user_id_->setCursorPosition(pos);
  });
  connect(browse, &QPushButton::clicked, this, &TfrmEditUser::btnBrowseClick);
  connect(chk_admin_, &QCheckBox::clicked, this, [this](bool t) { RightClicked(accounting::Right::kAdmin, t); });
  connect(chk_accounts_, &QCheckBox::clicked, this, [this](bool t) { RightClicked(accounting::Right::kAccounts, t); });
  connect(chk_vouchers_, &QCheckBox::clicked, this, [this](bool t) { RightClicked(accounting::Right::kVouchers, t); });
  connect(chk_browse_, &QCheckBox::clicked, this, [this](bool t) { RightClicked(accounting::Right::kBrowse, t); });
  connect(chk_expired_, &QCheckBox::clicked, this, &TfrmEditUser::chkExpiredClick);

  auto* form = new QFormLayout;
  form->addRow("&User ID", edt_user_id_);
  form->addRow("&Name", edt_last_name_);
  form->addRow("&Forename", edt_first_name_);
  form->addRow("&Password", edt_password_);
  form->addRow("Backup pat&h:", edt_backup_path_);
  form->addRow("Al&ternate backup path:", edt_alt_backup_path_);
  auto* filter_row = new QHBoxLayout;
  filter_row->addWidget(edt_filter_def_path_);
  filter_row->addWidget(browse);
  auto* filter_label = new QLabel("&Report filter defs. path", this);
  filter_label->setBuddy(edt_filter_def_path_);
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
  for (QCheckBox* box : {chk_admin_, chk_accounts_, chk_vouchers_, chk_browse_, chk_expired_}) layout->addWidget(box);
  layout->addStretch();
  layout->addWidget(buttons);

  // A new user, or a number that is not found, opens with the core's new-user form and no record
  // as read.
  accounting::UserForm shown = accounting::NewUserForm();
  if (editing_no_) {
    auto& users = acc_.table("tblUser");
    // Looks the user up by number, then restores idxUser whether or not the user was found.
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
  edt_user_id_->setText(QString::fromStdString(form.user_id));
  // The id of an existing user is fixed; a new user's is typed once.
  edt_user_id_->setReadOnly(!form.user_id.empty());
  edt_last_name_->setText(QString::fromStdString(form.last_name));
  edt_first_name_->setText(QString::fromStdString(form.first_name));
  edt_backup_path_->setText(QString::fromStdString(form.backup_path));
  edt_alt_backup_path_->setText(QString::fromStdString(form.alt_backup_path));
  edt_filter_def_path_->setText(QString::fromStdString(form.filter_def_path));
  ShowRights(form.rights);
  // The first administrator's rights cannot be changed here: its four rights boxes are disabled,
  // and the id is compared without case. Expired stays usable.
  const bool first_admin = text::EqualsNoCase(form.user_id, accounting::kFirstAdminId);
  for (QCheckBox* box : {chk_admin_, chk_accounts_, chk_vouchers_, chk_browse_}) box->setEnabled(!first_admin);
  chk_expired_->setChecked(form.expired);
}

accounting::UserRights TfrmEditUser::RightsShown() const {
  return {chk_admin_->isChecked(), chk_accounts_->isChecked(), chk_vouchers_->isChecked(), chk_browse_->isChecked()};
}

void TfrmEditUser::ShowRights(const accounting::UserRights& rights) {
  chk_admin_->setChecked(rights.admin);
  chk_accounts_->setChecked(rights.accounts);
  chk_vouchers_->setChecked(rights.vouchers);
  chk_browse_->setChecked(rights.browse);
}

// The boxes are read after the click, so TickRight gets the rights with `right` already at
// `ticked` and decides every box shown.
void TfrmEditUser::RightClicked(accounting::Right right, bool ticked) {
  accounting::UserRights rights = RightsShown();
  // The clicked box already shows its new state; the rule decides the others.
  ShowRights(accounting::TickRight(rights, right, ticked));
}

void TfrmEditUser::chkExpiredClick(bool ticked) {
  // The tick itself stays whatever the warning says; the warning depends on the rights shown and
  // the new state.
  if (auto warning = accounting::ExpireWarning(RightsShown(), ticked)) messages_.Warning(*warning);
}

void TfrmEditUser::btnBrowseClick() {
  const QString folder = QFileDialog::getExistingDirectory(this, "Select path for Report Filter Definitions",
                                                           edt_filter_def_path_->text());
  // A cancelled folder dialog returns an empty path and leaves the field as it was.
  if (!folder.isEmpty()) edt_filter_def_path_->setText(folder);
}

void TfrmEditUser::btnOKClick() {
  accounting::UserForm form;
  form.user_id = edt_user_id_->text().toStdString();
  form.last_name = edt_last_name_->text().toStdString();
  form.first_name = edt_first_name_->text().toStdString();
  form.password = edt_password_->text().toStdString();
  // A new user's password is always taken. An existing user's password counts as changed only when
  // its field was typed into, so an untouched empty field is marked unchanged.
  form.password_changed = !editing_no_ || edt_password_->isModified();
  form.backup_path = edt_backup_path_->text().toStdString();
  form.alt_backup_path = edt_alt_backup_path_->text().toStdString();
  form.filter_def_path = edt_filter_def_path_->text().toStdString();
  form.rights = RightsShown();
  form.expired = chk_expired_->isChecked();
  auto& users = acc_.table("tblUser");
  // SaveUser gets null when no record was read, as for a new user or a number not found.
  auto saved = accounting::SaveUser(users, form, editing_no_, acc_.login.rights_level, as_read_ ? &*as_read_ : nullptr);
  // idxUser is restored before either outcome is handled.
  users.SetIndex("idxUser");
  if (!saved) {
    messages_.Error(saved.error());
    // The window stays open with focus on the id, so the person can correct the form and press OK
    // again.
    edt_user_id_->setFocus();
    return;
  }
  data_written_ = true;
  // Keeps the number SaveUser returned, for the caller to read after accept.
  saved_no_ = *saved;
  accept();
}

}  // namespace qv::desktop
