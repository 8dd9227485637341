/*
 * Builds the texts of the auditor's check of one transaction line and of the monthly balance list
 * of a ledger record. AuditLinesFor formats the sum with the native picture, resolves the account
 * and dimension codes to names through the code services, and reads the display currency's rate.
 * The balance list reads a period array from the record, formats each amount and labels it through
 * LabelMonthlyLines. SplitLedgerLine later divides each "label;amount " line for drawing.
 */
#include "views/ledger_views.h"

#include <algorithm>
#include <charconv>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "base/text.h"
#include "money/period_array.h"
#include "money/rounding.h"

namespace qv::accounting {

namespace {

// Bit of a transaction line's Options that marks it as a debit.
constexpr std::int64_t kDebitBit = 128;

// Indexed by the 0-based level_index that DimLine receives.
const char* const kDimComponents[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};
const char* const kLedgerComponents[] = {"tblAccount", "tblDebCrd", "tblDept", "tblDim1", "tblDim2", "tblDim3"};

// Shortest text that reads back as the same number, independent of the locale.
std::string PlainDecimal(double value) {
  char buffer[64];
  // to_chars without a format gives the shortest round-trip form, and 64 characters hold any
  // double.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string NativePicture(const OrganisationProfile& profile) {
  // The profile's first currency is the native one; with no currencies, a two-decimal default
  // picture is used.
  if (profile.currencies.empty()) return DefaultPicture(2);
  const Currency& native = profile.currencies.front();
  return native.picture.empty() ? DefaultPicture(native.Decimals()) : native.picture;
}

// The account as the grid shows it, read back the way a typed number is: the
// asterisk of a debtor/creditor becomes the minus sign that sends the lookup
// to the debtors/creditors.
std::string AccountLine(Accounting& acc, const db::Record& transaction) {
  std::string shown =
      transaction.IsNull("AccNo") ? std::string() : acc.codes().NumberToKeyText(0, transaction.AsInt("AccNo"));
  // Example: "*1200" becomes "-1200" and parses to -1200; an empty text or a lone "-" looks up
  // number 0, and the third argument tells LUDimName whether the text was empty.
  std::replace(shown.begin(), shown.end(), '*', '-');
  shown = text::Trim(shown);
  std::int64_t number = 0;
  if (!shown.empty() && shown != "-") number = text::ParseInt(shown).value_or(0);
  return acc.codes().LUDimName("tblAccount", number, shown.empty(), true);
}

std::string DimLine(Accounting& acc, int level_index, const db::Record& transaction) {
  if (!acc.codes().ShowLevelControls(level_index)) return "";
  const std::string code = acc.display_texts().DimCodeText(level_index, transaction);
  if (code.empty()) return "";
  // The key codes number these levels 2..5, hence the offset from the 0-based index.
  const std::int64_t number = acc.codes().KeyTextToNumber(level_index + 2, code);
  return acc.codes().LUDimName(kDimComponents[level_index], number, false, true);
}

}  // namespace

AuditLines AuditLinesFor(Accounting& acc, const db::Record& transaction) {
  AuditLines lines;
  lines.voucher = "Voucher number " + std::to_string(transaction.AsInt("VoucherNo"));
  const std::string native = acc.display_currency().CurrencyCode(0);
  const std::string sum = text::Trim(FormatWithPicture(transaction.AsFloat("Sum"), NativePicture(acc.profile())));
  lines.sum = "The sum of " + sum + " " + native;
  lines.debit = (transaction.AsInt("Options") & kDebitBit) != 0;
  lines.direction = std::string("... have been ") + (lines.debit ? "debited from" : "credited to") + " account:";
  lines.account = AccountLine(acc, transaction);
  for (int i = 0; i < 4; ++i) lines.dims[static_cast<size_t>(i)] = DimLine(acc, i, transaction);
  const auto date = static_cast<std::uint16_t>(transaction.AsInt("Date"));
  lines.currency = "Current transaction's exchange rate:\n" + native + " against " +
                   acc.display_currency().DisplayCurrencyCode() + ": " +
                   PlainDecimal(acc.display_currency().RateAt(date));
  return lines;
}

std::vector<std::string> LabelMonthlyLines(int year, const std::vector<std::string>& amounts) {
  std::vector<std::string> lines;
  if (amounts.empty()) return lines;
  // Gives two digits for any year, even a negative one: 2024 gives '24 and 1999 gives '99.
  const int yy = ((year % 100) + 100) % 100;
  lines.push_back("Opening balance '" + std::string(1, static_cast<char>('0' + yy / 10)) +
                  static_cast<char>('0' + yy % 10) + ";" + amounts[0] + " ");
  // Entries past kPeriods are ignored; a list holding only the opening amount gives just the
  // opening line.
  const int periods = std::min<int>(static_cast<int>(amounts.size()) - 1, money::kPeriods);
  for (int p = 1; p <= periods; ++p) {
    // The closing period is labelled by its name alone; every other period is prefixed with its
    // day count from DaysInPeriod.
    const std::string label =
        p == kClosingPeriod ? PeriodName(p) : std::to_string(money::DaysInPeriod(year, p)) + ". " + PeriodName(p);
    lines.push_back(label + ";" + amounts[static_cast<size_t>(p)] + " ");
  }
  return lines;
}

std::vector<std::string> MonthlyBalanceLines(Accounting& acc, const db::Record& record) {
  const bool foreign = acc.display_currency().DisplayCurrency() != 0;
  // A nonzero display currency is a foreign one, whose balances come from the foreign array field.
  const auto field = money::LedgerFieldsFor(foreign).balance_array;
  if (!record.HasField(field) || record.IsNull(field)) return {};
  const money::PeriodArray balances = money::ReadPeriodArray(record, field);
  // The clamp bounds the loop to kPeriods whatever the saved state holds, so period p reads entry
  // p - 1 of the array.
  const int last_month = std::clamp(acc.state.last_month, 0, money::kPeriods);
  std::vector<std::string> amounts{acc.display_texts().OpenBalText(record)};
  for (int p = 1; p <= last_month; ++p)
    amounts.push_back(acc.display_currency().FormatAmount(balances[static_cast<size_t>(p - 1)]));
  return LabelMonthlyLines(acc.state.year, amounts);
}

std::vector<std::string> MonthlyBalanceLines(Accounting& acc, std::string_view component) {
  // An unknown name, the empty one included, returns no lines before any table is looked up.
  const auto* known = std::find(std::begin(kLedgerComponents), std::end(kLedgerComponents), component);
  if (known == std::end(kLedgerComponents)) return {};
  db::Table& table = acc.table(std::string(component));
  if (!table.active() || table.IsEmpty()) return {};
  return MonthlyBalanceLines(acc, table.record());
}

LedgerLineParts SplitLedgerLine(std::string_view line) {
  LedgerLineParts parts;
  // Only the first ';' splits, so any later one stays in the right part.
  const auto split = line.find(';');
  if (split == std::string_view::npos) {
    parts.left = std::string(line);
    return parts;
  }
  parts.left = std::string(line.substr(0, split));
  parts.right = std::string(line.substr(split + 1));
  // Any '-' in the amount, such as "-1,200.00 ", makes it red; the trailing space stays in right.
  parts.red = parts.right.find('-') != std::string::npos;
  return parts;
}

}  // namespace qv::accounting
