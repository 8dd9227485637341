/*
 * Carries this year's closing figures into next year's tables. Closing balances of accounts and
 * debtors/creditors become opening balances, year-end exchange rates become the rates of 1
 * January, and one budget version becomes next year's Bud1. CarryBalancesForward checks rights and
 * the January lock, validates the result account, and recalculates this year when it is stale.
 * Then it runs each ticked item in one transaction, marking next year as needing recalculation
 * after each item whose tables were found. Items only edit records that next year already has. The
 * opening-balance check is computed after the commit.
 */
#include "tools/balance_copy.h"

#include <fmt/format.h>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "accounting/year_end_marks.h"
#include "db/database.h"
#include "money/period_array.h"
#include "money/rounding.h"
#include "recalc/recalculation.h"
#include "tools/next_year.h"

namespace qv::tools {
namespace {

// A progress step is reported every tenth record read.
constexpr long long kProgressEvery = 10;
constexpr int kClosingPeriod = 13;
constexpr int kMaxForeignCurrencies = 20;
// Both date constants are built as month times 256 plus day. The year-end rate is read with the
// last of December, and next year's record is looked up with the first of January.
constexpr std::int64_t kFirstOfJanuary = 1 * 256 + 1;
constexpr std::uint16_t kLastOfDecember = 12 * 256 + 31;

// Closing balances of period 13 of `component` as next year's OpenBalance.
// Accounts carry only balance-sheet accounts; every debtor/creditor carries.
// The result accounts' closing balances go to `result_account` on top of its own.
bool CarryLedger(accounting::Accounting& acc, const YearPair& years, const std::string& component, long long& written,
                 long long& missing, std::int64_t result_account = 0, double* year_result = nullptr) {
  auto source = OpenYearTable(acc, acc.prefix(), component, "idxNo");
  auto target = OpenYearTable(acc, years.next_prefix, component, "idxNo");
  // false means a table of either year is missing; the caller reports it and skips the item.
  if (!source || !target) return false;
  const bool accounts = component == "tblAccount";
  double result = 0.0;
  // A first pass sums the closing balances of the result accounts (those without Balance), rounded
  // to display decimals. Example: closing balances of -1200.00 and 800.00 give -400.00.
  if (accounts && result_account > 0) {
    for (source->First(); !source->Eof(); source->Next())
      if (!source->AsBool("Balance")) result += money::ClosingBalance(*source, kClosingPeriod, false);
    result = money::RoundTo(result, acc.display_currency().DisplayDecimals());
    if (year_result) *year_result = result;
  }
  long long n = 0;
  for (source->First(); !source->Eof(); source->Next()) {
    if (++n % kProgressEvery == 0)
      acc.progress().Step(n, "Reading closing balances from " + source->name() + ". record #" + std::to_string(n));
    // With accounts, result accounts are not carried themselves; their sum reaches the result
    // account instead. Debtors/creditors all carry, because accounts is false for them.
    if (accounts && !source->AsBool("Balance")) continue;
    double closing = money::ClosingBalance(*source, kClosingPeriod, false);
    // Example: an equity account closing at 5000.00, with a result of -400.00, opens next year at
    // 4600.00.
    if (accounts && result_account > 0 && source->AsInt("No") == result_account) closing += result;
    // A record with no next-year counterpart is counted in missing and gets one error showing the
    // amount to handle by hand; the other records go on.
    if (!target->FindKey({source->Get("No")})) {
      ++missing;
      acc.messages().Error("Account number: " + acc.codes().AccountNoText(source->record()) + "\n" +
                           "does not exist in next year's accounts.\n" + "Please handle the outgoing balance of " +
                           acc.display_currency().FormatAmount(closing) + " manually!");
      continue;
    }
    target->Edit();
    // Only OpenBalance is overwritten, so a repeated run writes the same field again.
    target->Set("OpenBalance", closing);
    acc.services().StampRecord(*target, acc.login.user_no, false);
    target->Post();
    ++written;
  }
  return true;
}

// This year's rate in force at the end of the year as next year's rate of 1 January.
bool CarryRates(accounting::Accounting& acc, const YearPair& years, int& written) {
  auto target = OpenYearTable(acc, years.next_prefix, "tblCurrency", "idxCurr_Date");
  if (!target) return false;
  const auto& currencies = acc.profile().currencies;
  // Slot 0 is not read. Slots 1 to 20 are read, stopping at the first empty code or at the end of
  // the list.
  for (int n = 1; n <= kMaxForeignCurrencies && n < static_cast<int>(currencies.size()); ++n) {
    if (currencies[static_cast<size_t>(n)].code.empty()) break;
    const double rate = acc.display_currency().RateOf(n, kLastOfDecember);
    // A currency without a 1 January record next year is skipped, with no error and no count.
    if (!target->FindKey({std::int64_t{n}, kFirstOfJanuary})) continue;
    target->Edit();
    target->Set("Rate", rate);
    acc.services().StampRecord(*target, acc.login.user_no, false);
    target->Post();
    ++written;
  }
  return true;
}

// Bud<version> of this year's budget lines as Bud1 of next year's same lines.
bool CarryBudget(accounting::Accounting& acc, const YearPair& years, int version, long long& written) {
  auto source = OpenYearTable(acc, acc.prefix(), "tblBudgetD", "idxNo");
  auto target = OpenYearTable(acc, years.next_prefix, "tblBudgetD", "idxAllDims");
  if (!source || !target) return false;
  const std::string bud = "Bud" + std::to_string(version);
  long long n = 0;
  for (source->First(); !source->Eof(); source->Next()) {
    if (++n % kProgressEvery == 0)
      acc.progress().Step(n, "Reading budget items from " + source->name() + ". record #" + std::to_string(n));
    std::vector<db::Value> key;
    for (const char* f : {"AccNo", "DeptNo", "Dim1No", "Dim2No", "Dim3No"}) key.push_back(source->Get(f));
    // Lines are matched on account, department and the three dimensions. A line that next year
    // lacks is skipped silently, unlike the ledgers.
    if (!target->FindKey(key, true)) continue;
    target->Edit();
    // Whichever version was chosen lands in Bud1; for example, version 3 copies Bud3 into Bud1.
    target->Set("Bud1", source->Get(bud));
    acc.services().StampRecord(*target, acc.login.user_no, false);
    target->Post();
    ++written;
  }
  return true;
}

// The account that receives the year's result: a balance-sheet account of this
// year that next year has too.
Result<std::int64_t> ResultAccountFor(accounting::Accounting& acc, const YearPair& years,
                                      const BalanceChoice& choice) {
  // A number given in the choice wins over the stored preference. Zero, a negative number, or no
  // number at all refuses the transfer before anything is written.
  const auto chosen = choice.result_account ? choice.result_account : accounting::ResultAccount(acc);
  if (!chosen || *chosen <= 0)
    return Error{
        "No account receives the year's result. Choose the equity account for the year's result (on the "
        "Assignments page of the setup, or in the balance transfer) and transfer the balances again."};
  auto source = OpenYearTable(acc, acc.prefix(), "tblAccount", "idxNo");
  auto target = OpenYearTable(acc, years.next_prefix, "tblAccount", "idxNo");
  if (!source || !target) return Error{MissingNextYearText(years.next)};
  if (!source->FindKey({db::Value{*chosen}}))
    return Error{fmt::format("The account {} for the year's result does not exist.", *chosen)};
  // A result account cannot receive the result, because result accounts are not carried at all.
  if (!source->AsBool("Balance"))
    return Error{fmt::format("The account {} for the year's result is a result account; choose a balance-sheet "
                             "(equity) account.",
                             *chosen)};
  if (!target->FindKey({db::Value{*chosen}}))
    return Error{fmt::format("The account {} for the year's result does not exist in next year's accounts; copy the "
                             "accounts to next year first.",
                             *chosen)};
  return *chosen;
}

// Next year's balance-sheet accounts' opening balances summed.
double OpeningDifference(accounting::Accounting& acc, const YearPair& years) {
  auto target = OpenYearTable(acc, years.next_prefix, "tblAccount", "idxNo");
  // A missing table gives 0, which the check text shows as balanced.
  if (!target) return 0.0;
  double sum = 0.0;
  for (target->First(); !target->Eof(); target->Next())
    if (target->AsInt("No") > 0 && target->AsBool("Balance")) sum += target->AsFloat("OpenBalance");
  return money::RoundTo(sum, acc.display_currency().DisplayDecimals());
}

// Recalculates this year when its balances are stale, so that the closing
// balances carried are the ones the vouchers give. A run that found errors
// but stored its figures is told about and the transfer goes on with them; a
// run whose figures were not stored refuses the transfer.
Result<bool> RecalculateWhenStale(accounting::Accounting& acc) {
  // false means nothing was recalculated; true follows a recalculation that stored its figures,
  // even one that found errors.
  if (!acc.recalc_mark().NeedsRecalc()) return false;
  // A ledger currency below 1 is replaced by the default before the run.
  if (acc.state.updated_currency < 1) acc.state.updated_currency = recalc::DefaultLedgerCurrency(acc);
  CollectedErrors errors;
  auto outcome = recalc::RecalculateBalances(acc, errors);
  if (!outcome) return Error{outcome.error()};
  // Only the first error line is quoted; it is empty when no error lines were collected.
  const std::string first = errors.lines.empty() ? std::string() : errors.lines.front();
  if (outcome->rolled_back)
    return Error{fmt::format(
        "This year's balances must be recalculated before they are transferred, and the recalculation could not "
        "store its figures ({}). Nothing was transferred.",
        first)};
  if (!outcome->success)
    acc.messages().Warning(fmt::format(
        "This year's balances were recalculated before the transfer, and the recalculation found {} error(s), the "
        "first: {}\nThe balances transferred are the recalculated ones; correct the errors and transfer the "
        "balances again.",
        outcome->error_lines, first));
  return true;
}

}  // namespace

std::string OpeningCheckText(accounting::Accounting& acc, double difference) {
  const auto years = YearsOf(acc);
  // The comparison is exact; the difference it receives from CarryBalancesForward is already
  // rounded.
  if (difference == 0.0) return fmt::format("Opening balance check: the opening balances of {} balance.", years.next);
  return fmt::format("Opening balance check: the sum of the account's OPENING balances of {} is NOT balanced!\n"
                     "Difference: {}",
                     years.next, acc.display_currency().FormatAmount(difference));
}

Result<void> CheckBalanceTransfer(accounting::Accounting& acc) {
  if (auto allowed = CheckYearEndRights(acc, "transfer balances to next year"); !allowed) return allowed;
  const auto years = YearsOf(acc);
  auto save = OpenYearTable(acc, years.next_prefix, "tblSave", "");
  if (!save) return Error{MissingNextYearText(years.next)};
  // Only the first record of next year's tblSave is read. An empty table counts as not locked.
  save->First();
  if (!save->IsEmpty() && save->AsInt("LockedUntil") > 0)
    return Error{
        "The month of January is already locked!\n\nThis implies unfortunately that\nno further changes of the "
        "opening\nbalances are possible."};
  return {};
}

Result<BalanceReport> CarryBalancesForward(accounting::Accounting& acc, const BalanceChoice& choice) {
  if (auto allowed = CheckBalanceTransfer(acc); !allowed) return Error{allowed.error()};
  // The check rejects only negative values and values above 4; 0 means no budget is copied.
  if (choice.budget_version < 0 || choice.budget_version > 4) return Error{"The budget version must be 1 to 4."};
  const auto years = YearsOf(acc);
  std::int64_t result_account = 0;
  // The result account is validated before any recalculation or write, so a refusal changes
  // nothing.
  if (choice.accounts) {
    auto chosen = ResultAccountFor(acc, years, choice);
    if (!chosen) return Error{chosen.error()};
    result_account = *chosen;
  }
  BalanceReport report;
  // The recalculation runs before the transaction opens, so its stored figures stay even if the
  // transfer later fails.
  auto recalculated = RecalculateWhenStale(acc);
  if (!recalculated) return Error{recalculated.error()};
  report.recalculated = *recalculated;

  auto& progress = acc.progress();
  progress.Start(fmt::format("Copies closing balances from {} as opening balances for {}", years.year, years.next), 0);
  // One transaction for the whole step: stopped half-way, it leaves next year as it was.
  db::Transaction tx(acc.database());
  // A missing table records the item's name and shows one error. Otherwise next year is marked as
  // needing recalculation, once per item that ran.
  auto item = [&](const std::string& name, bool done) {
    if (!done) {
      report.items_missing_tables.push_back(name);
      acc.messages().Error(MissingNextYearText(years.next));
      return;
    }
    MarkNextYearNeedsRecalc(acc, years);
  };
  if (choice.accounts)
    item("accounts", CarryLedger(acc, years, "tblAccount", report.accounts, report.missing, result_account,
                                 &report.year_result));
  if (choice.debcred) item("debcred", CarryLedger(acc, years, "tblDebCrd", report.debcred, report.missing));
  if (choice.rates) item("rates", CarryRates(acc, years, report.rates));
  if (choice.budget_version > 0) item("budget", CarryBudget(acc, years, choice.budget_version, report.budget_lines));
  // A result account given in the choice is stored as the preference even when accounts were not
  // ticked.
  if (choice.result_account) accounting::SetResultAccount(acc, *choice.result_account);
  accounting::SetCarriedBalances(acc, accounting::CarriedBalances::kCurrent);
  tx.Commit();
  progress.Finish();
  // Computed after the commit, from next year's committed opening balances.
  report.opening_difference = OpeningDifference(acc, years);
  acc.messages().Information(
      fmt::format("All SELECTED table's balances have now been copied from\nyear {} to {}.\n\n"
                  "Please select Recalculate for next year's accounts to update parameters.\n\n{}",
                  years.year, years.next, OpeningCheckText(acc, report.opening_difference)));
  // This accounting is marked as needing recalculation as well.
  acc.recalc_mark().MarkNeedRecalc();
  return report;
}

}  // namespace qv::tools
