#pragma once
// The archive and movement transfers of the main window's "&Backup" and the
// tools window's "&Restore" and "Transfer" page: each asks for a folder,
// runs the core operation with the progress window and shows the outcome.
// The rules, checks and texts are the core's (transfer/).
#include <functional>
#include <string>

#include <QString>

class QWidget;

namespace qv::transfer {
struct ImportOutcome;
}

namespace qv::desktop {

class Shell;

// Asks for a folder; an empty text when cancelled. Tests replace the
// system's folder dialog through SetFolderChooser.
using FolderChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& start)>;
void SetFolderChooser(FolderChooser chooser);

// Each returns true when the operation was carried out.
bool RunBackup(Shell& shell, QWidget* parent);
bool RunRestore(Shell& shell, QWidget* parent);
bool RunPlanExport(Shell& shell, QWidget* parent);
bool RunPlanImport(Shell& shell, QWidget* parent, const std::string& office_code);
bool RunMovementExport(Shell& shell, QWidget* parent, int month, bool debug);
bool RunMovementImport(Shell& shell, QWidget* parent, int month, const std::string& office_code);
// The voucher report of the voucher an import made, for the voucher binder;
// returns when its preview is closed.
void PreviewImportedVoucher(Shell& shell, QWidget* parent, const transfer::ImportOutcome& imported);

}  // namespace qv::desktop
