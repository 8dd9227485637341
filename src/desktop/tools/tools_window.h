#pragma once
// The tools window (`TfrmTools`): the maintenance of the open accounting on
// four pages — index rebuild and restore, the program and data folders,
// month locking, the text purge, the way into the setup window (which holds
// the year-end steps), and the movement and chart-of-accounts transfers between
// offices. Non-modal; registered for the main window's "Tool&s" button. The
// rules of what is enabled and every action are the core's; this window
// shows their texts.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace qv::desktop {

class Shell;

class TfrmTools : public QDialog {
  Q_OBJECT

 public:
  // `shell` is not owned. The accounting must be open with a user logged in.
  explicit TfrmTools(Shell& shell, QWidget* parent = nullptr);

  // Reads the rights, the office and LockedUntil again and sets every
  // caption, list and enabled state as at opening ("&Utilities" active).
  void FormShow();

 public slots:
  void btnReIndexClick();
  void btnLockMonthClick();
  void btnPurgeClick();
  void btnConfigClick();
  void btnRestoreClick();
  void btnExportClick();
  void btnImportClick();
  void btnTransferToClick();
  void btnTransferFromClick();

 private:
  QWidget* UtilitiesPage();
  QWidget* InformationPage();
  QWidget* MaintenancePage();
  QWidget* TransferPage();
  void NotAvailable();
  void UpdateTransferButtons();
  void RefreshMainWindow();

  Shell& shell_;
  QTabWidget* pages_;
  QPushButton* btnReIndex_;
  QPushButton* btnRestore_;
  QLabel* lblProgPath_;
  QLabel* lblDataPath_;
  QPushButton* btnLockMonth_;
  QLabel* lbl_lock_;
  QPushButton* btnPurge_;
  QPushButton* btnConfig_;
  QWidget* pnl_export_;
  QComboBox* cmbExpMonth_;
  QPushButton* btnExport_;
  QCheckBox* ckDebug_;
  QWidget* pnl_import_;
  QComboBox* cmbImpMonth_;
  QComboBox* cmbImpOffice_;
  QPushButton* btnImport_;
  QPushButton* btnTransferTo_;
  QComboBox* cmbTransferFrom_;
  QPushButton* btnTransferFrom_;
  QPushButton* btnClose_;
};

// Opens (or brings forward) the one tools window of the main window.
void OpenToolsWindow(Shell& shell, QWidget* main);

}  // namespace qv::desktop
