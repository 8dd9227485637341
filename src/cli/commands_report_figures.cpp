// `quorvant-cli report` for the balance, status, result, budget-item, plan and
// export-group reports: the request the report generator's page would make,
// prepared by the same core service, written in any export format.
#include <chrono>
#include <iostream>

#include <fmt/format.h>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "base/text.h"
#include "cli_io.h"
#include "painting.h"
#include "report_names.h"
#include "reporting/engine/exports.h"
#include "reporting/reports/figure_reports.h"
#include "reports/report_preparation.h"
#include "session.h"
#include "vouchers/currency.h"
#include "vouchers/voucher_dates.h"

namespace qv::cli {
namespace {

using reports::ReportPage;

// Maps one report name of the command line to the page the request is prepared for. "chart" and
// "group-plan" share the accounting plan page and differ only in sorted_by_groups.
struct FigureReport {
  const char* name;
  ReportPage page;
  bool sorted_by_groups = false;
};
// Each entry is registered under its name by kRegistered. The registered lambdas hold references
// into this array, which lives for the whole program.
constexpr FigureReport kFigureReports[] = {
    {"balances", ReportPage::kBalances},
    {"status", ReportPage::kStatus},
    {"result", ReportPage::kResult},
    {"budget-items", ReportPage::kBudget},
    {"chart", ReportPage::kAccountingPlan},
    {"group-plan", ReportPage::kAccountingPlan, true},
    {"export-groups", ReportPage::kExportGroups},
};

// The position of a word here becomes the request's table_level: accounts is 0, debcred 1, dept 2,
// and dim1 to dim3 are 3 to 5. Reordering the list changes the level each word selects.
constexpr const char* kTables[] = {"accounts", "debcred", "dept", "dim1", "dim2", "dim3"};
// The position of the option name is the slot of filter_entries it fills: --filter-dept fills 0
// and --filter-dim3 fills 3.
constexpr const char* kFilterOptions[] = {"--filter-dept", "--filter-dim1", "--filter-dim2", "--filter-dim3"};
// The position is cast straight to reports::DisplaySelection, so this order decides which
// selection each word picks.
constexpr const char* kDisplays[] = {"all", "balance", "result"};

// Tries the numeric period text first. Otherwise it compares the text, ignoring case, with the
// name of each period from 1 to kClosingPeriod and returns the first match.
std::optional<int> PeriodOf(const std::string& typed) {
  if (auto p = vouchers::ParsePeriodText(typed)) return p;
  for (int p = 1; p <= accounting::kClosingPeriod; ++p)
    if (text::EqualsNoCase(typed, accounting::PeriodName(p))) return p;
  return std::nullopt;
}

// Case-insensitive lookup that returns the position of the first matching name, or nullopt when
// none matches.
template <std::size_t N>
std::optional<int> IndexOf(const char* const (&names)[N], const std::string& typed) {
  for (std::size_t i = 0; i < N; ++i)
    if (text::EqualsNoCase(typed, names[i])) return static_cast<int>(i);
  return std::nullopt;
}

// Splits on commas, trims each entry and drops empty ones, so " a, ,b," gives {"a","b"} and an
// empty list gives none. The loop runs while start <= size so the text after the last comma is
// read; a missing comma is clamped to size.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string entry = text::Trim(list.substr(start, comma - start));
    if (!entry.empty()) out.push_back(entry);
    start = comma + 1;
  }
  return out;
}

// budget_column and to_period stay outside the request because they are applied only after the
// accounting is opened: to_period gets a default from the accounting's last month, and the budget
// column goes to ChooseBudgetColumn.
struct Parsed {
  reports::ReportRequest request;
  ReportOutput out;
  std::optional<int> budget_column, to_period;
};

// Reads the options into a request; an error names the option.
Result<Parsed> ParseOptions(const FigureReport& report, const std::vector<std::string>& args) {
  Parsed p;
  auto& q = p.request;
  q.page = report.page;
  q.sorted_by_groups = report.sorted_by_groups;
  q.single_account = false;
  // The first two arguments are skipped, so options start at index 2.
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The two switches that take no value are handled before the value check below.
    if (a == "--include-unused") {
      q.used_only = false;
      continue;
    }
    if (a == "--all-offices") {
      q.all_offices = true;
      continue;
    }
    // Every other option consumes the following argument as its value, so an option that comes
    // last without a value is an error.
    if (i + 1 >= args.size()) return Error{a + " needs a value"};
    const std::string& v = args[++i];
    // Output options such as format and output are offered to TakeOutputOption first. It returns
    // an error, true when it consumed the pair, or false to let the checks below try.
    auto output = TakeOutputOption(a, v, p.out);
    if (!output) return Error{output.error()};
    if (*output) continue;
    if (a == "--from") {
      q.from_text = v;
    } else if (a == "--to") {
      q.to_text = v;
    } else if (a == "--from-period" || a == "--to-period") {
      const auto period = PeriodOf(v);
      if (!period) return Error{a + " needs a period from 1 to 13 or a month name"};
      if (a == "--from-period") q.from_period = *period;
      else p.to_period = *period;
    } else if (a == "--table") {
      const auto level = IndexOf(kTables, v);
      if (!level) return Error{"--table takes accounts, debcred, dept, dim1, dim2 or dim3"};
      q.table_level = *level;
    } else if (a == "--display") {
      const auto display = IndexOf(kDisplays, v);
      if (!display) return Error{"--display takes all, balance or result"};
      q.display = static_cast<reports::DisplaySelection>(*display);
    } else if (const auto list = IndexOf(kFilterOptions, a)) {
      q.filter_entries[*list] = SplitList(v);
    } else if (a == "--type") {
      if (v != "balance" && v != "debcred") return Error{"--type takes balance or debcred"};
      q.status_debcred = v == "debcred";
    } else if (a == "--detail") {
      const auto level = text::ParseInt(v);
      // "all" bypasses the failed number parse and is stored as 0. Numbers are kept as given from
      // 1 to 10.
      if (v != "all" && (!level || *level < 1 || *level > 10)) return Error{"--detail takes all or 1 to 10"};
      q.detail_level = v == "all" ? 0 : static_cast<int>(*level);
    } else if (a == "--budget") {
      const auto column = text::ParseInt(v);
      if (!column || *column < 1 || *column > 4) return Error{"--budget takes a budget column from 1 to 4"};
      p.budget_column = static_cast<int>(*column);
    } else if (a == "--export-code") {
      q.export_code = v;
    } else {
      return Error{"unknown option " + a};
    }
  }
  // Checked after the loop, so --format and --output may appear anywhere among the options.
  if (!p.out.format || !p.out.output) return Error{"report needs --format and --output"};
  return p;
}

// The "Currency:" entry of a currency of the list: the short list of the pages
// that read stored balances offers the native and the foreign ledger currency only.
Result<int> CurrencyEntry(accounting::Accounting& acc, ReportPage page, int index) {
  // Entry 0 and every index on pages with the full list pass unchanged. On short-list pages only
  // the ledger's updated currency is accepted, and it becomes entry 1. For example, with
  // updated_currency 3, index 3 gives 1 and index 2 is refused.
  if (index == 0 || !reports::PageUsesShortCurrencyList(page)) return index;
  if (index != acc.state.updated_currency)
    return Error{fmt::format("The ledger balances are kept in {} and {} only.", acc.display_currency().CurrencyCode(0),
                             acc.display_currency().CurrencyCode(acc.state.updated_currency))};
  return 1;
}

int RunFigureReport(const FigureReport& report, Session& session, const std::vector<std::string>& args) {
  // Options and format are checked before the accounting is opened, so usage errors never open it.
  auto parsed = ParseOptions(report, args);
  if (!parsed) return Fail(parsed.error(), exit_code::kUsage);
  const auto format = OutputFormat(parsed->out);
  if (!format) return Fail(format.error(), exit_code::kUsage);
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), exit_code::kUsage);
  auto& acc = **opened;
  auto& q = parsed->request;
  const int last_month = acc.state.last_month;
  // Without --to-period, the accounting's last month is used when it lies in 1..kClosingPeriod,
  // otherwise period 1; a last_month of 0 gives 1.
  q.to_period =
      parsed->to_period.value_or(last_month >= 1 && last_month <= accounting::kClosingPeriod ? last_month : 1);
  // --language is written into the accounting's state, and the request then reads it from there.
  if (parsed->out.language) acc.state.acc_lang = *parsed->out.language;
  q.language = acc.state.acc_lang;
  if (parsed->out.currency) {
    const auto index = vouchers::CurrencyIndexFromText(acc.profile(), *parsed->out.currency);
    if (!index)
      return Fail(fmt::format("--currency {} is not a currency of the list", *parsed->out.currency), exit_code::kUsage);
    auto entry = CurrencyEntry(acc, q.page, *index);
    if (!entry) return Fail(entry.error(), exit_code::kRefused);
    q.currency_entry = *entry;
  }
  // The budget column is applied only for the result page; other pages ignore --budget.
  if (q.page == ReportPage::kResult && parsed->budget_column) reports::ChooseBudgetColumn(acc, *parsed->budget_column);
  if (q.page == ReportPage::kExportGroups) {
    // Without --export-code the stored export group text is used; a given code is stored into the
    // accounting before the report is prepared.
    if (q.export_code.empty()) q.export_code = reports::ExportGroupText(acc);
    else reports::StoreExportGroupText(acc, q.export_code);
  }
  const auto app = MakePaintingApplication();
  PrintedErrors errors;
  reports::ReportPreparation preparation(acc, errors);
  reports::PreparedReport prepared;
  // The current time, truncated to whole seconds, is handed to the preparation.
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  if (auto refusal = preparation.Prepare(q, now, prepared)) {
    // A refusal without text exits as refused without printing anything.
    if (refusal->text.empty()) return exit_code::kRefused;
    return Fail(refusal->text, exit_code::kRefused);
  }
  if (const auto refusal = reports::ConsolidationRefusal(prepared); !refusal.empty())
    return Fail(refusal, exit_code::kRefused);
  auto source = reports::MakeFigureReport(acc, prepared, preparation.tables());
  // A null figure report is reported as the group plan being limited to accounts and
  // debtors/creditors.
  if (!source) return Fail("The group plan lists accounts or debtors/creditors only.", exit_code::kRefused);
  return WriteReportFile(*source, *format, parsed->out, session.messages());
}

// A constant static object whose constructor registers every figure report during static
// initialization. Each lambda captures its entry by reference, which stays valid because
// kFigureReports is static.
struct Registered {
  Registered() {
    for (const auto& report : kFigureReports)
      ReportNameRegistrar(report.name, [&report](Session& session, const std::vector<std::string>& args) {
        return RunFigureReport(report, session, args);
      });
  }
} const kRegistered;

}  // namespace

std::map<std::string, ReportFn>& ReportNames() {
  // A function-local static is built on its first call, so it exists whenever any caller reaches
  // it, whatever the order of static initialization across files.
  static std::map<std::string, ReportFn> names;
  return names;
}

}  // namespace qv::cli
