#pragma once
// Shared pieces of the ledger reports' layout.
#include <string>

#include "reporting/engine/band_report.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

// The page with the bottom margin of the preferences (tblOption.BottomMargin, mm).
void SetReportPage(report::ReportDefinition& def, accounting::Accounting& acc);
// The report stripe colour of the preferences as 0xRRGGBB.
report::Rgb StripeColour(const accounting::Accounting& acc);
// Puts a signed amount under "Debit" (above zero) or "Credit" (zero or less,
// shown with its sign) of a band's two labels.
void SetBalanceLabels(accounting::Accounting& acc, report::Band& band, double amount);

}  // namespace qv::reports
