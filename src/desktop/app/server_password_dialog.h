#pragma once
// The password box of the start-up: the login role's new password when this
// workstation's database server is created (typed twice), or the password of
// the client's login on another workstation's server. Masked; the text is
// handed to the caller and kept nowhere.
#include <optional>
#include <string>

#include <QDialog>

#include "setup/start_connection.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::desktop {

class TfrmServerPassword : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmServerPassword(const setup::PasswordQuestion& question, QWidget* parent = nullptr);
  std::string Password() const;

 private:
  void Check();

  bool confirm_;
  QLineEdit* ed_password_;
  QLineEdit* ed_confirm_;
  QLabel* lbl_mismatch_;
  QPushButton* btn_ok_;
};

// Shows the box modally; nullopt on Cancel.
std::optional<std::string> AskServerPassword(const setup::PasswordQuestion& question, QWidget* parent = nullptr);

}  // namespace qv::desktop
