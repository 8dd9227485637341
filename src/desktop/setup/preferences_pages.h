#pragma once
// The setup window's "&Assignments" and "&Options" pages over the
// preferences record: the requirement boxes of the levels in use, the first
// transaction's side, the budget check with its warning, the equity account
// for the year's result, the voucher number window's delay, the report
// margin and the four colours; with the buttons to the entry shortcuts and
// the cost sharing. What they show is read back whole; storing it is the
// window's close check.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include <QColor>

#include "setup/preference_form.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QWidget;

namespace qv::desktop {

class Shell;

class PreferencesPages {
 public:
  // `shell` and `window` (the setup window, the pages' parent) are not owned
  // and outlive the pages.
  PreferencesPages(Shell& shell, QWidget* window);

  QWidget* AssignmentsPage();
  QWidget* OptionsPage();

  // The colour dialog (nullopt: cancelled); replaceable for tests.
  void SetColourChooser(std::function<std::optional<QColor>(const QColor&)> choose) {
    choose_colour_ = std::move(choose);
  }

  // The requirement boxes of the levels in use, captioned with their names.
  void PrepareRequirements();
  void Show(const setup::Preferences& preferences);
  // The equity account for the year's result alone, as another dialog set it.
  void ShowResultAccount(std::int64_t account);
  // `stored` with what the pages show.
  setup::Preferences Shown(const setup::Preferences& stored) const;

 private:
  void EditShortcuts();
  void EditCostSharing();
  // A colour chosen applies at once to the open accounting.
  void ChangeColour(int colour);
  void UpdateWarningEnabled();
  void FillColourSamples();

  Shell& shell_;
  QWidget* window_;
  std::function<std::optional<QColor>(const QColor&)> choose_colour_;
  std::array<long long, 4> colours_{};  // as shown, RepStripeCol..GridDisabledCol
  std::array<QCheckBox*, 4> ck_req_{};
  QButtonGroup* grp_first_trans_ = nullptr;
  QComboBox* cmbCheckBudget_ = nullptr;
  QLineEdit* edBudgetWarning_ = nullptr;
  QLineEdit* edResultAccount_ = nullptr;
  QSpinBox* edVDelay_ = nullptr;
  QComboBox* cmbPaper_ = nullptr;
  QSpinBox* edMargin_ = nullptr;
  QListWidget* lst_colours_ = nullptr;
};

}  // namespace qv::desktop
