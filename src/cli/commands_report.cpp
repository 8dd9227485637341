// Reports written to files: the same preparation, checks and messages as the
// report generator, and the same pages the preview shows, in any export format.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

#include <fmt/format.h>
#include <QGuiApplication>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "base/text.h"
#include "command_registry.h"
#include "painting.h"
#include "report_names.h"
#include "reporting/engine/exports.h"
#include "reporting/reports/ledger_reports.h"
#include "reporting/reports/voucher_report.h"
#include "reports/report_files.h"
#include "reports/report_preparation.h"
#include "session.h"
#include "vouchers/currency.h"

namespace qv::cli {
namespace {

using reports::ReportPage;

// The pages of a prepared request; the tables of the filtered recalculation
// outlive the pages.
using ReportMaker = std::unique_ptr<report::PageSource> (*)(accounting::Accounting&, const reports::PreparedReport&,
                                                            const recalc::ReportTables&);

// One entry per report name: the generator's page it stands for, what makes
// its pages, and whether it prints one voucher (`--number N`).
struct ReportName {
  const char* name;
  ReportPage page;
  ReportMaker make;
  bool one_voucher = false;
};
// The first three entries share one page maker, which tells them apart by their page. "vouchers"
// and "voucher" share a page but differ in maker and in needing `--number`.
constexpr ReportName kReports[] = {
    {"statement", ReportPage::kStatement, reports::MakeLedgerReport},
    {"general-ledger", ReportPage::kGeneralLedger, reports::MakeLedgerReport},
    {"transactions", ReportPage::kTransactions, reports::MakeLedgerReport},
    {"vouchers", ReportPage::kVouchers, reports::MakeVoucherPages},
    {"voucher", ReportPage::kVouchers, reports::MakeHardcopyPages, true},
};

// The position of each name is its level for `--table`: accounts 0 through dim3 5.
constexpr const char* kTables[] = {"accounts", "debcred", "dept", "dim1", "dim2", "dim3"};
// Position k is filter list k, which checks level `recalc::kFirstFilterLevel + k`.
constexpr const char* kFilterOptions[] = {"--filter-dept", "--filter-dim1", "--filter-dim2", "--filter-dim3"};

// A period by number (1..13) or month name; 0 when neither.
int PeriodFromText(const std::string& typed) {
  // Text that parses as a number is never tried as a month name, so "14" gives 0 and "3" gives 3.
  if (const auto n = text::ParseInt(typed)) return *n >= 1 && *n <= 13 ? static_cast<int>(*n) : 0;
  // Month names are compared case-insensitively with the name of each of the 13 periods.
  for (int p = 1; p <= 13; ++p)
    if (text::EqualsNoCase(typed, accounting::PeriodName(p))) return p;
  return 0;
}

// The options as typed; they become a request once the accounting is open.
struct Typed {
  std::optional<std::string> from, to, number, filter_file;
  ReportOutput out;
  std::optional<std::string> filters[recalc::kFilterLists];
  std::optional<int> from_period, to_period, level;
};

// Reads the options after the report name; an error text for a bad one.
Result<Typed> ParseReportOptions(const std::vector<std::string>& args) {
  // Starts after the command and the report name. Every option takes the next argument as its
  // value, so an option given last without one fails with "needs a value".
  Typed t;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size()) return Error{a + " needs a value"};
    const std::string& v = args[++i];
    const auto* filter = std::find(std::begin(kFilterOptions), std::end(kFilterOptions), a);
    // The output options (format, output, currency, language and the like) are tried first. An
    // error from them stops parsing, and true means the pair is used up.
    auto output = TakeOutputOption(a, v, t.out);
    if (!output) return Error{output.error()};
    if (*output) continue;
    if (a == "--from") {
      t.from = v;
    } else if (a == "--to") {
      t.to = v;
    } else if (a == "--number") {
      t.number = v;
    } else if (a == "--from-period" || a == "--to-period") {
      const int p = PeriodFromText(v);
      if (p == 0) return Error{a + " needs a period from 1 to 13 or a month name"};
      (a == "--from-period" ? t.from_period : t.to_period) = p;
    } else if (a == "--table") {
      const auto* name =
          std::find_if(std::begin(kTables), std::end(kTables), [&](const char* n) { return text::EqualsNoCase(v, n); });
      const auto digit = text::ParseInt(v);
      // A table name is tried before a digit, so "dim1" gives level 3 and "4" gives level 4.
      if (name != std::end(kTables)) t.level = static_cast<int>(name - std::begin(kTables));
      else if (digit && *digit >= 0 && *digit < 6) t.level = static_cast<int>(*digit);
      else return Error{"--table takes accounts, debcred, dept, dim1, dim2, dim3 or a level 0..5"};
    } else if (filter != std::end(kFilterOptions)) {
      t.filters[filter - std::begin(kFilterOptions)] = v;
    } else if (a == "--filter-file") {
      t.filter_file = v;
    } else {
      return Error{"unknown option " + a};
    }
  }
  // Both `--format` and `--output` are required, whatever the report.
  if (!t.out.format || !t.out.output) return Error{"report needs --format and --output"};
  return t;
}

// A voucher number as typed; nullopt for anything but digits.
std::optional<std::int64_t> VoucherNumber(const std::string& typed) {
  const auto n = text::ParseInt(typed);
  // Negative numbers are refused, but 0 passes as a voucher number.
  if (!n || *n < 0) return std::nullopt;
  return *n;
}

// The filter lists of the options: a filter file first, then the lists given
// one by one replace the file's list of their level. Every entry must be a
// number (or code) of its level, and the level must be in use.
Result<reports::FilterLists> FilterListsOf(accounting::Accounting& acc, const Typed& t) {
  reports::FilterLists lists;
  // The file is read and checked against the accounting before any list given on the command line
  // is applied.
  if (t.filter_file) {
    reports::FilterLines lines;
    auto read = reports::ReadFilterFile(*t.filter_file, &lines);
    if (!read) return Error{*t.filter_file + ": " + read.error()};
    if (auto checked = reports::CheckFilterFileEntries(acc, *t.filter_file, *read, lines); !checked)
      return Error{checked.error()};
    lists = *read;
  }
  for (int k = 0; k < recalc::kFilterLists; ++k) {
    if (!t.filters[k]) continue;
    const int level = recalc::kFirstFilterLevel + k;
    // A list for a level the accounting does not show is refused rather than ignored.
    if (!acc.codes().ShowLevelControls(k))
      return Error{fmt::format("{}: the accounting has no level {}", kFilterOptions[k], level)};
    // A list given on the command line replaces the file's list of that level; it is not added to
    // it.
    lists[k].clear();
    for (const auto& part : text::Split(*t.filters[k], ',')) {
      const std::string key = text::Trim(part);
      // Empty parts are skipped, so "3,,5" gives two entries.
      if (key.empty()) continue;
      const auto number = reports::FilterEntryNumber(acc, level, key);
      // Each entry must turn into a number and be found under idxNo in its level's table. The key
      // text is kept as typed and trimmed, not the number it resolves to.
      if (!number || !acc.codes().Cursor(reports::LedgerComponent(level), "idxNo")->FindKey({db::Value(*number)}))
        return Error{fmt::format("{}: {} #{} not found!", kFilterOptions[k],
                                 acc.codes().LevelCaption(acc.state.prog_lang, level, false), key)};
      lists[k].push_back(key);
    }
  }
  return lists;
}

// The request the generator's page would make of these options.
Result<reports::ReportRequest> RequestOf(accounting::Accounting& acc, const ReportName& report, const Typed& t) {
  reports::ReportRequest q;
  q.page = report.page;
  q.table_level = t.level.value_or(0);
  // A `last_month` outside 1..13 counts as 1, so the default range is then period 1 to 1.
  const int last_month = acc.state.last_month >= 1 && acc.state.last_month <= 13 ? acc.state.last_month : 1;
  q.from_period = t.from_period.value_or(1);
  q.to_period = t.to_period.value_or(last_month);
  q.used_only = false;  // a range typed on the command line names every record of it
  q.language = t.out.language.value_or(acc.state.acc_lang);
  // The language is written back into the accounting's state before preparation, so the
  // preparation runs in the chosen language.
  acc.state.acc_lang = q.language;
  const bool by_voucher = report.page == ReportPage::kTransactions || report.page == ReportPage::kVouchers;
  if (by_voucher) {
    if (t.number) {
      const auto n = VoucherNumber(*t.number);
      if (!n) return Error{"--number needs a voucher number"};
      // `--number` makes the range that one voucher.
      q.from_voucher = q.to_voucher = *n;
    } else {
      auto& vouchers = acc.table("tblVoucher");
      auto cursor = acc.codes().Cursor("tblVoucher", "idxNo");
      cursor->First();
      // An empty voucher table gives 0 for both ends.
      const std::int64_t first = cursor->Eof() ? 0 : cursor->AsInt("No");
      std::int64_t last = first;
      if (!vouchers.IsEmpty()) {
        cursor->Last();
        last = cursor->AsInt("No");
      }
      // A missing end takes the first or last voucher number. For example, with vouchers 5..80 and
      // `--from 10`, the range is 10..80.
      for (auto [typed, target, fallback] :
           {std::tuple{&t.from, &q.from_voucher, first}, std::tuple{&t.to, &q.to_voucher, last}}) {
        if (!*typed) {
          *target = fallback;
          continue;
        }
        const auto n = VoucherNumber(**typed);
        if (!n) return Error{fmt::format("{} is no voucher number", **typed)};
        *target = *n;
      }
    }
  } else {
    q.from_text = t.from.value_or("");
    q.to_text = t.to.value_or("");
    // "Enable &Multiple accounts" is up for a statement of one record.
    q.single_account = t.from && !t.to;
  }
  auto lists = FilterListsOf(acc, t);
  if (!lists) return Error{lists.error()};
  q.filter_entries = *lists;
  return q;
}

// The entry of the "Currency:" list the options choose: on the pages that
// offer the native and the foreign ledger currency only, 0 or 1; elsewhere
// the currency's index. A currency the page does not offer is refused.
Result<int> CurrencyEntry(accounting::Accounting& acc, ReportPage page, const std::optional<std::string>& typed) {
  const bool short_list = reports::PageUsesShortCurrencyList(page);
  if (!typed) {
    const int current = acc.display_currency().DisplayCurrency();
    // With no `--currency`, the display currency is used. On the short list, any foreign display
    // currency becomes entry 1.
    return current == 0 ? 0 : short_list ? 1 : current;
  }
  const auto index = vouchers::CurrencyIndexFromText(acc.profile(), *typed);
  if (!index) return Error{fmt::format("--currency {} is not a currency of the list", *typed)};
  if (!short_list) return *index;
  // On the short list, only the native currency and the foreign ledger currency pass. With
  // `updated_currency` 2, typed currency 2 gives entry 1 and currency 3 is refused.
  if (*index != 0 && *index != acc.state.updated_currency)
    return Error{fmt::format("The ledger balances are kept in {} and {} only.", acc.display_currency().CurrencyCode(0),
                             acc.display_currency().CurrencyCode(acc.state.updated_currency))};
  return *index == 0 ? 0 : 1;
}

int Report(Session& session, const std::vector<std::string>& args) {
  // The report name in `args[1]` is required before anything else.
  if (args.size() < 2) return UsageError(args[0]);
  const auto* chosen =
      std::find_if(std::begin(kReports), std::end(kReports), [&](const ReportName& r) { return args[1] == r.name; });
  if (chosen == std::end(kReports)) {
    // Names not in `kReports` are handed, with the full argument list, to the other report
    // commands, which parse their own options.
    if (const auto other = ReportNames().find(args[1]); other != ReportNames().end())
      return other->second(session, args);
    std::string names;
    for (const auto& r : kReports) names += (names.empty() ? "" : ", ") + std::string(r.name);
    for (const auto& [name, run] : ReportNames()) names += ", " + name;
    return Fail(fmt::format("unknown report {} ({})", args[1], names), exit_code::kUsage);
  }
  auto typed = ParseReportOptions(args);
  if (!typed) return Fail(typed.error(), exit_code::kUsage);
  // `--number` is required for "voucher" and refused for every other report.
  if (chosen->one_voucher != typed->number.has_value())
    return Fail(chosen->one_voucher ? "report voucher needs --number N" : "--number goes with report voucher",
                exit_code::kUsage);
  const auto format = OutputFormat(typed->out);
  if (!format) return Fail(format.error(), exit_code::kUsage);

  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), exit_code::kUsage);
  auto& acc = **opened;
  auto request = RequestOf(acc, *chosen, *typed);
  if (!request) return Fail(request.error(), exit_code::kUsage);
  // The generator hides its filter panel where a filter would change nothing.
  const bool filter_given = typed->filter_file || std::any_of(std::begin(typed->filters), std::end(typed->filters),
                                                              [](const auto& f) { return f.has_value(); });
  // A filter is refused where the page would hide its filter panel, which depends on the page and
  // the table level.
  if (filter_given && !reports::PageShowsFilter(chosen->page, request->table_level))
    return Fail(fmt::format("report {} takes no dimension filter{}", chosen->name,
                            request->table_level != 0 ? " on that table" : ""),
                exit_code::kUsage);
  const auto currency = CurrencyEntry(acc, chosen->page, typed->out.currency);
  if (!currency) {
    // Only a typed currency can make `CurrencyEntry` fail. An unknown currency is a usage error; a
    // known one that the page does not offer is refused.
    const bool unknown = !vouchers::CurrencyIndexFromText(acc.profile(), *typed->out.currency);
    return Fail(currency.error(), unknown ? exit_code::kUsage : exit_code::kRefused);
  }
  request->currency_entry = *currency;

  // One voucher is checked through its lines: if the idxNo range of `tblTrans` for that number is
  // empty, the voucher does not exist.
  if (chosen->one_voucher) {
    auto lines = acc.codes().Cursor("tblTrans", "idxNo");
    lines->SetRange({db::Value(request->from_voucher)}, {db::Value(request->from_voucher)});
    lines->First();
    if (lines->Eof()) return Fail(fmt::format("Voucher #{} not found!", request->from_voucher), exit_code::kRefused);
  }
  PrintedErrors errors;
  reports::ReportPreparation preparation(acc, errors);
  reports::PreparedReport prepared;
  // A refusal with no text is reported as a failed recalculation.
  if (const auto refusal = preparation.Prepare(*request, db::Now(), prepared))
    return Fail(refusal->text.empty() ? "the recalculation failed" : refusal->text, exit_code::kRefused);
  // The painting application is held until the file is written, since page making and writing
  // follow within this scope.
  const auto app = MakePaintingApplication();
  // The pages use `preparation.tables()`. The preparation is declared before `source`, so it is
  // destroyed after it, keeping the tables alive for as long as the pages.
  auto source = chosen->make(acc, prepared, preparation.tables());
  if (!source) return Fail(fmt::format("the {} report cannot be made", chosen->name), exit_code::kRefused);
  return WriteReportFile(*source, *format, typed->out, session.messages());
}

const CommandRegistrar kReport(
    "report",
    {Report,
     "report statement|general-ledger|transactions|vouchers [--from N --to N] [--from-period P --to-period P] "
     "[--table accounts|debcred|dept|dim1|dim2|dim3|0..5] [--filter-dept N,N] [--filter-dim1 N,N] "
     "[--filter-dim2 N,N] [--filter-dim3 N,N] [--filter-file FILE.flt] [--currency CODE] "
     "[--language native|foreign] --format pdf|csv|xlsx|html|svg|odt|qrp --output FILE\n"
     "  report balances|status|result|budget-items|chart|group-plan|export-groups [--from N --to N] "
     "[--from-period P --to-period P] [--table accounts|debcred|dept|dim1|dim2|dim3] "
     "[--display all|balance|result] [--include-unused] [--filter-dept N,N] [--filter-dim1 N,N] "
     "[--filter-dim2 N,N] [--filter-dim3 N,N] [--type balance|debcred] [--detail all|1..10] [--budget 1..4] "
     "[--export-code CODE] [--all-offices] [--currency CODE] [--language native|foreign] --format F --output FILE\n"
     "  report voucher --number N [--currency CODE] --format F --output FILE",
     "write a report to a file; the range is of the table's numbers (voucher numbers for transactions "
     "and vouchers); the figure reports take no filter file; report voucher prints one voucher's hardcopy"});

}  // namespace
}  // namespace qv::cli
