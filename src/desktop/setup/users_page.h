#pragma once
// The setup window's "&Users" page: every user with the last log-in and the
// four rights, and the user editor behind "Add user" and "&Edit user" (a
// double click edits too), for administrators only.
class QPushButton;
class QTableWidget;
class QWidget;

namespace qv::desktop {

class Shell;

class UsersPage {
 public:
  // `shell` and `window` (the setup window, the page's parent) are not owned
  // and outlive the page.
  UsersPage(Shell& shell, QWidget* window) : shell_(shell), window_(window) {}

  QWidget* Build();
  // The users read afresh; the current row kept.
  void Fill();
  // The buttons as the logged-in user's rights allow.
  void EnableFor(bool admin);

 private:
  void AddUser();
  void EditUser();

  Shell& shell_;
  QWidget* window_;
  QTableWidget* grd_users_ = nullptr;
  QPushButton* btn_add_user_ = nullptr;
  QPushButton* btn_edit_user_ = nullptr;
};

}  // namespace qv::desktop
