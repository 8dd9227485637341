#pragma once
// The display currency of an accounting, its rate list and the conversion
// and formatting of amounts in it. One instance lives in each Accounting
// (Accounting::display_currency()).
#include <cstdint>
#include <string>
#include <vector>

#include "accounting/amount_format.h"
#include "db/record.h"

namespace qv::accounting {

class Accounting;

class CurrencyDisplay {
 public:
  // `acc` is not owned and outlives the service.
  explicit CurrencyDisplay(Accounting& acc) : acc_(acc) {}

  // Reads the display currency from `tblSave` (rebuilding the rate list) with
  // a scale of 1. Called when an accounting opens.
  void Reset();

  // From a two-entry list (`updated`: 0 native, 1 the updated currency) or a
  // full list (the index). Stores tblSave.CurrentCurrency when it differs,
  // rebuilds the rate list and takes the currency's picture and decimals.
  // An index without a currency is ignored.
  void SetDisplayCurrency(int index, bool updated);
  int DisplayCurrency() const { return display_currency_; }
  std::string DisplayCurrencyCode() const;
  const std::string& DisplayPicture() const { return display_picture_; }
  int DisplayDecimals() const { return display_decimals_; }
  // All currency codes, or (only_two) the native and the updated currency.
  std::vector<std::string> FillCurrencyList(bool only_two) const;
  // Code of currency `index`; "" for an index without a currency.
  std::string CurrencyCode(int index) const;
  // Rereads the display currency's rates from tblCurrency ("idxCurr_Date")
  // and closes the list with (65535, 0). Call after tblCurrency opens or posts.
  void RebuildRateList();
  const std::vector<RateEntry>& rate_list() const { return rate_list_; }
  // Rate of the display currency at a day-month word (RateFromList on the list).
  double RateAt(std::uint16_t day_month) const;
  // Rate of any currency at a day-month word, read from tblCurrency; 0 without records.
  double RateOf(int currency, std::uint16_t day_month);
  double ConvertAt(std::uint16_t day_month, double amount) const { return RateAt(day_month) * amount; }
  // value * scale with the display picture.
  std::string FormatAmount(double value, NumberSeparators separators = {}) const;
  double scale() const { return scale_; }
  void SetScale(double scale) { scale_ = scale; }
  // A transaction's amount for sums: ConvertAt(rate_date, Sum) for currency
  // code 0, Sum for the display currency's code, 0 for any other; negated
  // when the debit bit (Options 128) is clear.
  double SignedAmount(const db::Record& transaction, std::uint16_t rate_date) const;

 private:
  void ApplyDisplayCurrency(int index);

  Accounting& acc_;
  int display_currency_ = 0;
  std::string display_picture_ = DefaultPicture(2);
  int display_decimals_ = 2;
  double scale_ = 1.0;
  std::vector<RateEntry> rate_list_{{kEndOfRatesWord, 0.0}};
};

}  // namespace qv::accounting
