#pragma once
// The voucher reports: the lines of a voucher-number range voucher by voucher
// under a heading per voucher (number, date, period), and the single-voucher
// hardcopy with the account and department names, the debit and credit
// totals and the signature captions. While printing, each voucher is checked
// to balance; a voucher that does not is told when the next one starts.
#include <cstdint>
#include <memory>
#include <string>

#include "recalc/filtered_tables.h"
#include "report_headings.h"
#include "reporting/engine/band_report.h"
#include "reports/report_request.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

struct VoucherReportOptions {
  std::int64_t from_voucher = 0;
  std::int64_t to_voucher = 65535;
  // The caller's heading texts; the information line is the report's heading,
  // to which the report adds the display currency.
  ReportHeadings headings;
  // Only the lines of these periods ("Voucher period(s)").
  int from_period = 1;
  int to_period = 13;
  // The single-voucher hardcopy of `from_voucher` rather than the voucher report.
  bool hardcopy = false;
};

// "#12  -  10.03.2026  -  March": the heading of a voucher from one of its lines.
std::string VoucherHeadingText(std::int64_t voucher_no, int day_month, int period, int year);

// "Error in the voucher before: #<starting>" and the difference with
// seventeen integer and eighteen decimal digits.
std::string UnbalancedVoucherText(std::int64_t starting_voucher, double difference);

// The report over the stored lines of the range, in the display currency and
// report language set on the accounting, which must stay open while pages are
// made. The balance check's messages go to the accounting's Messages; a
// voucher header whose currency word has no year stamp gets it.
std::unique_ptr<report::PageSource> MakeVoucherReport(accounting::Accounting& acc, const VoucherReportOptions& options);

// The generator's voucher page: the report of the prepared voucher range
// (or, under "Voucher period(s)", of the periods its entries hold).
// `tables` is not read: the voucher report lists stored lines.
std::unique_ptr<report::PageSource> MakeVoucherPages(accounting::Accounting& acc, const PreparedReport& prepared,
                                                     const recalc::ReportTables& tables);
// The hardcopy of the prepared request's first voucher number, with the
// browse window's headings.
std::unique_ptr<report::PageSource> MakeHardcopyPages(accounting::Accounting& acc, const PreparedReport& prepared,
                                                      const recalc::ReportTables& tables);

// The hardcopy's headings as the browse window sets them: the title line, "Single
// Voucher Report   (Currency = <code>)", the created line and the page word.
ReportHeadings HardcopyHeadings(accounting::Accounting& acc);

}  // namespace qv::reports
