/*
 * Connects the report generator's statement, general ledger and transactions pages to the preview.
 * For each of these pages, the registered preview builds a ledger report from the generator's
 * accounting data and hands it to `show`. A namespace-scope initializer registers them once, with
 * the default shower.
 */
#include "desktop/reports/ledger_previews.h"

#include "accounting/accounting.h"
#include "desktop/app/shell.h"
#include "desktop/reports/generator.h"
#include "desktop/reports/preview.h"
#include "reporting/reports/ledger_reports.h"

namespace qv::desktop {

using reports::ReportPage;

void RegisterLedgerPreviews(PreviewShower show) {
  if (!show)
    show = [](QWidget* parent, std::unique_ptr<report::PageSource> source) {
      auto* generator = qobject_cast<TfrmReports*>(parent);
      ShowReportPreview(parent, std::move(source), generator ? generator->shell().settings_path() : std::string());
    };
  for (auto page : {ReportPage::kStatement, ReportPage::kGeneralLedger, ReportPage::kTransactions})
    RegisterReportPreview(
        page, [show](QWidget* parent, const reports::PreparedReport& prepared, recalc::ReportTables& tables) {
          auto* generator = qobject_cast<TfrmReports*>(parent);
          // A parent that is not the report generator gets no preview, because the ledger report
          // needs its shell's accounting data.
          if (!generator) return;
          show(parent, reports::MakeLedgerReport(generator->shell().acc(), prepared, tables));
        });
}

namespace {
const bool kRegistered = (RegisterLedgerPreviews(), true);
}  // namespace

}  // namespace qv::desktop
