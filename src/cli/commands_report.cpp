// Reports written to files: the same pages the preview shows, in any export format.
#include <cstdlib>
#include <iostream>
#include <memory>

#include <QGuiApplication>
#include <fmt/format.h>

#include "accounting/data_services.h"
#include "base/text.h"
#include "command_registry.h"
#include "recalc/recalculation.h"
#include "painting.h"
#include "report_names.h"
#include "reporting/engine/exports.h"
#include "reporting/reports/ledger_request.h"
#include "session.h"
#include "vouchers/currency.h"

namespace qv::cli {
namespace {

int Refuse(const std::string& message, int status = 2) {
  std::cerr << "quorvant-cli: " << message << "\n";
  return status;
}

struct ReportName {
  const char* name;
  reports::LedgerReportKind kind;
};
constexpr ReportName kReports[] = {{"statement", reports::LedgerReportKind::Statement},
                                   {"general-ledger", reports::LedgerReportKind::GeneralLedger},
                                   {"transactions", reports::LedgerReportKind::Transactions}};

constexpr const char* kTables[] = {"accounts", "debcred", "dept", "dim1", "dim2", "dim3"};

// A period by number (1..13) or month name; 0 when neither.
int PeriodFromText(const std::string& typed) {
  if (const auto n = text::ParseInt(typed)) return *n >= 1 && *n <= 13 ? static_cast<int>(*n) : 0;
  for (int p = 1; p <= 13; ++p)
    if (text::EqualsNoCase(typed, accounting::PeriodName(p))) return p;
  return 0;
}

// Brings the balances up to date as the report generator does before a report.
bool RecalculateWhenNeeded(accounting::Accounting& acc) {
  if (!acc.recalc_mark().NeedsRecalc()) return true;
  std::cerr << "Accounts data has been modified since the last recalculation.\n\nRecalculation will now be "
               "performed.\n";
  if (acc.state.updated_currency == 0) acc.state.updated_currency = recalc::DefaultLedgerCurrency(acc);
  CollectedErrors errors;
  auto outcome = recalc::RecalculateBalances(acc, errors);
  for (const auto& line : errors.lines) std::cerr << line << "\n";
  return outcome && outcome->success;
}

int Report(Session& session, const std::vector<std::string>& args) {
  if (args.size() < 2) return UsageError(args[0]);
  const ReportName* chosen = nullptr;
  for (const auto& r : kReports)
    if (args[1] == r.name) chosen = &r;
  if (const auto other = ReportNames().find(args[1]); !chosen && other != ReportNames().end())
    return other->second(session, args);
  if (!chosen) return Refuse(fmt::format("unknown report {} (statement, general-ledger, transactions)", args[1]));
  reports::LedgerReportRequest request;
  request.kind = chosen->kind;
  std::optional<std::string> currency_text, format_text, output;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size()) return UsageError(args[0]);
    const std::string& v = args[++i];
    if (a == "--from") {
      request.from = v;
    } else if (a == "--to") {
      request.to = v;
    } else if (a == "--from-period" || a == "--to-period") {
      const int p = PeriodFromText(v);
      if (p == 0) return Refuse(a + " needs a period from 1 to 13 or a month name");
      (a == "--from-period" ? request.from_period : request.to_period.emplace()) = p;
    } else if (a == "--table") {
      const auto* t = std::find_if(std::begin(kTables), std::end(kTables),
                                   [&](const char* name) { return text::EqualsNoCase(v, name); });
      if (t == std::end(kTables)) return Refuse("--table takes accounts, debcred, dept, dim1, dim2 or dim3");
      request.level = static_cast<int>(t - std::begin(kTables));
    } else if (a == "--currency") {
      currency_text = v;
    } else if (a == "--language") {
      if (v != "native" && v != "foreign") return Refuse("--language takes native or foreign");
      request.language = v == "native" ? 0 : 1;
    } else if (a == "--format") {
      format_text = v;
    } else if (a == "--output") {
      output = v;
    } else {
      return UsageError(args[0]);
    }
  }
  if (!format_text || !output) return Refuse("report needs --format and --output");
  const auto format = report::FormatFromName(*format_text);
  if (!format) return Refuse("--format takes pdf, csv, xlsx, html, svg, odt or qrp");

  auto opened = session.Open();
  if (!opened) return Refuse(opened.error());
  auto& acc = **opened;
  if (currency_text) {
    const auto index = vouchers::CurrencyIndexFromText(acc.profile(), *currency_text);
    if (!index) return Refuse(fmt::format("--currency {} is not a currency of the list", *currency_text));
    request.currency = *index;
  }
  if (!RecalculateWhenNeeded(acc)) return 1;
  const auto app = MakePaintingApplication();
  auto source = reports::PrepareLedgerReport(acc, request);
  if (!source) return Refuse(source.error(), 1);
  auto written = report::ExportReport(**source, *format, *output);
  if (!written) return Refuse(written.error(), 1);
  std::cerr << fmt::format("{} page(s) written to {}\n", *written, *output);
  return 0;
}

const CommandRegistrar kReport(
    "report", {Report,
               "report statement|general-ledger|transactions [--from N --to N] [--from-period P --to-period P] "
               "[--table accounts|debcred|dept|dim1|dim2|dim3] [--currency CODE] [--language native|foreign] "
               "--format pdf|csv|xlsx|html|svg|odt|qrp --output FILE",
               "write a report to a file; the range is of the table's numbers (voucher numbers for transactions)"});

}  // namespace
}  // namespace qv::cli
