// The previews of the generator's balance, status, result, budget, accounting
// plan and export-group pages: the prepared request becomes the report's
// pages, shown in `TQuorPreview`.
#include "accounting/accounting.h"
#include "desktop/app/shell.h"
#include "desktop/reports/generator.h"
#include "desktop/reports/preview.h"
#include "reporting/reports/figure_reports.h"

namespace qv::desktop {

namespace {

void RegisterFigurePreviews() {
  for (int p = 0; p < reports::kReportPages; ++p) {
    const auto page = static_cast<reports::ReportPage>(p);
    if (!reports::IsFigureReportPage(page)) continue;
    RegisterReportPreview(page,
                          [](QWidget* parent, const reports::PreparedReport& prepared, recalc::ReportTables& tables) {
                            auto* generator = qobject_cast<TfrmReports*>(parent);
                            if (!generator) return;
                            if (const auto refusal = reports::ConsolidationRefusal(prepared); !refusal.empty()) {
                              generator->shell().messages().Warning(refusal);
                              return;
                            }
                            // A group plan of a table without groups shows nothing.
                            if (auto source = reports::MakeFigureReport(generator->shell().acc(), prepared, tables))
                              ShowReportPreview(parent, std::move(source), generator->shell().settings_path());
                          });
  }
}

const bool kRegistered = (RegisterFigurePreviews(), true);

}  // namespace

}  // namespace qv::desktop
