#pragma once
// The setup window (`TfrmAccSetup`, "Quorvant Accounts Setup"): the
// administrator's settings of the open accounting on eight pages — welcome,
// the year-end steps, the master-data import, the cost distribution items,
// the users, the assignments and options (the preferences record) and the
// networking mode of this computer's launchers. Every page change passes the
// page guard (an administrator once per showing; anyone else is logged off).
// Closing asks about preferences not posted yet. The tools window opens it
// modally; the rules and stores are the core's (setup/…).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QDialog>

#include "setup/launchers.h"
#include "setup/preference_form.h"
#include "setup/setup_rules.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace qv::desktop {

class PreferencesPages;
class Shell;
class UsersPage;

class TfrmAccSetup : public QDialog {
  Q_OBJECT

 public:
  enum Page { kWelcome, kNextYear, kImport, kCostDistribution, kUsers, kAssignments, kOptions, kNetworking };

  // `shell` is not owned. The accounting must be open with a user logged in.
  explicit TfrmAccSetup(Shell& shell, QWidget* parent = nullptr);
  ~TfrmAccSetup() override;

  // Arms the page guard, reads the preferences and shows "&Welcome".
  void FormShow();
  // The close check; true when the window may close. Every way of closing
  // (the close button, "&Exit", Esc, the title bar) passes it.
  bool TryClose();

  // Replaceable for tests: the Yes/No/Cancel question of the close check,
  // the colour dialog (nullopt: cancelled) and the launchers' places.
  void SetAsker(std::function<setup::Answer(const std::string&)> ask) { ask_ = std::move(ask); }
  void SetColourChooser(std::function<std::optional<QColor>(const QColor&)> choose);
  void SetLauncherPlaces(std::vector<setup::LauncherPlace> places) { launcher_places_ = std::move(places); }
  // The import file ("" when cancelled); the file dialog when not set.
  void SetFileChooser(std::function<QString()> choose) { choose_file_ = std::move(choose); }

  // The preferences as the assignments and options pages show them.
  setup::Preferences ShownPreferences() const;

 public slots:
  void btnCreateYearClick();
  void btnCopyYearClick();
  void btnTransferBalClick();
  // The import of setup::AllImportTargets()[target_index].
  void btnImportClick(int target_index);
  void btnCleanExpGrpClick();
  void btnNewCostClick();
  void btnEditCostClick();
  void btnModeClick(setup::NetworkMode mode);
  void btnServerNameClick();

 protected:
  void done(int result) override;

 private:
  QWidget* WelcomePage();
  QWidget* NextYearPage();
  QWidget* ImportPage();
  QWidget* CostDistributionPage();
  QWidget* NetworkingPage();
  void PageChanged(int index);
  // What the first pass of the guard sets up: captions and the levels in use.
  void PreparePages();
  void PrepareImportButtons();
  QString ChooseImportFile();
  void RefreshMainWindow();

  Shell& shell_;
  setup::PageGuard guard_;
  int shown_page_ = kWelcome;
  setup::Preferences stored_;
  std::function<setup::Answer(const std::string&)> ask_;
  std::vector<setup::LauncherPlace> launcher_places_;
  std::function<QString()> choose_file_;
  std::unique_ptr<UsersPage> users_;
  std::unique_ptr<PreferencesPages> preferences_;

  QTabWidget* pages_;
  QLabel* lbl_connection_;
  QPushButton* btnCreateYear_;
  // Says so when vouchers were saved after the balances were carried to next year.
  void ShowOpeningsState();
  std::array<QPushButton*, 7> btnImport_{};  // in the order of setup::AllImportTargets()
  QListWidget* lst_cost_items_;
  QPushButton* btn_edit_cost_;
  QLabel* lbl_openings_outdated_;
};

// Opens the setup window modally over `parent`; answers when it is closed.
void OpenSetupWindow(Shell& shell, QWidget* parent);

}  // namespace qv::desktop
