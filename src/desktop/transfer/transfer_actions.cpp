/*
 * Runs the desktop's backup, restore, chart-of-accounts and movement transfers, and each one
 * starts with a folder question. AskFolder starts from the folder used last on this workstation,
 * falls back to the user's backup folder and remembers the answer. On cancel it returns empty,
 * which ends the action with false. Each action then calls the core transfer step, reports errors
 * in a message box and refreshes every main window above the parent. A successful movement import
 * also previews the voucher it created.
 */
#include "desktop/transfer/transfer_actions.h"

#include <QDir>
#include <QFileDialog>

#include "accounting/amount_format.h"
#include "base/settings.h"
#include "base/text.h"
#include "desktop/app/data_windows.h"
#include "desktop/app/main_window.h"
#include "desktop/app/shell.h"
#include "desktop/reports/preview.h"
#include "reporting/reports/voucher_report.h"
#include "transfer/archives.h"
#include "transfer/movements.h"
#include "users/users.h"

namespace qv::desktop {
namespace {

// The folder question as a replaceable function object: SetFolderChooser swaps it, and every
// AskFolder call goes through it.
FolderChooser& Chooser() {
  static FolderChooser chooser = [](QWidget* parent, const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, caption, start);
  };
  return chooser;
}

// The logged-in user's backup folder, made when it does not exist yet.
QString DefaultFolder(Shell& shell) {
  auto& acc = shell.acc();
  const QString folder = QString::fromStdString(accounting::BackupFolderOf(acc.table("tblUser"), acc.login.user_id));
  QDir().mkpath(folder);
  return folder;
}

// The folder chosen last on this workstation, so a restore starts where the
// backup just went.
constexpr char kLastFolderKey[] = "Transfer/LastFolder";

std::string AskFolder(Shell& shell, QWidget* parent, const QString& caption) {
  Settings settings(shell.settings_path());
  QString start = QString::fromStdString(settings.Get(kLastFolderKey, ""));
  // A stored folder that no longer exists falls back to the default folder.
  if (start.isEmpty() || !QDir(start).exists()) start = DefaultFolder(shell);
  const QString chosen = Chooser()(parent, caption + " - click OK to use the folder shown.", start);
  // Cancel gives an empty string, which every caller treats as abort.
  if (chosen.isEmpty()) return {};
  const std::string folder = QDir::toNativeSeparators(chosen).toStdString();
  // Saved at once, so the next question, even within the same action, starts here.
  settings.Set(kLastFolderKey, folder);
  settings.Save();
  return folder;
}

transfer::ArchiveOptions Options(Shell& shell) {
  // The archive password is read from the workstation settings on each call.
  return {ArchivePassword(Settings(shell.settings_path())), transfer::RunningProgram(QV_VERSION), true};
}

void RefreshMainWindow(QWidget* window) {
  // Walks up the whole parent chain, so a dialog nested in the tools window still refreshes the
  // main window.
  for (QWidget* w = window; w; w = w->parentWidget())
    if (auto* menu = qobject_cast<TfrmAccMenu*>(w)) menu->RefreshInfo();
}

bool WriteArchive(Shell& shell, QWidget* parent, bool plan) {
  const auto folder = AskFolder(shell, parent, "Target folder");
  if (folder.empty()) return false;
  auto& acc = shell.acc();
  auto written =
      plan ? transfer::ExportPlan(acc, folder, Options(shell)) : transfer::Backup(acc, folder, Options(shell));
  if (!written) shell.messages().Error(written.error());
  RefreshMainWindow(parent);  // its line on the last backup
  // True only when the core step succeeded and reports that it wrote the archive.
  return written && written->written;
}

}  // namespace

void SetFolderChooser(FolderChooser chooser) { Chooser() = std::move(chooser); }

bool RunBackup(Shell& shell, QWidget* parent) { return WriteArchive(shell, parent, false); }
bool RunPlanExport(Shell& shell, QWidget* parent) { return WriteArchive(shell, parent, true); }

bool RunRestore(Shell& shell, QWidget* parent) {
  const auto folder = AskFolder(shell, parent, "Restore from folder");
  if (folder.empty()) return false;
  auto restored = transfer::Restore(shell.acc(), folder, Options(shell));
  if (!restored) shell.messages().Error(restored.error());
  RefreshMainWindow(parent);
  // True only for a successful restore whose result is true; the tools window closes on true.
  return restored && *restored;
}

bool RunPlanImport(Shell& shell, QWidget* parent, const std::string& office_code) {
  const auto folder = AskFolder(shell, parent, "Folder to import the accounts plan from");
  if (folder.empty()) return false;
  auto imported = transfer::ImportPlan(shell.acc(), folder, office_code, Options(shell));
  if (!imported) shell.messages().Error(imported.error());
  RefreshMainWindow(parent);
  return imported && imported->imported;
}

bool RunMovementExport(Shell& shell, QWidget* parent, int month, bool debug) {
  auto& acc = shell.acc();
  const QString file = QString::fromStdString(transfer::MovementFileName(acc.prefix(), month));
  const auto folder = AskFolder(shell, parent, "Account movement export to folder - File to export: " + file);
  if (folder.empty()) return false;
  std::string debug_folder;
  if (debug) {
    // With the debug option a second folder is asked, and cancelling it ends the export too.
    debug_folder = AskFolder(shell, parent, "Folder for the debugging text file");
    if (debug_folder.empty()) return false;
  }
  auto exported = transfer::ExportMovements(acc, folder, month, debug_folder);
  if (!exported) {
    shell.messages().Error(exported.error() + "\n\nExport procedure failed!");
    return false;
  }
  shell.messages().Information("Successfully exported account movements.");
  return true;
}

bool RunMovementImport(Shell& shell, QWidget* parent, int month, const std::string& office_code) {
  auto& acc = shell.acc();
  const auto* office = acc.profile().FindOffice(office_code);
  // An unknown office code ends the import without a message.
  if (!office) return false;
  // The file name is built from the other office's prefix and the month, so the user only picks
  // the folder.
  const std::string name = transfer::MovementFileName(transfer::OfficePrefix(acc.prefix(), office->code), month);
  const auto folder = AskFolder(
      shell, parent, "Folder to import movements from - File to import: " + QString::fromStdString(name));
  if (folder.empty()) return false;
  const std::string file = QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(name)).toStdString();
  shell.messages().Information("Preparing import from " + office->name + " filename " + file);
  auto described = transfer::DescribeMovementFile(file);
  if (!described) {
    shell.messages().Error(described.error() + "\n\nImport procedures failed!");
    return false;
  }
  std::string description;
  // The description lines are joined as they are and shown for confirmation before anything is
  // imported.
  for (const auto& line : *described) description += line;
  if (!shell.messages().Confirm(description + "\nOK to import this?")) return false;
  // The import runs without force and without a debug folder.
  auto imported = transfer::ImportMovements(acc, file, {.force = false, .debug_folder = {}, .month = month});
  if (!imported) {
    shell.messages().Error(imported.error() + "\n\nImport procedures failed!");
    return false;
  }
  shell.messages().Information(transfer::ImportSuccessText());
  RefreshMainWindow(parent);
  PreviewImportedVoucher(shell, parent, *imported);
  return true;
}

void PreviewImportedVoucher(Shell& shell, QWidget* parent, const transfer::ImportOutcome& imported) {
  auto& acc = shell.acc();
  reports::VoucherReportOptions options;
  // The same first and last voucher limit the report to the one imported voucher.
  options.from_voucher = options.to_voucher = imported.voucher_no;
  options.headings = reports::HardcopyHeadings(acc);
  options.headings.info = "Imported balances from " + imported.office_name + " for " +
                          text::Upper(accounting::PeriodName(imported.month)) + ".  Voucher #" +
                          std::to_string(imported.voucher_no);
  ShowReportPreview(parent, reports::MakeVoucherReport(acc, options), shell.settings_path());
}

namespace {
// The main window's backup button runs the backup and then refreshes the main window's info.
const DataWindowRegistrar kBackupButton(DataWindow::kBackup, [](Shell& shell, QWidget* main) {
  RunBackup(shell, main);
  RefreshMainWindow(main);
});
}  // namespace

}  // namespace qv::desktop
