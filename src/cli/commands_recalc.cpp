// Recalculation of balances and the balances it leaves, for scripts.
#include <algorithm>
#include <iostream>

#include <fmt/format.h>

#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "base/text.h"
#include "cli_io.h"
#include "command_registry.h"
#include "money/period_array.h"
#include "nlohmann/json.hpp"
#include "recalc/recalculation.h"
#include "session.h"
#include "vouchers/currency.h"

namespace qv::cli {
namespace {

using exit_code::kDone;
using exit_code::kRefused;
using exit_code::kUsage;

// Options are read before the accounting is opened, so a bad option never opens it. A `--currency`
// with no value after it falls through to the usage error. The chosen foreign currency is stored
// in `acc.state.updated_currency` before `RecalculateBalances` runs.
int Recalc(Session& session, const std::vector<std::string>& args) {
  std::optional<std::string> currency_text;
  bool check_opening = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--check-opening") {
      check_opening = true;
    } else if (args[i] == "--currency" && i + 1 < args.size()) {
      currency_text = args[++i];
    } else {
      return UsageError(args[0]);
    }
  }
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto& acc = **opened;
  const auto& currencies = acc.profile().currencies;
  std::string foreign_list;
  // Index 0 is left out of the list, and a currency of index 0 is refused below, so only the
  // entries from 1 on count as foreign. For example, codes [native, A, B] give "1 A, 2 B".
  for (size_t i = 1; i < currencies.size(); ++i)
    foreign_list += fmt::format("{}{} {}", i > 1 ? ", " : "", i, currencies[i].code);
  if (currency_text) {
    const auto index = vouchers::CurrencyIndexFromText(acc.profile(), *currency_text);
    // An unknown text and index 0 both get this refusal, with the foreign list, or "none" when the
    // profile has only one currency.
    if (!index || *index == 0)
      return Fail(fmt::format("--currency {} is not a foreign currency of the list ({})", *currency_text,
                              foreign_list.empty() ? "none" : foreign_list),
                  kUsage);
    acc.state.updated_currency = *index;
  } else {
    // Without `--currency`, `recalc::DefaultLedgerCurrency` chooses the currency.
    acc.state.updated_currency = recalc::DefaultLedgerCurrency(acc);
  }
  PrintedErrors errors;
  recalc::RecalcOptions options;
  options.check_opening_balances = check_opening;
  // There are two ways to fail. An error result is printed through `Fail`. An outcome whose
  // `success` is false returns `kRefused` with nothing more printed here, since its messages went
  // to `errors`.
  auto outcome = recalc::RecalculateBalances(acc, errors, options);
  if (!outcome) return Fail(outcome.error(), kRefused);
  if (!outcome->success) return kRefused;
  std::cerr << fmt::format("Balances recalculated; last month with transactions: {}\n", outcome->last_month);
  return kDone;
}

// Ties the name a user types to the component table it opens and the key level that
// `NumberToKeyText` formats its numbers with.
struct LedgerTable {
  const char* name;  // as typed
  const char* component;
  int level;
};

// Each level equals the entry's position in the array, from 0 for accounts to 5 for dim3.
constexpr LedgerTable kLedgerTables[] = {
    {"accounts", "tblAccount", 0}, {"debcred", "tblDebCrd", 1}, {"dept", "tblDept", 2},
    {"dim1", "tblDim1", 3},        {"dim2", "tblDim2", 4},      {"dim3", "tblDim3", 5},
};

// Matches case-insensitively on either the short name or the component name, so "DIM1" and
// "tbldim1" both find level 3. It returns nullptr for anything else.
const LedgerTable* FindLedgerTable(const std::string& typed) {
  for (const auto& t : kLedgerTables)
    if (text::EqualsNoCase(typed, t.name) || text::EqualsNoCase(typed, t.component)) return &t;
  return nullptr;
}

// The table is a bare argument and defaults to accounts; when several are given, the last one
// wins. Any other unknown argument is a usage error.
int Balances(Session& session, const std::vector<std::string>& args) {
  const LedgerTable* table = &kLedgerTables[0];
  std::optional<int> period;
  bool as_table = false, foreign = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--period" && i + 1 < args.size()) {
      const auto n = text::ParseInt(args[++i]);
      // A value outside 1..kPeriods, or one that is not a number, stops the command before the
      // accounting is opened.
      if (!n || *n < 1 || *n > money::kPeriods) return Fail("--period needs a period from 1 to 13", kUsage);
      period = static_cast<int>(*n);
    } else if (args[i] == "--table") {
      as_table = true;
    } else if (args[i] == "--foreign") {
      foreign = true;
    } else if (const auto* t = FindLedgerTable(args[i])) {
      table = t;
    } else {
      return UsageError(args[0]);
    }
  }
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto& acc = **opened;
  auto& module_table = acc.table(table->component);
  if (!acc.TakesPart(module_table))
    return Fail(fmt::format("{} is not in use in this accounting", table->name), kRefused);
  // This is only a warning: the stored figures are still printed, and the status stays `kDone`.
  if (acc.recalc_mark().NeedsRecalc())
    std::cerr << "Recalculate! The balances below are from the last recalculation.\n";
  // Without `--period`, the current month is used, clamped into 1..kPeriods; a `this_month` of 0
  // gives period 1.
  const int p = period.value_or(std::clamp(acc.state.this_month, 1, money::kPeriods));

  db::Table cursor(acc.database(), module_table.name(), module_table.def());
  cursor.SetIndex("idxNo");
  cursor.Open();
  if (as_table)
    std::cout << fmt::format("{:>10}  {:<30} {:>15} {:>15} {:>15} {:>15}\n", "No", "Name", "Opening", "Debit", "Credit",
                             fmt::format("Closing p{}", p));
  for (cursor.First(); !cursor.Eof() && !cursor.IsEmpty(); cursor.Next()) {
    const auto& r = cursor.record();
    const std::string key = acc.codes().NumberToKeyText(table->level, r.AsInt("No"));
    const std::string name = acc.display_texts().NameText(table->component, r);
    // Opening is taken at period 1, and debit and credit are summed from period 1 through p, so
    // with p = 4 they cover periods 1 to 4.
    const double opening = money::OpeningBalance(r, 1, foreign);
    const double debit = money::DebitTurnover(r, 1, p, foreign);
    const double credit = money::CreditTurnover(r, 1, p, foreign);
    const double closing = money::ClosingBalance(r, p, foreign);
    if (as_table) {
      std::cout << fmt::format("{:>10}  {:<30} {:>15.2f} {:>15.2f} {:>15.2f} {:>15.2f}\n", key, name, opening, debit,
                               credit, closing);
      continue;
    }
    nlohmann::ordered_json line;
    line["no"] = r.AsInt("No");
    line["key"] = key;
    line["name"] = text::EscapeInvalidUtf8(name);  // damaged bytes shown, not fatal
    line["period"] = p;
    line["opening"] = opening;
    line["debit"] = debit;
    line["credit"] = credit;
    line["closing"] = closing;
    line["transactions"] = r.AsInt("TransCount");
    // Tests a single bit of Options; for example, 130 gives true and 2 gives false.
    line["in_use"] = (r.AsInt("Options") & 128) != 0;
    std::cout << line.dump() << "\n";
  }
  return kDone;
}

const CommandRegistrar kRecalc("recalc", {Recalc, "recalc [--currency CODE|N] [--check-opening]",
                                          "recalculate all balances, the foreign ledger in the given currency "
                                          "(default: the one kept so far, else the first foreign currency); prints "
                                          "the error list, status 1 when not empty"});
const CommandRegistrar kBalances(
    "balances", {Balances, "balances [accounts|debcred|dept|dim1|dim2|dim3] [--period N] [--foreign] [--table]",
                 "opening balance, debits, credits to and closing balance of a period per record (JSON lines)"});

}  // namespace
}  // namespace qv::cli
