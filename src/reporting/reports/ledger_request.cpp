/*
 * Checks a person's ledger report choices against the open accounting and builds a statement,
 * general ledger or transaction report from them. PrepareLedgerReport checks level, periods and
 * currency in that order. It can change the accounting's language and display currency before any
 * later check fails. It then resolves the range: voucher numbers for transactions, record numbers
 * through RangeNumber otherwise, with the table's first or last record when a bound is absent. The
 * headings name the office, the range and the period.
 */
#include "ledger_request.h"

#include <algorithm>

#include <fmt/format.h>

#include "accounting/accounting.h"
#include "accounting/data_services.h"
#include "ledger_balances.h"
#include "statement_report.h"
#include "transaction_report.h"

namespace qv::reports {

namespace {

// The first or last `No` of a table in idxNo order.
std::optional<std::int64_t> EndNumber(accounting::Accounting& acc, const std::string& component,
                                      const std::string& index, const char* field, bool last) {
  auto cursor = acc.codes().Cursor(component, index);
  if (last)
    cursor->Last();
  else
    cursor->First();
  // Eof and Bof together after positioning mean an empty table, which has no end number.
  if (cursor->Eof() && cursor->Bof()) return std::nullopt;
  return cursor->AsInt(field);
}

std::string OfficeName(accounting::Accounting& acc) {
  // The office code is the fourth and fifth characters of a prefix of at least five characters,
  // otherwise empty.
  const std::string code = acc.prefix().size() >= 5 ? acc.prefix().substr(3, 2) : "";
  const auto* office = acc.profile().FindOffice(code);
  return office ? office->name : code;
}

Result<std::int64_t> RangeNumber(accounting::Accounting& acc, int level, const std::optional<std::string>& typed,
                                 bool last) {
  const std::string component = LedgerComponent(level);
  const std::string caption = acc.codes().LevelCaption(acc.state.acc_lang, level, false);
  if (!typed) {
    // Debtors/creditors are stored negative: the first shown is the last stored.
    const auto n = EndNumber(acc, component, "idxNo", "No", level == 1 ? !last : last);
    if (!n) return Error{fmt::format("{} has no records", caption)};
    return *n;
  }
  // A typed key that converts to -1, or names no record, fails with the level caption and the text
  // as typed.
  const std::int64_t n = acc.codes().KeyTextToNumber(level, *typed);
  if (n == -1 || !acc.codes().Cursor(component, "idxNo")->FindKey({db::Value(n)}))
    return Error{fmt::format("{} #{} not found!", caption, *typed)};
  return n;
}

std::string NoName(accounting::Accounting& acc, int level, std::int64_t number) {
  return acc.codes().KeyAndName(LedgerComponent(level), number);
}

}  // namespace

Result<std::unique_ptr<report::PageSource>> PrepareLedgerReport(accounting::Accounting& acc,
                                                                const LedgerReportRequest& request) {
  const bool transactions = request.kind == LedgerReportKind::Transactions;
  // Transactions always use level 0; other kinds must give a level below the accounting's
  // dimension level count.
  const int level = transactions ? 0 : request.level;
  if (level < 0 || level >= acc.dim_level_count()) return Error{"Table type is not selected!"};
  // A stored last month outside 1..13 becomes 1 and is the default end period; e.g. from 4 with no
  // to-period and last month 0 gives 4 to 1, refused with "Check report periods!".
  const int last_month = acc.state.last_month >= 1 && acc.state.last_month <= 13 ? acc.state.last_month : 1;
  const int from_period = request.from_period;
  const int to_period = request.to_period.value_or(last_month);
  if (from_period < 1 || to_period > accounting::kClosingPeriod || to_period < from_period)
    return Error{"Check report periods!"};
  // The language is written into the accounting's state and stays there, even when a later check
  // fails.
  if (request.language) acc.state.acc_lang = *request.language;

  if (request.currency) {
    const int index = *request.currency;
    if (acc.display_currency().CurrencyCode(index).empty()) return Error{fmt::format("There is no currency number {}.", index)};
    // Stored foreign balances exist only for the updated currency.
    if (!transactions && index != 0 && index != acc.state.updated_currency)
      return Error{fmt::format("The ledger balances are kept in {} and {} only.", acc.display_currency().CurrencyCode(0),
                               acc.display_currency().CurrencyCode(acc.state.updated_currency))};
    // The display currency is changed on the accounting before the range checks, so it stays
    // changed if they fail.
    acc.display_currency().SetDisplayCurrency(index, false);
  }
  const std::string currency = acc.display_currency().DisplayCurrencyCode();
  const std::string year = std::to_string(acc.state.year);
  const std::string period_text = fmt::format("Period: {} to {} {}  (Currency = {})", accounting::PeriodName(from_period),
                                              accounting::PeriodName(to_period), year, currency);
  ReportHeadings headings = StandardHeadings(acc, OfficeName(acc), to_period);

  if (transactions) {
    TransactionReportOptions options;
    const auto first = EndNumber(acc, "tblVoucher", "idxNo", "No", false);
    const auto last = EndNumber(acc, "tblVoucher", "idxNo", "No", true);
    // Each end takes the typed voucher key or, when absent, the table's first or last voucher
    // number (0 for an empty table); a key that converts to a negative number is refused.
    for (auto [typed, target, fallback] : {std::tuple{&request.from, &options.from_voucher, first.value_or(0)},
                                           std::tuple{&request.to, &options.to_voucher, last.value_or(0)}}) {
      if (!*typed) {
        *target = fallback;
        continue;
      }
      const std::int64_t n = acc.codes().KeyTextToNumber(0, **typed);
      if (n < 0) return Error{fmt::format("Voucher #{} not found!", **typed)};
      *target = n;
    }
    options.from_period = from_period;
    options.to_period = to_period;
    headings.info = fmt::format("Transaction report from #{} to #{}", accounting::PeriodName(from_period),
                                            accounting::PeriodName(to_period));
    options.headings = headings;
    return MakeTransactionReport(acc, options);
  }

  auto from = RangeNumber(acc, level, request.from, false);
  if (!from) return Error{from.error()};
  // A statement given only a from-key covers that one record; otherwise the to-end is resolved
  // like the from-end, defaulting to the last record.
  auto to = request.kind == LedgerReportKind::Statement && request.from && !request.to
                ? Result<std::int64_t>(*from)
                : RangeNumber(acc, level, request.to, true);
  if (!to) return Error{to.error()};
  StatementOptions options;
  options.level = level;
  options.from_no = *from;
  options.to_no = *to;
  options.from_period = from_period;
  options.to_period = to_period;
  options.general_ledger = request.kind == LedgerReportKind::GeneralLedger;
  const std::string from_name = NoName(acc, level, *from);
  const std::string to_name = NoName(acc, level, *to);
  // A report ending after the locked-until period is marked preliminary.
  std::string information = acc.state.locked_until < to_period ? "Preliminary* " : "";
  information += options.general_ledger ? "General ledger for " : "Account statement for ";
  information += from_name;
  // A single record is named once; a range shows both names joined by a dash.
  if (to_name != from_name) information += " - " + to_name;
  headings.info = information + "\n" + period_text;
  options.headings = headings;
  return MakeStatementReport(acc, options);
}

}  // namespace qv::reports
