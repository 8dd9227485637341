// The voucher reports in the preview: the report generator's "Vouchers" page,
// and the single-voucher hardcopy behind the browse window's "Voucher" (which
// the "Voucher registration" dialog reaches too).
#include "accounting/accounting.h"
#include "desktop/app/shell.h"
#include "desktop/browse/browse_window.h"
#include "desktop/reports/generator.h"
#include "desktop/reports/preview.h"
#include "reporting/reports/voucher_report.h"

namespace qv::desktop {
namespace {

void PreviewVoucherPage(QWidget* parent, const reports::PreparedReport& prepared, recalc::ReportTables& tables) {
  auto* generator = qobject_cast<TfrmReports*>(parent);
  if (!generator) return;
  ShowReportPreview(parent, reports::MakeVoucherPages(generator->shell().acc(), prepared, tables),
                    generator->shell().settings_path());
}

void PrintHardcopy(Shell& shell, QWidget* parent, int voucher_no) {
  reports::VoucherReportOptions options;
  options.from_voucher = options.to_voucher = voucher_no;
  options.hardcopy = true;
  options.headings = reports::HardcopyHeadings(shell.acc());
  ShowReportPreview(parent, reports::MakeVoucherReport(shell.acc(), options), shell.settings_path());
}

const bool kRegistered = [] {
  RegisterReportPreview(reports::ReportPage::kVouchers, PreviewVoucherPage);
  SetVoucherPrintHook(PrintHardcopy);
  return true;
}();

}  // namespace
}  // namespace qv::desktop
