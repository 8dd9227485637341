#pragma once
// Transaction currencies and exchange rates: the currency code of vouchers
// and lines with its texts, the arithmetic of the voucher editor's exchange
// panel, and the exchange-rate record (`tblCurrency`) with its validation and
// storing. The rate lookups and the display currency are the data module's
// (accounting/display_currency.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "db/table.h"
#include "profiles/profile.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {

// --- currency code of `CurrCode` (low byte code, high byte year stamp) ---

// 0: native amounts that may be shown converted into any display currency.
inline constexpr int kNormalHandling = 0;

inline constexpr int CurrencyCodeOf(std::int64_t curr_code) { return static_cast<int>(curr_code & 0xFF); }
inline constexpr int YearStampOf(std::int64_t curr_code) { return static_cast<int>((curr_code >> 8) & 0xFF); }
inline constexpr std::uint16_t MakeCurrCode(int currency_code, int year_stamp) {
  return static_cast<std::uint16_t>((currency_code & 0xFF) + 256 * (year_stamp & 0xFF));
}
// Code k = 1..21 means "only currency k - 1"; 0 (normal handling) gives -1.
inline constexpr int OnlyCurrencyIndex(int currency_code) { return currency_code > 0 ? currency_code - 1 : -1; }
inline constexpr int OnlyCurrencyCode(int currency_index) { return currency_index + 1; }
// The display currency that choosing a code in the voucher editor makes
// current: currency k - 1 for k > 0, the native currency for normal handling.
inline constexpr int DisplayCurrencyForCode(int currency_code) { return currency_code > 0 ? currency_code - 1 : 0; }

// A currency as a person types it: its code without regard to case ("EUR"),
// or its index in the currency list (0 the native currency, 1 the first
// foreign one). nullopt when the list has no such currency.
std::optional<int> CurrencyIndexFromText(const accounting::OrganisationProfile& profile, const std::string& typed);

// The entries of the editor's "Currency code" list: "Normal handling", then
// "Only " + code for each currency of the list (entry k = currency code k).
std::vector<std::string> CurrencyCodeList(const accounting::OrganisationProfile& profile);
// The list entry of one code; "" for a code without a currency.
std::string CurrencyCodeText(const accounting::OrganisationProfile& profile, int currency_code);
// "[Only " + code of currency k - 1 + "]" for a code k > 0; "" otherwise.
std::string OnlyCurrencyText(const accounting::OrganisationProfile& profile, int currency_code);

// --- exchange panel arithmetic ---

inline constexpr int kRateDecimals = 10;

// Rate text as the panel shows it: up to 10 decimals, trailing zeros dropped.
std::string RateNumberText(double rate);

// The state of the exchange panel ("Transaction amount and currency") of the
// voucher editor: rate of the day r, native amount n, foreign amount f and
// the new rate. All results are rounded half to even.
class ExchangePanel {
 public:
  // `native_decimals`: decimals of currency 0.
  explicit ExchangePanel(int native_decimals) : native_decimals_(native_decimals) {}

  // The chosen currency's rate at the voucher date and its decimals. r is
  // rounded to 10 decimals; the new rate becomes r.
  void SetRateOfDay(double rate, int currency_decimals);
  // The amount field changed while focused: f = n * r rounded to the
  // currency's decimals; the new rate becomes r.
  void AmountChanged(double native);
  // A foreign amount typed: n = f / r (0 when r is 0) rounded to the native decimals.
  void ForeignTyped(double foreign);
  // A native amount typed: with f not 0 the new rate is f / n rounded to 10
  // decimals (0 when n is 0); with f = 0 it is r.
  void NativeTyped(double native);
  // Copying makes the new rate the current one; returns the native amount.
  double CopyAmount();

  double rate_of_day() const { return rate_; }
  double new_rate() const { return new_rate_; }
  double native() const { return native_; }
  double foreign() const { return foreign_; }
  // "Exch. rate this date": r, followed by " (" + 1/r + ")" when r is not 0.
  std::string RateOfDayText() const;
  // "New exch. rate": the new rate when it differs from r, else "".
  std::string NewRateText() const;
  // True when the new rate differs from r: copying asks RateCorrectedQuestion().
  bool RateCorrected() const { return new_rate_ != rate_; }

 private:
  int native_decimals_;
  int currency_decimals_ = 0;
  double rate_ = 0.0;
  double new_rate_ = 0.0;
  double native_ = 0.0;
  double foreign_ = 0.0;
};

// "You have corrected the current exchange rate.\nDo you want to add a new currency exchange rate?"
const std::string& RateCorrectedQuestion();

// --- the exchange-rate record ---

// What the exchange-rate editor edits. Empty optionals are empty fields.
struct RateForm {
  std::uint16_t date = 0;  // day-month word (0 = not a valid date)
  int currency = 1;        // Idx, 1..20 (0 is refused)
  std::optional<double> rate;
  std::optional<long long> voucher_no;
  std::optional<double> exchanged_sum;
};

// Which field a refused record puts the focus on.
enum class RateField { kDate, kRate, kExchangedSum, kCurrency };

struct RateProblem {
  std::string message;
  RateField focus;
};

// The record as it was when the editor opened (for the duplicate-date rule).
struct RateOriginal {
  std::uint16_t date = 0;
  int currency = 0;
};

// The editor's checks, in order: valid day-month word of the accounting year
// ("Error in Exchange Rate Date!"), month above LockedUntil of tblSave ("The
// acccounting is locked until " + period name of LockedUntil + 1), no other record of the
// currency on that date unless date and currency are the original ones
// ("You have already another " + code + " exchange record for this
// date.\nPlease discard or select another date!"), a rate ("No Exchange rate
// entered!"; a negative or non-finite one gives "The exchange rate must be a
// number of 0 or more!"), a transaction sum ("No Exchange transfer amount
// entered!"). The duplicate search reads tblCurrency through a second cursor.
std::optional<RateProblem> ValidateRate(accounting::Accounting& acc, const RateForm& form,
                                        const std::optional<RateOriginal>& original);

// The "..." button: the prompt "One " + code + " is equal to how many " +
// native code. A number x gives 1/x rounded to 10 decimals; anything else
// (or 0) the error "Conversion error.  Please enter a decimal value!".
std::string InverseRatePrompt(const std::string& currency_code, const std::string& native_code);
Result<double> RateFromInverseText(const std::string& text);

// "1 " + code + " = " + 1/rate + " " + native code ("" for rate 0).
std::string RateLine(double rate, const std::string& currency_code, const std::string& native_code);

// Stores a rate as the exchange-rate editor does: rights level 3 or more
// (else the error "Your access rights allow browsing only: changing exchange
// rates needs the right to manage accounts and dimensions."), currency 1 ..
// last currency of the list (0 gives "You are not supposed to edit the
// transaction currency!"), then ValidateRate. `editing_no` is the No of the
// edited record, nullopt for a new one (No = FFLastVacantNo from 0). Stamps,
// posts, rebuilds the display currency's rate list and marks the accounting
// for recalculation. Returns the record's No.
Result<long long> StoreRate(accounting::Accounting& acc, const RateForm& form, std::optional<long long> editing_no);

// A new rate form as the editor presets it: the preset date or today's
// day-month word, the preset currency or 1, the rate of that currency at
// that date when no rate is preset.
RateForm NewRateForm(accounting::Accounting& acc, std::uint16_t preset_date, int preset_currency, double preset_rate,
                     long long preset_voucher_no, double preset_sum);

}  // namespace qv::vouchers
