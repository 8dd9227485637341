#pragma once
// What the report generator asks for and what it hands to a report: the
// request of each of its ten pages (which report, table, ranges, periods,
// dimension filter lists, language, currency, budget column), the checks a
// request must pass, and the heading texts every report prints. No windows:
// the generator window and the command line fill a request and show the
// texts that come back.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "accounting/accounting.h"
#include "db/types.h"
#include "recalc/filtered_tables.h"

namespace qv::reports {

// The generator's pages, in tab order.
enum class ReportPage {
  kStatement,
  kGeneralLedger,
  kBalances,
  kStatus,
  kResult,
  kVouchers,
  kTransactions,
  kBudget,
  kAccountingPlan,
  kExportGroups,
};
inline constexpr int kReportPages = 10;

// "Statement", "General ledger", ... "Export groups".
const char* PageCaption(ReportPage page);
// Pages whose report table is chosen in "Table:" (statement, general ledger, balances, accounting plan).
bool PageChoosesTable(ReportPage page);
// Pages that offer only the native and the foreign ledger currency.
bool PageUsesShortCurrencyList(ReportPage page);
// Pages whose from- and to-number must exist in the report table.
bool PageChecksRange(ReportPage page);
// Whether the filter panel is shown on a page with a report table of `level`.
bool PageShowsFilter(ReportPage page, int level);
// Pages whose information line may start with "Preliminary* ".
bool PageMarksPreliminary(ReportPage page);

// "Display:" of the accounts table.
enum class DisplaySelection { kAll, kBalance, kResult };
inline constexpr const char* kDisplaySelections[] = {"[Balance and Result accounts]", "[Balance accounts]",
                                                     "[Result accounts]"};
// "Selection criteria:" of the voucher and transaction pages.
enum class VoucherCriterion { kNumbers, kPeriods, kDates };
inline constexpr const char* kVoucherCriteria[] = {"Voucher number(s)", "Voucher period(s)", "Voucher date range"};

inline constexpr const char* kAllEntry = "[all]";
inline constexpr const char* kOnlyEmptyEntry = "[only empty]";

struct ReportRequest {
  ReportPage page = ReportPage::kStatement;
  int table_level = 0;    // dimension level of the report table; -1 when none is chosen
  std::string from_text;  // the number entries as typed: "1000", "*10", a code
  std::string to_text;
  int from_period = 1;
  int to_period = 13;
  DisplaySelection display = DisplaySelection::kAll;
  bool used_only = true;
  bool single_account = true;  // statement page with "Enable &Multiple accounts" up
  // The texts of the four filter list boxes (department, Dim1..Dim3); each
  // entry a key text, a blank and a name, or "[all]" / "[only empty]".
  std::array<std::vector<std::string>, recalc::kFilterLists> filter_entries;
  bool filter_panel_shown = true;
  int language = 0;             // report language: 0 native names, 1 foreign names
  int currency_entry = 0;       // entry of the "Currency:" list; -1 when unset
  bool status_debcred = false;  // status page: "Debitor / Creditor accounts"
  int detail_level = 0;         // 0 "[all]", else 1..10
  std::int64_t from_voucher = 0;
  std::int64_t to_voucher = 0;
  VoucherCriterion criterion = VoucherCriterion::kNumbers;
  bool sorted_by_groups = false;
  std::string export_code;
  // Balance list and result report summed over every office of the organisation.
  bool all_offices = false;
};

// The texts every report prints at its top and bottom.
struct ReportHeadings {
  std::string title;
  std::string info;
  std::string filter;
  std::string created;
  std::string page_word = "page ";
  bool preliminary = false;
};

// A checked request with everything a report reads.
struct PreparedReport {
  ReportRequest request;
  // Stored numbers (debtors/creditors negative), periods, dimension lists, display currency.
  recalc::ReportFilter filter;
  bool filtered = false;  // the report reads the memory tables
  std::string from_name;  // number and name of the range's ends
  std::string to_name;
  // Level by level (department..Dim3) the number of a list holding exactly one entry.
  std::array<std::optional<std::int64_t>, recalc::kFilterLists> single_numbers;
  ReportHeadings headings;
};

// How a request was refused: a warning or an error box with this text; an
// empty text ends the request silently.
struct Refusal {
  bool warning = false;
  std::string text;
};

// The number of a filter entry: its text before the first blank, as a
// number or, on a level keyed by codes, the packed code; nullopt for
// "[all]", "[only empty]" and texts that are no key.
std::optional<std::int64_t> FilterEntryNumber(const accounting::Accounting& acc, int level, const std::string& entry);
// The dimension filter of four lists of entries.
recalc::DimensionFilter BuildDimensionFilter(const accounting::Accounting& acc,
                                             const std::array<std::vector<std::string>, recalc::kFilterLists>& entries);

// The stored numbers of a range typed on a level: debtors/creditors are
// stored negative, so *10..*20 selects -20..-10. nullopt for a text that is no number.
std::optional<std::pair<std::int64_t, std::int64_t>> StoredRange(const accounting::Accounting& acc, int level,
                                                                 const std::string& from_text,
                                                                 const std::string& to_text);

// The component of a report table's level: tblAccount, tblDebCrd, tblDept, tblDim1..tblDim3.
const char* LedgerComponent(int level);

// Checks the request and fills `out` but for the headings; a refusal says
// what is wrong ("Table type is not selected!", "Check report periods!", a
// missing range number, the export-group report without a filter). An empty
// number entry stands for the first (from) or last (to) number of the table.
std::optional<Refusal> CheckRequest(accounting::Accounting& acc, const ReportRequest& request, PreparedReport& out);

// The heading texts of a prepared report at `now` (the title, the
// information and filter lines, the created line with the marker of an
// unlocked month).
ReportHeadings BuildHeadings(accounting::Accounting& acc, const PreparedReport& report, const db::DateTime& now);

}  // namespace qv::reports
