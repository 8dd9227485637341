/*
 * Exports the open accounting as a SAF-T XML file through a chain of checks and questions, and any
 * of them can end the export early: export rights, missing organisation details, the first and
 * last period, and the target file. The core writer runs under a wait cursor. Its voucher and line
 * counts and its debit and credit totals are then reported in a message box.
 */
#include "desktop/tools/saft_export.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QInputDialog>

#include <fmt/format.h>

#include "desktop/app/shell.h"
#include "exports/organisation_details.h"
#include "exports/saft_file.h"

namespace qv::desktop {

void ExportSaft(Shell& shell, QWidget* parent) {
  auto& acc = shell.acc();
  auto& messages = shell.messages();
  if (auto rights = exports::CheckExportRights(acc); !rights) {
    messages.Warning(rights.error());
    return;
  }
  auto asked = exports::AskMissingDetails(acc.database(), acc.profile().code, messages);
  if (!asked) {
    messages.Error(asked.error());
    return;
  }
  // A successful answer of false ends the export quietly, with no message.
  if (!*asked) return;
  bool ok = false;
  const int from = QInputDialog::getInt(parent, "Export SAF-T", "From period (1-13):", 1, 1, 13, 1, &ok);
  if (!ok) return;
  // The lowest allowed value is the chosen first period, so the range can't run backwards:
  // choosing 4 as the first period allows 4 to 13.
  const int to = QInputDialog::getInt(parent, "Export SAF-T", "To period (1-13):", 13, from, 13, 1, &ok);
  if (!ok) return;
  const QString suggested = QString::fromStdString(fmt::format("SAF-T_{}_{}.xml", acc.prefix(), acc.state.year));
  const QString file =
      QFileDialog::getSaveFileName(parent, "Export SAF-T", suggested, "SAF-T Financial (*.xml);;All files (*)");
  if (file.isEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto written = exports::WriteSaft(acc, {{from, to}, file.toStdString(), QV_VERSION});
  QApplication::restoreOverrideCursor();
  if (!written) {
    messages.Error(written.error());
    return;
  }
  messages.Information(fmt::format("{} vouchers with {} lines written to\n{}\n\nTotal debit {:.2f}, total credit {:.2f}.",
                                   written->entries, written->lines, file.toStdString(), written->total_debit,
                                   written->total_credit));
}

}  // namespace qv::desktop
