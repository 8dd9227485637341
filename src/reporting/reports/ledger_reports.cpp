/*
 * Turns a prepared statement, general ledger or transaction request into its report. The filtered
 * tables are passed on only when the request was prepared under a dimension filter. Statements and
 * general ledgers share one option set, told apart by the general_ledger flag. The transaction
 * report reads its range as vouchers or as periods, according to the voucher criterion.
 */
#include "ledger_reports.h"

#include <limits>

#include <fmt/format.h>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "statement_report.h"
#include "transaction_report.h"

namespace qv::reports {

namespace {

std::unique_ptr<report::PageSource> MakeTransactions(accounting::Accounting& acc, const PreparedReport& prepared,
                                                     const recalc::ReportTables* filtered) {
  const auto& q = prepared.request;
  TransactionReportOptions options;
  options.headings = prepared.headings;
  options.filtered = filtered;
  options.dims = prepared.filter.dims;
  // Under the period criterion every voucher number is let through (0 to the largest int32), and
  // the typed values are read as periods; e.g. 3 and 5 become periods 3 to 5.
  if (q.criterion == VoucherCriterion::kPeriods) {
    // The voucher entries hold periods under "Voucher period(s)".
    options.from_voucher = 0;
    options.to_voucher = std::numeric_limits<std::int32_t>::max();
    options.from_period = static_cast<int>(q.from_voucher);
    options.to_period = static_cast<int>(q.to_voucher);
    options.headings.info = fmt::format("Transaction report from {} to {}", accounting::PeriodName(options.from_period),
                                        accounting::PeriodName(options.to_period));
  } else {
    options.from_voucher = q.from_voucher;
    // A to-number below the from-number is raised to it, so 40 to 25 prints voucher 40 only; all
    // periods from 1 to the closing period are included.
    options.to_voucher = q.to_voucher < q.from_voucher ? q.from_voucher : q.to_voucher;
    options.from_period = 1;
    options.to_period = accounting::kClosingPeriod;
    options.headings.info = fmt::format("Transaction report from #{} to #{}", options.from_voucher, options.to_voucher);
  }
  return MakeTransactionReport(acc, options);
}

}  // namespace

std::unique_ptr<report::PageSource> MakeLedgerReport(accounting::Accounting& acc, const PreparedReport& prepared,
                                                     const recalc::ReportTables& tables) {
  const auto& q = prepared.request;
  const recalc::ReportTables* filtered = prepared.filtered ? &tables : nullptr;
  switch (q.page) {
    case ReportPage::kStatement:
    case ReportPage::kGeneralLedger: {
      StatementOptions options;
      options.level = q.table_level;
      options.from_no = prepared.filter.from_no;
      options.to_no = prepared.filter.to_no;
      options.from_period = prepared.filter.from_period;
      options.to_period = prepared.filter.to_period;
      options.general_ledger = q.page == ReportPage::kGeneralLedger;
      options.headings = prepared.headings;
      options.filtered = filtered;
      options.dims = prepared.filter.dims;
      return MakeStatementReport(acc, options);
    }
    case ReportPage::kTransactions: return MakeTransactions(acc, prepared, filtered);
    default: return nullptr;
  }
}

}  // namespace qv::reports
