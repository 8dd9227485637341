#pragma once
// The heading texts every report prints, composed by whoever starts the
// report, and the page-header band that shows them.
#include <string>

#include "reporting/engine/band_report.h"
#include "reports/report_request.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

// ReportHeadings (title, information, filter and created lines) is the
// report request's own: whoever prepares a report composes it.

// Title line (organisation name in the report language, office, year) and
// the created line ("Report created <date> at <time> by <user> ") with the
// preliminary marker when the to-period is not locked; the information and
// filter lines are left to the caller.
ReportHeadings StandardHeadings(accounting::Accounting& acc, const std::string& office_name, int to_period);

// The page header: title and page number, information, filter and created lines.
report::Band HeadingBand(const ReportHeadings& headings, double printable_width);

// "DD.MM.YYYY" of a day-month word in the accounting year; "" for 0.
std::string LedgerDateText(int day_month, int year);
int DaysInMonth(int month, int year);

}  // namespace qv::reports
