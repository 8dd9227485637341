#pragma once
// The main window (`TfrmAccMenu`): the choice of organisation, office and
// year, the seven buttons, the open-accounting gate every data button runs
// first, the information area and the three status lines.
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>

#include "profiles/profile.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace qv::desktop {

class Shell;
class SplashWindow;
class TfrmQuorLogin;

// An entry of the organisation list: a stored profile, or the reason it
// cannot be read.
struct Organisation {
  std::string code;
  std::string name;
  std::optional<accounting::OrganisationProfile> profile;
  std::string error;
};

// Every organisation profile stored in the database, by code.
std::vector<Organisation> StoredOrganisations(Shell& shell);

class TfrmAccMenu : public QMainWindow {
  Q_OBJECT

 public:
  // `shell` is not owned. The organisation list is read from the database.
  explicit TfrmAccMenu(Shell& shell, QWidget* parent = nullptr);
  ~TfrmAccMenu() override;

  // Replaces the organisation list; the lists are filled with the remembered
  // indexes when the window is first shown (at once when it already was).
  void SetOrganisations(std::vector<Organisation> organisations);
  // The splash window to release at the end of the first showing (owned from now on).
  void SetSplash(SplashWindow* splash);
  TfrmQuorLogin& login_dialog() { return *login_; }

  // The open-accounting gate. True when the accounting is open and a user logged in.
  bool OpenGate();
  // Updates the recalculation caption, the user lines and the information area.
  void RefreshInfo();
  // Log off without the checks and the question (before a restore or an import).
  void LogOffUser();

 public slots:
  void btnBrowseClick();
  void btnUpDateClick();
  void btnReportsClick();
  void btnBackUpClick();
  void btnToolsClick();
  void btnLogOffClick();
  void mnuUsersClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPushButton* AddButton(const char* name, const char* caption, const char* hint);
  void BuildMenus();
  void FirstShow();
  void CheckWorkstation();
  void FillLists(int organisation, int office, int year);
  void cboOrganisationChange(int index);
  void SelectionChange();
  const Organisation* SelectedOrganisation() const;
  void OpenDataWindow(int which);
  void SaveChoice();

  Shell& shell_;
  std::vector<Organisation> organisations_;
  TfrmQuorLogin* login_;
  SplashWindow* splash_ = nullptr;
  bool shown_ = false;
  // True when the window has a remembered place; else it starts at the top left.
  bool placed_ = false;
  // Set while the key that closed a drop-down list is being delivered.
  bool list_took_key_ = false;
  bool closing_ = false;
  // The choice of accounting: prefix, year number and office name.
  std::string prefix_;
  int year_ = 0;
  std::string office_name_;
  double run_voucher_total_ = 0;
  // The prefix of the accounting open at the last refresh, empty when none was.
  std::string shown_accounting_;

  QPushButton* btnBrowse_;
  QPushButton* btnUpDate_;
  QPushButton* btnReports_;
  QPushButton* btnBackUp_;
  QPushButton* btnTools_;
  QPushButton* btnLogOff_;
  QPushButton* btnExit_;
  QAction* mnu_users_ = nullptr;
  QComboBox* cbo_organisation_;
  QComboBox* cbo_office_;
  QComboBox* cbo_year_;
  QLabel* lblInfo_;
  QLabel* lblCurrentUser_;
  QLabel* lblLoggedInAt_;
  QLabel* lblDataSource_;
};

}  // namespace qv::desktop
