#pragma once
// The user editor (`TfrmEditUser`, "Edit user data"). The rules (ticking,
// the expiry warning, unique ids, who may save) are the core's; the window
// only shows them. Saving needs the administration level.
#include <optional>

#include <QDialog>

#include "accounting/accounting.h"
#include "users/users.h"

class QCheckBox;
class QLineEdit;

namespace qv::desktop {

class TfrmEditUser : public QDialog {
  Q_OBJECT

 public:
  // Edits the user with `editing_no` of the open accounting, or a new user
  // when nullopt. `acc` and `messages` are not owned.
  TfrmEditUser(accounting::Accounting& acc, Messages& messages, std::optional<int> editing_no,
               QWidget* parent = nullptr);
  // True once the user was stored.
  bool data_written() const { return data_written_; }
  // The `No` of the stored user.
  std::optional<int> saved_no() const { return saved_no_; }

 public slots:
  void btnOKClick();
  void btnBrowseClick();

 private:
  void ShowForm(const accounting::UserForm& form);
  accounting::UserRights RightsShown() const;
  void ShowRights(const accounting::UserRights& rights);
  void RightClicked(accounting::Right right, bool ticked);
  void chkExpiredClick(bool ticked);

  accounting::Accounting& acc_;
  Messages& messages_;
  std::optional<int> editing_no_;
  // The edited user as read when the window opened, to see another
  // workstation's change at saving.
  std::optional<db::Record> as_read_;
  bool data_written_ = false;
  std::optional<int> saved_no_;
  QLineEdit* edt_user_id_;
  QLineEdit* edt_last_name_;
  QLineEdit* edt_first_name_;
  QLineEdit* edt_password_;
  QLineEdit* edt_backup_path_;
  QLineEdit* edt_alt_backup_path_;
  QLineEdit* edt_filter_def_path_;
  QCheckBox* chk_admin_;
  QCheckBox* chk_accounts_;
  QCheckBox* chk_vouchers_;
  QCheckBox* chk_browse_;
  QCheckBox* chk_expired_;
};

}  // namespace qv::desktop
