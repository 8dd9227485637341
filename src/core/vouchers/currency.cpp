/*
 * Converts between currency indexes and their texts, keeps the exchange panel's amounts and rates
 * in step, and checks and stores exchange-rate records in tblCurrency. ExchangePanel is set with
 * SetRateOfDay first, then fed AmountChanged, ForeignTyped or NativeTyped as the user types.
 * CopyAmount adopts the corrected rate. StoreRate checks a RateForm through ValidateRate inside a
 * transaction holding the rates number lock, writes through its own cursor, and then refreshes the
 * shared table, the rate list and the recalculation mark.
 */
#include "vouchers/currency.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "accounting/period_lock.h"
#include "accounting/recalc_mark.h"
#include "base/text.h"
#include "money/rounding.h"
#include "users/users.h"

namespace qv::vouchers {

namespace {

using accounting::Accounting;

std::unique_ptr<db::Table> RatesCursor(Accounting& acc, const std::string& index) {
  return acc.codes().Cursor("tblCurrency", index);
}

std::uint16_t Today() {
  using namespace std::chrono;
  // The calendar date of the system clock in UTC, kept as day and month only.
  const year_month_day ymd{floor<days>(system_clock::now())};
  return accounting::MakeDayMonth(static_cast<int>(static_cast<unsigned>(ymd.day())),
                                  static_cast<int>(static_cast<unsigned>(ymd.month())));
}

}  // namespace

std::optional<int> CurrencyIndexFromText(const accounting::OrganisationProfile& profile, const std::string& typed) {
  const std::string t = text::Trim(typed);
  const auto& currencies = profile.currencies;
  // A matching code (case-insensitive) wins over a typed index, and currencies with an empty code
  // are never matched by text.
  for (size_t i = 0; i < currencies.size(); ++i)
    if (!currencies[i].code.empty() && text::EqualsNoCase(currencies[i].code, t)) return static_cast<int>(i);
  const auto index = text::ParseInt(t);
  // Otherwise the text is read as an index, for example "2" for the third currency, within the
  // profile's list.
  if (index && *index >= 0 && *index < static_cast<long long>(currencies.size())) return static_cast<int>(*index);
  return std::nullopt;
}

// --- currency codes ---

std::vector<std::string> CurrencyCodeList(const accounting::OrganisationProfile& profile) {
  std::vector<std::string> list{"Normal handling"};
  // Entry 0 is the normal handling, so currency i sits at list position i+1.
  for (const auto& currency : profile.currencies) list.push_back("Only " + currency.code);
  return list;
}

std::string CurrencyCodeText(const accounting::OrganisationProfile& profile, int currency_code) {
  if (currency_code == kNormalHandling) return "Normal handling";
  const int index = OnlyCurrencyIndex(currency_code);
  // An index outside the profile gives an empty text.
  if (index < 0 || index >= static_cast<int>(profile.currencies.size())) return "";
  return "Only " + profile.currencies[static_cast<size_t>(index)].code;
}

std::string OnlyCurrencyText(const accounting::OrganisationProfile& profile, int currency_code) {
  const int index = OnlyCurrencyIndex(currency_code);
  if (index < 0 || index >= static_cast<int>(profile.currencies.size())) return "";
  return "[Only " + profile.currencies[static_cast<size_t>(index)].code + "]";
}

// --- exchange panel ---

std::string RateNumberText(double rate) {
  char buffer[400];
  // The rate is rounded to kRateDecimals and printed with ten decimals. Trailing zeros and a bare
  // point are then dropped, so 2.0 prints "2".
  std::snprintf(buffer, sizeof buffer, "%.10f", money::RoundTo(rate, kRateDecimals));
  std::string s = buffer;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative that rounds to zero would print "-0" and is shown as "0".
  return s == "-0" ? "0" : s;
}

void ExchangePanel::SetRateOfDay(double rate, int currency_decimals) {
  // Setting the rate of the day resets the corrected rate, so nothing counts as corrected yet.
  rate_ = money::RoundTo(rate, kRateDecimals);
  currency_decimals_ = currency_decimals;
  new_rate_ = rate_;
}

void ExchangePanel::AmountChanged(double native) {
  native_ = native;
  // Foreign = native × rate at the currency's decimals. Example: 100 at rate 0.5 with 2 decimals
  // gives 50.00. The corrected rate is reset.
  foreign_ = money::RoundTo(native * rate_, currency_decimals_);
  new_rate_ = rate_;
}

void ExchangePanel::ForeignTyped(double foreign) {
  foreign_ = foreign;
  // A zero rate gives native 0 instead of dividing.
  native_ = rate_ == 0.0 ? 0.0 : money::RoundTo(foreign / rate_, native_decimals_);
}

void ExchangePanel::NativeTyped(double native) {
  native_ = native;
  // With a foreign amount, the native typed defines a corrected rate. Example: foreign 50 and
  // native 80 give 0.625, and native 0 gives 0.
  if (foreign_ == 0.0) new_rate_ = rate_;
  else new_rate_ = native == 0.0 ? 0.0 : money::RoundTo(foreign_ / native, kRateDecimals);
}

double ExchangePanel::CopyAmount() {
  // The corrected rate becomes the rate used by later conversions.
  rate_ = new_rate_;
  return native_;
}

std::string ExchangePanel::RateOfDayText() const {
  std::string out = RateNumberText(rate_);
  // The inverse follows in brackets only for a nonzero rate. Example: rate 0.5 shows "0.5 (2)".
  if (rate_ != 0.0) out += " (" + RateNumberText(1.0 / rate_) + ")";
  return out;
}

std::string ExchangePanel::NewRateText() const { return RateCorrected() ? RateNumberText(new_rate_) : ""; }

const std::string& RateCorrectedQuestion() {
  static const std::string text =
      "You have corrected the current exchange rate.\nDo you want to add a new currency exchange rate?";
  return text;
}

// --- the exchange-rate record ---

std::optional<RateProblem> ValidateRate(Accounting& acc, const RateForm& form,
                                        const std::optional<RateOriginal>& original) {
  // The checks run in field order, and the first failure names the field to go back to.
  if (!accounting::IsValidDayMonth(form.date, acc.state.year))
    return RateProblem{"Error in Exchange Rate Date!", RateField::kDate};
  const int locked = accounting::LockedUntilInForce(acc);
  if (accounting::IsPeriodLocked(accounting::MonthOf(form.date), locked))
    return RateProblem{"The acccounting is locked until " + accounting::PeriodName(locked + 1), RateField::kDate};
  // An edit that keeps both date and currency skips the duplicate check, so the record does not
  // find itself.
  const bool unchanged = original && original->date == form.date && original->currency == form.currency;
  if (!unchanged && acc.services().FFKeyExist(acc.table("tblCurrency"), "idxCurr_Date",
                                              {std::int64_t{form.currency}, std::int64_t{form.date}}))
    return RateProblem{"You have already another " + acc.display_currency().CurrencyCode(form.currency) +
                           " exchange record for this date.\nPlease discard or select another date!",
                       RateField::kDate};
  if (!form.rate) return RateProblem{"No Exchange rate entered!", RateField::kRate};
  // A negative or infinite rate would turn every converted amount into nonsense.
  if (!std::isfinite(*form.rate) || *form.rate < 0)
    return RateProblem{"The exchange rate must be a number of 0 or more!", RateField::kRate};
  if (!form.exchanged_sum) return RateProblem{"No Exchange transfer amount entered!", RateField::kExchangedSum};
  if (!std::isfinite(*form.exchanged_sum))
    return RateProblem{"No Exchange transfer amount entered!", RateField::kExchangedSum};
  return std::nullopt;
}

std::string InverseRatePrompt(const std::string& currency_code, const std::string& native_code) {
  return "One " + currency_code + " is equal to how many " + native_code;
}

Result<double> RateFromInverseText(const std::string& typed) {
  const auto x = text::ParseDouble(text::Trim(typed));
  if (!x || *x == 0.0 || !std::isfinite(*x)) return Error{"Conversion error.  Please enter a decimal value!"};
  // Example: "8" gives rate 1/8 = 0.125. Zero, non-finite or unparsable text is refused.
  return money::RoundTo(1.0 / *x, kRateDecimals);
}

std::string RateLine(double rate, const std::string& currency_code, const std::string& native_code) {
  // A zero rate gives no line instead of dividing by zero.
  if (rate == 0.0) return "";
  return "1 " + currency_code + " = " + RateNumberText(1.0 / rate) + " " + native_code;
}

Result<long long> StoreRate(Accounting& acc, const RateForm& form, std::optional<long long> editing_no) {
  if (acc.login.rights_level < accounting::kManageAccounts)
    return Error{
        "Your access rights allow browsing only: changing exchange rates needs the right to manage "
        "accounts and dimensions."};
  // Index 0 is the transaction currency, so its rates are never stored here.
  if (form.currency < 1) return Error{"You are not supposed to edit the transaction currency!"};
  if (form.currency >= static_cast<int>(acc.profile().currencies.size()))
    return Error{"There is no currency number " + std::to_string(form.currency) + " in the currency list."};

  // The free number and the one-rate-per-date rule both hold only while no
  // other workstation stores a rate in between.
  db::Transaction tx(acc.database());
  acc.LockNumbers("rates");
  auto cursor = RatesCursor(acc, "idxNo");
  std::optional<RateOriginal> original;
  if (editing_no) {
    if (!cursor->FindKey({std::int64_t{*editing_no}}))
      return Error{"The exchange rate record " + std::to_string(*editing_no) + " no longer exists."};
    original = RateOriginal{static_cast<std::uint16_t>(cursor->AsInt("Date")), static_cast<int>(cursor->AsInt("Idx"))};
    // An existing record of the transaction currency is refused as well.
    if (original->currency == 0) return Error{"You are not supposed to edit the transaction currency!"};
  }
  if (auto problem = ValidateRate(acc, form, original)) return Error{problem->message};

  long long no = 0;
  if (editing_no) {
    no = *editing_no;
    cursor->Edit();
  } else {
    // A new record takes the first vacant No.
    no = acc.services().FFLastVacantNo(acc.table("tblCurrency"), "idxNo", 0, "No");
    cursor->Append();
    cursor->Set("No", std::int64_t{no});
  }
  cursor->Set("Idx", std::int64_t{form.currency});
  cursor->Set("Date", std::int64_t{form.date});
  cursor->Set("Rate", *form.rate);
  cursor->Set("ExchangedSum", *form.exchanged_sum);
  // An edit without a voucher number keeps the stored one, while a new record gets 0.
  if (form.voucher_no && *form.voucher_no > 0) cursor->Set("VoucherNo", std::int64_t{*form.voucher_no});
  else if (!editing_no) cursor->Set("VoucherNo", std::int64_t{0});
  // The last flag marks a newly added record.
  acc.services().StampRecord(*cursor, acc.login.user_no, !editing_no);
  cursor->Post();
  tx.Commit();

  // The shared table is refreshed only when it is browsing, after the commit, so it sees the new
  // record. The rate list and recalculation mark follow.
  if (auto& rates = acc.table("tblCurrency"); rates.state() == db::TableState::Browse) rates.Refresh();
  acc.services().last_modified = db::Now();
  acc.display_currency().RebuildRateList();
  acc.recalc_mark().MarkNeedRecalc();
  return no;
}

RateForm NewRateForm(Accounting& acc, std::uint16_t preset_date, int preset_currency, double preset_rate,
                     long long preset_voucher_no, double preset_sum) {
  RateForm form;
  // Each zero or non-positive preset falls back. The date becomes today, the currency becomes 1,
  // and the rate becomes the display currency's rate for that currency and date.
  form.date = preset_date != 0 ? preset_date : Today();
  form.currency = preset_currency > 0 ? preset_currency : 1;
  form.rate = preset_rate != 0.0 ? preset_rate : acc.display_currency().RateOf(form.currency, form.date);
  // The voucher number and sum stay empty unless given, so ValidateRate asks for the sum.
  if (preset_voucher_no > 0) form.voucher_no = preset_voucher_no;
  if (preset_sum != 0.0) form.exchanged_sum = preset_sum;
  return form;
}

}  // namespace qv::vouchers
