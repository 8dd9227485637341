#pragma once
// The recalculation dialog (`TfrmUpdate`, "Update / recalculate
// transactions"): the foreign currency whose ledgers are kept, the opening
// balance check, and "&Go ahead", which runs the core recalculation with the
// progress window and the error list. Registered for the main window's
// "Re&calculate" button.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace qv::desktop {

class Shell;

class TfrmUpdate : public QDialog {
  Q_OBJECT

 public:
  // `shell` is not owned. The accounting must be open with a user logged in.
  explicit TfrmUpdate(Shell& shell, QWidget* parent = nullptr);

  // True once "&Go ahead" ran a recalculation that left the error list empty.
  bool succeeded() const { return succeeded_; }

 public slots:
  void btnUpdateClick();

 protected:
  void done(int result) override;

 private:
  void FormShow();

  Shell& shell_;
  bool succeeded_ = false;
  bool closed_ = false;
  QComboBox* cmbCurrency_;
  QCheckBox* ckOpenBal_;
  QPushButton* btnUpdate_;
  QPushButton* btnExit_;
};

// Shows the dialog modally over `main` and refreshes the main window's
// recalculation caption afterwards.
void OpenRecalcWindow(Shell& shell, QWidget* main);

}  // namespace qv::desktop
