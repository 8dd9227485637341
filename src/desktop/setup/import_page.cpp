// The setup window's "&Import" page: the file, the erase question, the
// progress and the messages around the core's master-data import.
#include <QFileDialog>
#include <QPushButton>

#include "accounting/accounting.h"
#include "desktop/app/shell.h"
#include "desktop/setup/setup_window.h"
#include "desktop/widgets/error_list_window.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/progress_window.h"
#include "setup/master_import.h"

namespace qv::desktop {
namespace {

constexpr char kTabFilter[] = "Tab limited text files  ( *.txt ) (*.txt)";
constexpr char kSemicolonFilter[] = "Semicolon limited files ( *.csv ) (*.csv)";

}  // namespace

QString TfrmAccSetup::ChooseImportFile() {
  // When choose_file_ is set, it supplies the file name instead of the dialog.
  if (choose_file_) return choose_file_();
  // Preselects the semicolon filter. The dialog writes back into `selected` the filter the user
  // ended on.
  QString selected = kSemicolonFilter;
  return QFileDialog::getOpenFileName(this, "Import accounting data", QString(),
                                      QString(kTabFilter) + ";;" + kSemicolonFilter, &selected);
}

void TfrmAccSetup::PrepareImportButtons() {
  auto& acc = shell_.acc();
  const auto& targets = setup::AllImportTargets();
  // Stops at the shorter of the two lists, so surplus buttons or targets are left untouched.
  for (std::size_t i = 0; i < targets.size() && i < btnImport_.size(); ++i) {
    btnImport_[i]->setText(Q(setup::ImportButtonCaption(acc, targets[i])));
    btnImport_[i]->setVisible(setup::ImportTargetInUse(acc, targets[i]));
  }
}

void TfrmAccSetup::btnImportClick(int target_index) {
  const auto& targets = setup::AllImportTargets();
  // An index outside the target list does nothing.
  if (target_index < 0 || target_index >= static_cast<int>(targets.size())) return;
  const QString file = ChooseImportFile();
  if (file.isEmpty()) return;
  auto& acc = shell_.acc();
  auto& progress = shell_.progress();
  progress.Start("Import accounting data", 0);
  // Starts as an error so that `report` has a value before the import assigns it.
  Result<setup::ImportReport> report = Error{""};
  try {
    report = setup::ImportMasters(
        acc, targets[target_index], file.toStdString(), {setup::ImportErase::kAsk, false},
        [&progress](long long line, long long, const std::string& text) { progress.Step(line, text); });
  } catch (...) {
    // Closes the progress window before rethrowing, so an exception from the import does not leave
    // it open.
    progress.Finish();
    throw;
  }
  progress.Finish();
  if (!report) {
    shell_.messages().Error(report.error());
    return;
  }
  // An import with no line errors ends without a message.
  if (report->errors.empty()) return;
  ErrorListWindow errors(this);
  for (const auto& error : report->errors)
    errors.AddErrorLine("Line " + std::to_string(error.line) + ": " + error.message);
  // The listed line errors mean the whole file was rejected, so the user must correct them and
  // import the file again.
  errors.ShowModal("Nothing was imported. Please correct these lines and import the file again.");
}

void TfrmAccSetup::btnCleanExpGrpClick() {
  auto cleaned = setup::CleanUpExportGroups(shell_.acc());
  // Only a failure is reported; a successful clean-up stays silent.
  if (!cleaned) shell_.messages().Error(cleaned.error());
}

}  // namespace qv::desktop
