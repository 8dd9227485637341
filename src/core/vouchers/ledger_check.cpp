/*
 * Checks stored vouchers by tallying, per voucher number, the headers read from tblVoucher and the
 * signed sums of the lines read from tblTrans, each through its own cursor. Both tables are
 * tallied before anything is judged, so a number used only by lines still gets a finding, and the
 * map yields the findings in ascending number.
 */
#include "vouchers/ledger_check.h"

#include <cstdint>
#include <map>

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "fmt/format.h"
#include "money/rounding.h"
#include "vouchers/currency.h"

namespace qv::vouchers {
namespace {

constexpr std::int64_t kDebitBit = 128;

struct VoucherTally {
  int headers = 0;
  int header_code = kNormalHandling;
  long long lines = 0;
  double balance = 0;  // debit positive, credit negative
};

// Amounts of a voucher in "only currency k-1" are in that currency's decimals.
int DecimalsOf(const accounting::OrganisationProfile& profile, int currency_code) {
  const int index = OnlyCurrencyIndex(currency_code);
  return profile.CurrencyDecimals(index < 0 ? 0 : index);
}

}  // namespace

std::vector<std::string> CheckLedger(accounting::Accounting& acc) {
  std::map<std::int64_t, VoucherTally> vouchers;
  auto headers = acc.codes().Cursor("tblVoucher", "idxNo");
  for (headers->First(); !headers->Eof() && !headers->IsEmpty(); headers->Next()) {
    auto& v = vouchers[headers->AsInt("No")];
    // Only the first header of a duplicated number sets the currency its balance is rounded by;
    // the lines of all its headers are pooled.
    if (v.headers++ == 0) v.header_code = CurrencyCodeOf(headers->AsInt("CurrCode"));
  }
  auto lines = acc.codes().Cursor("tblTrans", "idxVNo");
  for (lines->First(); !lines->Eof() && !lines->IsEmpty(); lines->Next()) {
    auto& v = vouchers[lines->AsInt("VoucherNo")];
    ++v.lines;
    const double sum = lines->AsFloat("Sum");
    v.balance += (lines->AsInt("Options") & kDebitBit) ? sum : -sum;
  }

  std::vector<std::string> findings;
  for (const auto& [no, v] : vouchers) {
    if (v.headers > 1) findings.push_back(fmt::format("Voucher number {} is used by {} vouchers", no, v.headers));
    if (v.headers == 0) {
      findings.push_back(fmt::format("Voucher {}: {} transaction line(s) without a voucher", no, v.lines));
      continue;
    }
    if (v.lines == 0) {
      findings.push_back(fmt::format("Voucher {} has no transaction lines", no));
      continue;
    }
    const int decimals = DecimalsOf(acc.profile(), v.header_code);
    // Rounding to the currency's decimals keeps the leftovers of summing doubles from being
    // reported; for example, 100 - 33.33 - 33.33 - 33.34 can leave a tiny nonzero instead of 0.
    const double difference = money::RoundTo(v.balance, decimals);
    if (difference != 0)
      findings.push_back(
          fmt::format("Voucher {} does not balance: debit - credit = {:.{}f}", no, difference, decimals));
  }
  return findings;
}

}  // namespace qv::vouchers
