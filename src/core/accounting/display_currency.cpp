// The display currency, its rate list and the conversion of amounts.
#include "accounting/display_currency.h"
#include "accounting/accounting.h"
#include "accounting/key_codes.h"

namespace qv::accounting {

namespace {

// Options bit marking a transaction as a debit; SignedAmount keeps the sign when it is set and
// negates otherwise.
constexpr std::int64_t kDebitBit = 128;

// Limits the cursor to the currency's key range and collects each record's Date as a day-month
// word with its Rate, in index order; the vector is empty when the currency has no records.
std::vector<RateEntry> ReadRates(db::Table& cursor, int currency) {
  std::vector<RateEntry> list;
  cursor.SetRange({std::int64_t{currency}}, {std::int64_t{currency}});
  for (cursor.First(); !cursor.Eof(); cursor.Next())
    list.push_back({static_cast<std::uint16_t>(cursor.AsInt("Date")), cursor.AsFloat("Rate")});
  return list;
}

}  // namespace

std::string CurrencyDisplay::CurrencyCode(int index) const {
  const auto& currencies = acc_.profile().currencies;
  // Negative or too-large indexes give "" rather than failing.
  if (index < 0 || index >= static_cast<int>(currencies.size())) return "";
  return currencies[static_cast<size_t>(index)].code;
}

std::string CurrencyDisplay::DisplayCurrencyCode() const { return CurrencyCode(display_currency_); }

std::vector<std::string> CurrencyDisplay::FillCurrencyList(bool only_two) const {
  std::vector<std::string> list;
  // The second entry is "" when updated_currency is not a valid index.
  if (only_two) {
    list.push_back(CurrencyCode(0));
    list.push_back(CurrencyCode(acc_.state.updated_currency));
    return list;
  }
  for (const auto& currency : acc_.profile().currencies) list.push_back(currency.code);
  return list;
}

// Falls back to currency 0 when tblSave is inactive or empty, or holds an index outside the
// profile's currencies; tblSave is only read here, never written.
void CurrencyDisplay::Reset() {
  scale_ = 1.0;
  int current = 0;
  auto& save = acc_.table("tblSave");
  if (save.active()) {
    save.First();
    if (!save.IsEmpty()) current = static_cast<int>(save.AsInt("CurrentCurrency"));
  }
  if (current < 0 || current >= static_cast<int>(acc_.profile().currencies.size())) current = 0;
  ApplyDisplayCurrency(current);
}

// An empty picture falls back to the default picture for the currency's decimals. The rate list is
// rebuilt on every change, so rates of the previous currency never remain.
void CurrencyDisplay::ApplyDisplayCurrency(int index) {
  display_currency_ = index;
  const auto& currencies = acc_.profile().currencies;
  if (index >= 0 && index < static_cast<int>(currencies.size())) {
    const auto& currency = currencies[static_cast<size_t>(index)];
    display_decimals_ = currency.Decimals();
    display_picture_ = currency.picture.empty() ? DefaultPicture(display_decimals_) : currency.picture;
  } else {
    display_decimals_ = 2;
    display_picture_ = DefaultPicture(2);
  }
  RebuildRateList();
}

// With `updated`, index 1 selects updated_currency (for example 3) and any other index selects 0.
// An invalid result leaves everything unchanged. tblSave is written only when its value differs,
// appending the record when the table is empty.
void CurrencyDisplay::SetDisplayCurrency(int index, bool updated) {
  const int wanted = updated ? (index == 1 ? acc_.state.updated_currency : 0) : index;
  if (wanted < 0 || wanted >= static_cast<int>(acc_.profile().currencies.size())) return;
  auto& save = acc_.table("tblSave");
  if (save.active()) {
    save.First();
    if (save.IsEmpty() || save.AsInt("CurrentCurrency") != wanted) {
      if (save.IsEmpty()) save.Append();
      else save.Edit();
      save.Set("CurrentCurrency", std::int64_t{wanted});
      save.Post();
    }
  }
  ApplyDisplayCurrency(wanted);
}

void CurrencyDisplay::RebuildRateList() {
  rate_list_.clear();
  if (acc_.table("tblCurrency").active()) {
    auto cursor = acc_.codes().Cursor("tblCurrency", "idxCurr_Date");
    rate_list_ = ReadRates(*cursor, display_currency_);
  }
  // The terminator is always appended, so the list is never empty even when tblCurrency is closed.
  rate_list_.push_back({kEndOfRatesWord, 0.0});
}

double CurrencyDisplay::RateAt(std::uint16_t day_month) const { return RateFromList(rate_list_, day_month); }

// Reads the rates fresh through a new cursor on every call and leaves rate_list_ untouched.
double CurrencyDisplay::RateOf(int currency, std::uint16_t day_month) {
  auto cursor = acc_.codes().Cursor("tblCurrency", "idxCurr_Date");
  return RateFromList(ReadRates(*cursor, currency), day_month);
}

// The scale applies before the picture, so with a scale of 0.001 a value of 12500 is formatted as
// 12.5.
std::string CurrencyDisplay::FormatAmount(double value, NumberSeparators separators) const {
  return FormatWithPicture(value * scale_, display_picture_, separators);
}

double CurrencyDisplay::SignedAmount(const db::Record& transaction, std::uint16_t rate_date) const {
  // The low byte of CurrCode holds 0 for native amounts or n+1 for currency n. With display
  // currency 2, code 3 is taken as is, while code 1 contributes 0.
  const int code = static_cast<int>(transaction.AsInt("CurrCode") & 0xFF);
  const double sum = transaction.AsFloat("Sum");
  double amount = 0.0;
  // Native amounts in the native display currency are taken as they stand,
  // so a missing native rate record cannot turn them into 0.
  if (code == 0) amount = display_currency_ == 0 ? sum : ConvertAt(rate_date, sum);
  else if (code == display_currency_ + 1) amount = sum;
  // For example, a Sum of 50 with the debit bit clear adds -50.
  return (transaction.AsInt("Options") & kDebitBit) != 0 ? amount : -amount;
}

}  // namespace qv::accounting
