#pragma once
// The export-group report: the movements of a filtered report totalled per
// export code of the account and dimension combination, closing with the
// amount the accumulate-against code has to carry to balance them.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recalc/filtered_tables.h"
#include "report_headings.h"
#include "reporting/engine/band_report.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

// A record of the export memory table (`tblExport`).
struct ExportRow {
  std::string group;  // the account's ExportCodeStr
  recalc::DimValues dims;
  double sum = 0;      // native, debit positive
  double for_sum = 0;  // in the foreign ledger currency
};

// Sums every line of the filtered report lines that the filter lets through
// and that names an account into the row of its account's export code and
// its four dimensions, ordered by code (without regard to case) and
// dimensions. A line whose account is missing from `accounts` shows
// "Account <n> not found!!" and is skipped. Progress goes to the module's Progress.
std::vector<ExportRow> BuildExportTable(accounting::Accounting& acc, const recalc::ReportTables& tables,
                                        const recalc::ReportFilter& filter);

struct ExportGroupsOptions {
  std::string accumulate_against;  // ExpAccGrpTxt
  ReportHeadings headings;
};

std::unique_ptr<report::PageSource> MakeExportGroupsReport(accounting::Accounting& acc, std::vector<ExportRow> rows,
                                                           const ExportGroupsOptions& options);

}  // namespace qv::reports
