/*
 * Keeps two year-end marks of an accounting as text in the database's meta store, under keys that
 * carry its prefix: the result account as a decimal number, and the carried state as "current" or
 * "outdated". The setters delete the key instead of storing zero or kNotCarried, and the readers
 * treat a missing value as unset.
 */
#include "accounting/year_end_marks.h"

#include <fmt/format.h>

#include "accounting/opening.h"
#include "base/text.h"
#include "db/database.h"

namespace qv::accounting {
namespace {

// The prefix in the key keeps the marks of each accounting apart, e.g. ResultAccount is stored
// under "yearend/PREFIX/ResultAccount".
std::string Key(const Accounting& acc, const char* name) { return "yearend/" + acc.prefix() + "/" + name; }

constexpr const char* kResultAccount = "ResultAccount";
constexpr const char* kCarried = "BalancesCarried";

}  // namespace

std::optional<std::int64_t> ResultAccount(Accounting& acc) {
  const auto stored = acc.database().GetMeta(Key(acc, kResultAccount));
  if (!stored) return std::nullopt;
  const auto no = text::ParseInt(*stored);
  // Stored text that is not a whole number, or a number of zero or below, reads as not set.
  if (!no || *no <= 0) return std::nullopt;
  return *no;
}

void SetResultAccount(Accounting& acc, std::int64_t account_no) {
  if (account_no <= 0) acc.database().DeleteMeta(Key(acc, kResultAccount));
  else acc.database().SetMeta(Key(acc, kResultAccount), std::to_string(account_no));
}

CarriedBalances CarriedBalancesOf(Accounting& acc) {
  const auto stored = acc.database().GetMeta(Key(acc, kCarried));
  if (!stored) return CarriedBalances::kNotCarried;
  // Any stored text other than "outdated" counts as current.
  return *stored == "outdated" ? CarriedBalances::kOutdated : CarriedBalances::kCurrent;
}

void SetCarriedBalances(Accounting& acc, CarriedBalances state) {
  switch (state) {
    case CarriedBalances::kNotCarried:
      acc.database().DeleteMeta(Key(acc, kCarried));
      break;
    case CarriedBalances::kCurrent:
      acc.database().SetMeta(Key(acc, kCarried), "current");
      break;
    case CarriedBalances::kOutdated:
      acc.database().SetMeta(Key(acc, kCarried), "outdated");
      break;
  }
}

bool MarkOpeningsOutdatedBySave(Accounting& acc) {
  switch (CarriedBalancesOf(acc)) {
    case CarriedBalances::kNotCarried:
      return false;
    // Only the first save after the transfer writes; later saves find kOutdated and return true
    // without writing.
    case CarriedBalances::kCurrent:
      SetCarriedBalances(acc, CarriedBalances::kOutdated);
      return true;
    case CarriedBalances::kOutdated:
      return true;
  }
  return false;
}

std::string OutdatedOpeningsText(Accounting& acc) {
  const int year = YearFromPrefix(acc.prefix());
  return fmt::format(
      "Vouchers were saved in {} after its balances were transferred to {}.\n"
      "Next year's opening balances are out of date: run \"Transfer Balances to Next Year\" again.",
      year, year + 1);
}

}  // namespace qv::accounting
