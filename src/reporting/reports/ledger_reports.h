#pragma once
// The reports of a prepared request (`reports::ReportPreparation`): the one
// way from the generator's choices to pages, for the preview window and the
// command line alike.
#include <memory>

#include "recalc/filtered_tables.h"
#include "reporting/engine/band_report.h"
#include "reports/report_request.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

// The report of a prepared statement, general ledger or transaction request;
// null for the other pages. A filtered request reads `tables`, which must
// outlive the returned source, as must the accounting.
std::unique_ptr<report::PageSource> MakeLedgerReport(accounting::Accounting& acc, const PreparedReport& prepared,
                                                     const recalc::ReportTables& tables);

}  // namespace qv::reports
