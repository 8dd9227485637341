/*
 * Turns a report request into a prepared report and its heading texts. CheckRequest checks the
 * level and periods and fills empty range ends from its own idxNo cursor. It converts the typed
 * ends with StoredRange, checks they exist on pages that ask for it, and fills the filter,
 * currency, single filter numbers and shown names. BuildHeadings composes the title, info, filter
 * and created lines from that result, with InfoLine and FilterLine choosing texts by page. The
 * Page predicates decide which checks, lists and marks each page gets.
 */
#include "reports/report_request.h"

#include <chrono>
#include <cstdlib>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "base/text.h"
#include "db/table.h"
#include "fmt/format.h"

namespace qv::reports {
namespace {

// PageCaption indexes this by the integer value of the page, so the order must match ReportPage.
constexpr const char* kPageCaptions[kReportPages] = {"Statement",       "General ledger", "Balances",     "Status",
                                                     "Result",          "Vouchers",       "Transactions", "Budget",
                                                     "Accounting plan", "Export groups"};

// Indexed by level from 0 to 5. LedgerComponent clamps every level into this range.
const char* const kLedgerComponents[] = {"tblAccount", "tblDebCrd", "tblDept", "tblDim1", "tblDim2", "tblDim3"};
// The same tables from the department on, indexed by filter list.
const char* const kFilterComponents[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};

bool IsAny(ReportPage page, std::initializer_list<ReportPage> pages) {
  for (auto p : pages)
    if (p == page) return true;
  return false;
}

std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// A cursor of its own on a component's table in `idxNo` order.
class NumberCursor {
 public:
  NumberCursor(accounting::Accounting& acc, const std::string& component)
      : table_(acc.database(), acc.table(component).name(), acc.table(component).def()) {
    table_.Open();
    table_.SetIndex("idxNo");
  }
  bool Exists(std::int64_t no) { return table_.FindKey({no}); }
  // FirstNo relies on Eof after First to detect an empty table. LastNo tests IsEmpty instead,
  // because Eof is set after Last.
  std::optional<std::int64_t> FirstNo() {
    table_.First();
    return table_.Eof() ? std::nullopt : std::optional<std::int64_t>(table_.AsInt("No"));
  }
  std::optional<std::int64_t> LastNo() {
    if (table_.IsEmpty()) return std::nullopt;
    table_.Last();  // stands on the last record with Eof set
    return table_.AsInt("No");
  }
  db::Table& table() { return table_; }

 private:
  db::Table table_;
};

// Month names and year of the period line: "January to May 2026".
std::string PeriodSpan(const accounting::Accounting& acc, const PreparedReport& r) {
  return accounting::PeriodName(r.filter.from_period) + " to " + accounting::PeriodName(r.filter.to_period) + " " +
         std::to_string(acc.state.year);
}

std::string CurrencyNote(accounting::Accounting& acc, const PreparedReport& r) {
  return "  (Currency = " + acc.display_currency().CurrencyCode(r.filter.currency) + ")";
}

std::string InfoLine(accounting::Accounting& acc, const PreparedReport& r) {
  const ReportRequest& q = r.request;
  // Only the balance, status and result lines append this note.
  const std::string used_note = q.used_only ? "  NOTE: Unused accounts excluded." : "";
  const std::string period_line = "Period: " + PeriodSpan(acc, r) + CurrencyNote(acc, r);
  switch (q.page) {
    case ReportPage::kStatement:
    case ReportPage::kGeneralLedger: {
      std::string names = r.from_name;
      // A single account or identical ends show one name; otherwise both ends are joined by " - ".
      if (r.to_name != r.from_name) names += " - " + r.to_name;
      const char* lead = q.page == ReportPage::kStatement ? "Account statement for " : "General ledger for ";
      return lead + names + "\n" + period_line;
    }
    case ReportPage::kBalances:
      return "Balance statement for " + r.from_name + " - " + r.to_name + "\n" + period_line + used_note;
    case ReportPage::kStatus:
    case ReportPage::kResult: {
      // Result wins over the status choice; status_debcred only matters on the status page.
      const char* lead = q.page == ReportPage::kResult ? "Result report from "
                         : q.status_debcred            ? "Debitor / Creditor report from "
                                                       : "Status report from ";
      return lead + PeriodSpan(acc, r) + CurrencyNote(acc, r) + used_note;
    }
    case ReportPage::kExportGroups:
      return "Export account group movements from " + PeriodSpan(acc, r) + CurrencyNote(acc, r);
    default: return "";  // the voucher, transaction, budget and plan reports write their own
  }
}

std::string ResponsibleOf(accounting::Accounting& acc, const PreparedReport& r) {
  auto& masters = acc.table("tblBudgetM");
  db::Table cursor(acc.database(), masters.name(), masters.def());
  cursor.Open();
  cursor.SetIndex("idxAllDims");
  std::vector<db::Value> key;
  // One key value per filter list: the single number where the list named exactly one record, and
  // a null value otherwise.
  for (const auto& n : r.single_numbers) key.push_back(n ? db::Value(*n) : db::Value{});
  if (!cursor.FindKey(key, true)) return "";
  return " Responsable: " + cursor.AsString("Responsible");
}

std::string FilterLine(accounting::Accounting& acc, const PreparedReport& r) {
  const ReportRequest& q = r.request;
  if (!r.filtered) return "";
  // The status page never shows a filter line, and statements and ledgers show one only at level
  // 0.
  if (q.page == ReportPage::kStatus) return "";
  if ((q.page == ReportPage::kStatement || q.page == ReportPage::kGeneralLedger) && q.table_level != 0) return "";
  std::string line;
  for (int k = 0; k < recalc::kFilterLists; ++k) {
    const int level = recalc::kFirstFilterLevel + k;
    if (!acc.codes().ShowLevelControls(k)) continue;
    const auto& entries = q.filter_entries[k];
    // A list that is empty or holds only "[all]" adds nothing.
    if (entries.empty() || (entries.size() == 1 && entries[0] == kAllEntry)) continue;
    line += acc.codes().LevelCaption(q.language, level, false) + ": " + FirstWord(entries[0]);
    // A single entry that names a record also shows that record's name. Several entries show only
    // their keys, so "10 Sales" and "20 Admin" give the caption, ": 10, 20" and three spaces.
    if (entries.size() == 1 && r.single_numbers[k])
      line += " " + acc.codes().LUDimName(kFilterComponents[k], *r.single_numbers[k], false, true);
    for (size_t i = 1; i < entries.size(); ++i) line += ", " + FirstWord(entries[i]);
    line += "   ";
  }
  if (q.page == ReportPage::kResult) line += ResponsibleOf(acc, r);
  return line;
}

}  // namespace

const char* PageCaption(ReportPage page) { return kPageCaptions[static_cast<int>(page)]; }

bool PageChoosesTable(ReportPage page) {
  return IsAny(
      page, {ReportPage::kStatement, ReportPage::kGeneralLedger, ReportPage::kBalances, ReportPage::kAccountingPlan});
}

bool PageUsesShortCurrencyList(ReportPage page) {
  return IsAny(page, {ReportPage::kStatement, ReportPage::kGeneralLedger, ReportPage::kBalances, ReportPage::kStatus,
                      ReportPage::kResult, ReportPage::kExportGroups});
}

bool PageChecksRange(ReportPage page) {
  return IsAny(page, {ReportPage::kStatement, ReportPage::kGeneralLedger, ReportPage::kBalances,
                      ReportPage::kTransactions, ReportPage::kBudget, ReportPage::kAccountingPlan});
}

bool PageShowsFilter(ReportPage page, int level) {
  return level == 0 && !IsAny(page, {ReportPage::kStatus, ReportPage::kVouchers, ReportPage::kAccountingPlan});
}

bool PageMarksPreliminary(ReportPage page) { return PageUsesShortCurrencyList(page); }

// Levels below 0 give the account table, and levels above 5 the last dimension table.
const char* LedgerComponent(int level) { return kLedgerComponents[std::clamp(level, 0, 5)]; }

std::optional<std::int64_t> FilterEntryNumber(const accounting::Accounting& acc, int level, const std::string& entry) {
  if (entry == kAllEntry || entry == kOnlyEmptyEntry) return std::nullopt;
  const std::string key = FirstWord(entry);
  if (key.empty()) return std::nullopt;
  // A negative result from KeyTextToNumber is taken as no number.
  const std::int64_t n = const_cast<accounting::Accounting&>(acc).codes().KeyTextToNumber(level, key);
  if (n < 0) return std::nullopt;
  return n;
}

recalc::DimensionFilter BuildDimensionFilter(
    const accounting::Accounting& acc, const std::array<std::vector<std::string>, recalc::kFilterLists>& entries) {
  recalc::DimensionFilter filter;
  for (int k = 0; k < recalc::kFilterLists; ++k)
    for (const auto& entry : entries[k])
      if (auto n = FilterEntryNumber(acc, recalc::kFirstFilterLevel + k, entry)) filter.lists[k].push_back(*n);
  return filter;
}

std::optional<std::pair<std::int64_t, std::int64_t>> StoredRange(const accounting::Accounting& acc, int level,
                                                                 const std::string& from_text,
                                                                 const std::string& to_text) {
  auto number = [&](const std::string& text) -> std::optional<std::int64_t> {
    const std::string t = text::Trim(text);
    if (t.empty()) return std::nullopt;
    // Level-1 keys are converted with the level-0 rules after any leading '*' is dropped, then
    // negated. If "25" converts to 25, both "*25" and "25" are stored as -25.
    if (level == 1) {
      // A debtor/creditor typed with or without its asterisk.
      const std::int64_t n =
          const_cast<accounting::Accounting&>(acc).codes().KeyTextToNumber(0, t[0] == '*' ? t.substr(1) : t);
      if (n < 0) return std::nullopt;
      return -n;
    }
    const std::int64_t n = const_cast<accounting::Accounting&>(acc).codes().KeyTextToNumber(level, t);
    if (n < 0) return std::nullopt;
    return n;
  };
  const auto from = number(from_text);
  const auto to = number(to_text);
  // Negation reverses order: typed ends 10 and 20 become -10 and -20, so the pair returned for
  // level 1 is (-20, -10).
  if (!from || !to) return std::nullopt;
  // Stored negative: the typed ends swap.
  if (level == 1) return std::make_pair(*to, *from);
  return std::make_pair(*from, *to);
}

std::optional<Refusal> CheckRequest(accounting::Accounting& acc, const ReportRequest& request, PreparedReport& out) {
  // out is reset first, so a refusal leaves nothing from an earlier request.
  out = PreparedReport{};
  out.request = request;
  // Pages without a table choice always work on level 0.
  const int level = PageChoosesTable(request.page) ? request.table_level : 0;
  out.request.table_level = level;
  if (level < 0 || level >= acc.dim_level_count()) return Refusal{true, "Table type is not selected!"};
  if (request.to_period < request.from_period) return Refusal{false, "Check report periods!"};

  const std::string component = LedgerComponent(level);
  NumberCursor cursor(acc, component);
  // Empty entries take the ends of the table, as the window's defaults do.
  std::string from_text = request.from_text;
  std::string to_text = request.to_text;
  const bool swap = level == 1;
  if (from_text.empty()) {
    const auto n = cursor.FirstNo();
    // An empty table gives "0", which must still convert and, on range-checking pages, exist.
    from_text = n ? acc.codes().NumberToKeyText(level, *n) : "0";
  }
  if (to_text.empty()) {
    const auto n = cursor.LastNo();
    to_text = n ? acc.codes().NumberToKeyText(level, *n) : "0";
  }
  if (request.page == ReportPage::kStatement && request.single_account) to_text = from_text;
  const std::string level_name = acc.codes().LevelCaption(acc.state.prog_lang, level, false);
  const auto range = StoredRange(acc, level, from_text, to_text);
  if (!range) {
    // Converting from_text alone shows which end failed: if it converts, to_text is the end named
    // in the message.
    const std::string& bad = StoredRange(acc, level, from_text, from_text) ? to_text : from_text;
    return Refusal{true, level_name + " #" + bad + " not found!"};
  }
  if (PageChecksRange(request.page)) {
    // At level 1 the stored ends are swapped, so each is paired with the typed text it came from,
    // for the message.
    for (const auto& [no, text] :
         {std::pair{range->first, swap ? to_text : from_text}, std::pair{range->second, swap ? from_text : to_text}})
      if (!cursor.Exists(no)) return Refusal{true, level_name + " #" + text + " not found!"};
  }
  out.filter.from_no = range->first;
  out.filter.to_no = range->second;
  out.filter.from_period = request.from_period;
  out.filter.to_period = request.to_period;
  out.filter.dims = BuildDimensionFilter(acc, request.filter_entries);
  // Filtering needs the panel shown, a page and level that show it, and a dimension filter that
  // reports itself active.
  out.filtered = request.filter_panel_shown && PageShowsFilter(request.page, level) && out.filter.dims.Active();
  if (request.page == ReportPage::kExportGroups && !out.filtered)
    return Refusal{false, "This report makes no sense\nif there is no filter applied!"};
  // An entry of 0 or less means currency 0. Pages with the short currency list take the state's
  // updated currency, and other pages take the entry itself.
  if (request.currency_entry <= 0) out.filter.currency = 0;
  else if (PageUsesShortCurrencyList(request.page)) out.filter.currency = acc.state.updated_currency;
  else out.filter.currency = request.currency_entry;
  for (int k = 0; k < recalc::kFilterLists; ++k) {
    const auto& entries = request.filter_entries[k];
    // Only lists with exactly one entry get a single number, which FilterLine and ResponsibleOf
    // use. A lone "[all]" gives none.
    if (entries.size() == 1) out.single_numbers[k] = FilterEntryNumber(acc, recalc::kFirstFilterLevel + k, entries[0]);
  }
  // The shown names undo the level-1 swap, so from_name belongs to the typed from end.
  const std::int64_t from_shown = swap ? range->second : range->first;
  const std::int64_t to_shown = swap ? range->first : range->second;
  out.from_name = acc.codes().KeyAndName(component, from_shown);
  out.to_name = acc.codes().KeyAndName(component, to_shown);
  return std::nullopt;
}

ReportHeadings BuildHeadings(accounting::Accounting& acc, const PreparedReport& report, const db::DateTime& now) {
  ReportHeadings h;
  const ReportRequest& q = report.request;
  // The report is preliminary when its page marks it and the locked period is before the last
  // report period, for example locked until 3 with to_period 5.
  h.preliminary = PageMarksPreliminary(q.page) && acc.state.locked_until < report.filter.to_period;
  std::string office;
  // The office code is the two characters at positions 3 and 4 of the prefix. A shorter prefix or
  // an unknown office leaves the office empty in the title.
  if (acc.prefix().size() >= 5)
    if (const auto* o = acc.profile().FindOffice(acc.prefix().substr(3, 2))) office = o->name;
  h.title = acc.profile().name + ", " + office + " - " + std::to_string(acc.state.year);
  h.info = (h.preliminary ? "Preliminary* " : "") + InfoLine(acc, report);
  h.filter = FilterLine(acc, report);
  // Flooring to days gives the start of now's day; the remainder gives the hours and minutes. No
  // time zone is applied here.
  const auto local = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day day(local);
  const std::chrono::hh_mm_ss clock(now - local);
  const std::string date = fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()),
                                       static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  const std::string time = fmt::format("{:02}:{:02}", clock.hours().count(), clock.minutes().count());
  h.created = fmt::format("Report created {} at {} by {} ", date, time, acc.login.user_id);
  if (h.preliminary)
    h.created += "  *The month of " + accounting::PeriodName(report.filter.to_period) + " is not yet locked.";
  return h;
}

}  // namespace qv::reports
