#include "reports/ledger_previews.h"

#include <limits>

#include <fmt/format.h>

#include "accounting/accounting.h"
#include "accounting/data_services.h"
#include "app/shell.h"
#include "reporting/reports/statement_report.h"
#include "reporting/reports/transaction_report.h"
#include "reports/generator.h"
#include "reports/preview.h"

namespace qv::desktop {

namespace {

using reports::ReportPage;

std::unique_ptr<report::PageSource> MakeTransactions(accounting::Accounting& acc,
                                                     const reports::PreparedReport& prepared) {
  const auto& q = prepared.request;
  reports::TransactionReportOptions options;
  options.from_period = prepared.filter.from_period;
  options.to_period = prepared.filter.to_period;
  options.headings = prepared.headings;
  if (q.criterion == reports::VoucherCriterion::kPeriods) {
    // The voucher entries hold periods under "Voucher period(s)".
    options.from_voucher = 0;
    options.to_voucher = std::numeric_limits<std::int32_t>::max();
    options.from_period = static_cast<int>(q.from_voucher);
    options.to_period = static_cast<int>(q.to_voucher);
    options.headings.info = fmt::format("Transaction report from {} to {}", accounting::PeriodName(options.from_period),
                                        accounting::PeriodName(options.to_period));
  } else {
    options.from_voucher = q.from_voucher;
    options.to_voucher = q.to_voucher < q.from_voucher ? q.from_voucher : q.to_voucher;
    options.from_period = 1;
    options.to_period = accounting::kClosingPeriod;
    options.headings.info = fmt::format("Transaction report from #{} to #{}", options.from_voucher, options.to_voucher);
  }
  return reports::MakeTransactionReport(acc, options);
}

}  // namespace

std::unique_ptr<report::PageSource> MakeLedgerReport(accounting::Accounting& acc,
                                                     const reports::PreparedReport& prepared,
                                                     recalc::ReportTables& tables) {
  (void)tables;
  const auto& q = prepared.request;
  switch (q.page) {
    case ReportPage::kStatement:
    case ReportPage::kGeneralLedger: {
      reports::StatementOptions options;
      options.level = q.table_level;
      options.from_no = prepared.filter.from_no;
      options.to_no = prepared.filter.to_no;
      options.from_period = prepared.filter.from_period;
      options.to_period = prepared.filter.to_period;
      options.general_ledger = q.page == ReportPage::kGeneralLedger;
      options.headings = prepared.headings;
      return reports::MakeStatementReport(acc, options);
    }
    case ReportPage::kTransactions:
      return MakeTransactions(acc, prepared);
    default:
      return nullptr;
  }
}

void RegisterLedgerPreviews(PreviewShower show) {
  if (!show) show = [](QWidget* parent, std::unique_ptr<report::PageSource> source) {
      ShowReportPreview(parent, std::move(source));
    };
  for (auto page : {ReportPage::kStatement, ReportPage::kGeneralLedger, ReportPage::kTransactions})
    RegisterReportPreview(page, [show](QWidget* parent, const reports::PreparedReport& prepared,
                                       recalc::ReportTables& tables) {
      auto* generator = qobject_cast<TfrmReports*>(parent);
      if (!generator) return;
      show(parent, MakeLedgerReport(generator->shell().acc(), prepared, tables));
    });
}

namespace {
const bool kRegistered = (RegisterLedgerPreviews(), true);
}  // namespace

}  // namespace qv::desktop
