#include "tools/balance_copy.h"

#include <fmt/format.h>

#include "accounting/data_services.h"
#include "db/database.h"
#include "money/period_array.h"
#include "tools/next_year.h"

namespace qv::tools {
namespace {

constexpr long long kProgressEvery = 10;
constexpr int kClosingPeriod = 13;
constexpr int kMaxForeignCurrencies = 20;
constexpr std::int64_t kFirstOfJanuary = 1 * 256 + 1;
constexpr std::uint16_t kLastOfDecember = 12 * 256 + 31;

// Closing balances of period 13 of `component` as next year's OpenBalance.
// Accounts carry only balance-sheet accounts; every debtor/creditor carries.
bool CarryLedger(accounting::Accounting& acc, const YearPair& years, const std::string& component, long long& written,
                 long long& missing) {
  auto source = OpenYearTable(acc, acc.prefix(), component, "idxNo");
  auto target = OpenYearTable(acc, years.next_prefix, component, "idxNo");
  if (!source || !target) return false;
  const bool accounts = component == "tblAccount";
  db::Transaction tx(acc.database());
  long long n = 0;
  for (source->First(); !source->Eof(); source->Next()) {
    if (++n % kProgressEvery == 0)
      acc.progress().Step(n, "Reading closing balances from " + source->name() + ". record #" + std::to_string(n));
    if (accounts && !source->AsBool("Balance")) continue;
    const double closing = money::ClosingBalance(*source, kClosingPeriod, false);
    if (!target->FindKey({source->Get("No")})) {
      ++missing;
      acc.messages().Error("Account number: " + acc.codes().AccountNoText(source->record()) + "\n" +
                           "does not exist in next year's accounts.\n" + "Please handle the outgoing balance of " +
                           acc.display_currency().FormatAmount(closing) + " manually!");
      continue;
    }
    target->Edit();
    target->Set("OpenBalance", closing);
    acc.services().StampRecord(*target, acc.login.user_no, false);
    target->Post();
    ++written;
  }
  tx.Commit();
  return true;
}

// This year's rate in force at the end of the year as next year's rate of 1 January.
bool CarryRates(accounting::Accounting& acc, const YearPair& years, int& written) {
  auto target = OpenYearTable(acc, years.next_prefix, "tblCurrency", "idxCurr_Date");
  if (!target) return false;
  const auto& currencies = acc.profile().currencies;
  db::Transaction tx(acc.database());
  for (int n = 1; n <= kMaxForeignCurrencies && n < static_cast<int>(currencies.size()); ++n) {
    if (currencies[static_cast<size_t>(n)].code.empty()) break;
    const double rate = acc.display_currency().RateOf(n, kLastOfDecember);
    if (!target->FindKey({std::int64_t{n}, kFirstOfJanuary})) continue;
    target->Edit();
    target->Set("Rate", rate);
    acc.services().StampRecord(*target, acc.login.user_no, false);
    target->Post();
    ++written;
  }
  tx.Commit();
  return true;
}

// Bud<version> of this year's budget lines as Bud1 of next year's same lines.
bool CarryBudget(accounting::Accounting& acc, const YearPair& years, int version, long long& written) {
  auto source = OpenYearTable(acc, acc.prefix(), "tblBudgetD", "idxNo");
  auto target = OpenYearTable(acc, years.next_prefix, "tblBudgetD", "idxAllDims");
  if (!source || !target) return false;
  const std::string bud = "Bud" + std::to_string(version);
  db::Transaction tx(acc.database());
  long long n = 0;
  for (source->First(); !source->Eof(); source->Next()) {
    if (++n % kProgressEvery == 0)
      acc.progress().Step(n, "Reading budget items from " + source->name() + ". record #" + std::to_string(n));
    std::vector<db::Value> key;
    for (const char* f : {"AccNo", "DeptNo", "Dim1No", "Dim2No", "Dim3No"}) key.push_back(source->Get(f));
    if (!target->FindKey(key, true)) continue;
    target->Edit();
    target->Set("Bud1", source->Get(bud));
    acc.services().StampRecord(*target, acc.login.user_no, false);
    target->Post();
    ++written;
  }
  tx.Commit();
  return true;
}

}  // namespace

Result<void> CheckBalanceTransfer(accounting::Accounting& acc) {
  if (auto allowed = CheckYearEndRights(acc, "transfer balances to next year"); !allowed) return allowed;
  const auto years = YearsOf(acc);
  auto save = OpenYearTable(acc, years.next_prefix, "tblSave", "");
  if (!save) return Error{MissingNextYearText(years.next)};
  save->First();
  if (!save->IsEmpty() && save->AsInt("LockedUntil") > 0)
    return Error{
        "The month of January is already locked!\n\nThis implies unfortunately that\nno further changes of the "
        "opening\nbalances are possible."};
  return {};
}

Result<BalanceReport> CarryBalancesForward(accounting::Accounting& acc, const BalanceChoice& choice) {
  if (auto allowed = CheckBalanceTransfer(acc); !allowed) return Error{allowed.error()};
  if (choice.budget_version < 0 || choice.budget_version > 4) return Error{"The budget version must be 1 to 4."};
  const auto years = YearsOf(acc);
  auto& progress = acc.progress();
  progress.Start(fmt::format("Copies closing balances from {} as opening balances for {}", years.year, years.next), 0);
  BalanceReport report;
  auto item = [&](const std::string& name, bool done) {
    if (!done) {
      report.items_missing_tables.push_back(name);
      acc.messages().Error(MissingNextYearText(years.next));
      return;
    }
    MarkNextYearNeedsRecalc(acc, years);
  };
  if (choice.accounts) item("accounts", CarryLedger(acc, years, "tblAccount", report.accounts, report.missing));
  if (choice.debcred) item("debcred", CarryLedger(acc, years, "tblDebCrd", report.debcred, report.missing));
  if (choice.rates) item("rates", CarryRates(acc, years, report.rates));
  if (choice.budget_version > 0) item("budget", CarryBudget(acc, years, choice.budget_version, report.budget_lines));
  progress.Finish();
  acc.messages().Information(
      fmt::format("All SELECTED table's balances have now been copied from\nyear {} to {}.\n\n"
                  "Please select Recalculate for next year's accounts to update parameters.",
                  years.year, years.next));
  acc.recalc_mark().MarkNeedRecalc();
  return report;
}

}  // namespace qv::tools
