/*
 * Handles plain-decimal budget text and shows one account's budget items. Amounts are formatted
 * and parsed with a chosen decimal separator. Budget file lines are read as account;amount,
 * optionally followed by twelve monthly amounts. RevealBudget lists one account's stored items
 * with their dimension codes, amounts and shares of the account's calculated total. It borrows the
 * shared tblBudgetD table, changing its index and range, and restores both on return and on an
 * exception.
 */
#include "masterdata/budget_reveal.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "accounting/accounting.h"
#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "base/text.h"

namespace qv::masterdata {

std::string MonthCellText(double amount, char separator) {
  // The shortest text that reads back as the same amount; in fixed notation
  // a double takes up to about 330 characters (1e308, or 5e-324).
  char buffer[400];
  // Fixed notation without a precision gives the shortest round-tripping text. Negative zero
  // compares equal to 0.0, so it prints as "0", not "-0".
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, amount == 0.0 ? 0.0 : amount, std::chars_format::fixed).ptr;
  std::string out(buffer, end);
  // With ',' as separator, 1234.5 becomes "1234,5".
  for (auto& c : out)
    if (c == '.') c = separator;
  return out;
}

namespace {

// Digits with at most one decimal point and an optional sign: what the C
// library would also take (hexadecimal, exponents, "inf") is no amount.
bool IsPlainDecimal(std::string_view s) {
  // One leading sign is allowed. At least one digit is needed, so "-" and "." alone fail, and a
  // second point, as in "1.2.3", fails.
  std::size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  bool digit = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') digit = true;
    else if (s[i] == '.' && !point) point = true;
    else return false;
  }
  return digit;
}

}  // namespace

Result<double> ParsePlainNumber(const std::string& text, char separator) {
  std::string plain = text::Trim(text);
  // With a separator other than '.', any '.' refuses the text, so "1.5" with ',' is an error
  // rather than 1.5, while "1,5" reads as 1.5.
  const bool foreign_point = separator != '.' && plain.find('.') != std::string::npos;
  for (auto& c : plain)
    if (c == separator) c = '.';
  const auto value = foreign_point || !IsPlainDecimal(plain) ? std::nullopt : text::ParseDouble(plain);
  // Non-finite results are refused as well.
  if (!value || !std::isfinite(*value)) return Error{"'" + text + "' is not a valid floating point value"};
  return *value;
}

Result<BudgetMonths> ParseMonthCells(const std::array<std::string, kBudgetMonths>& cells, char separator) {
  BudgetMonths months{};
  for (int m = 0; m < kBudgetMonths; ++m) {
    // The first refused cell ends the parse with that cell's error.
    const auto value = ParsePlainNumber(cells[m], separator);
    if (!value) return Error{value.error()};
    months[m] = *value;
  }
  return months;
}

Result<std::optional<BudgetFileLine>> ParseBudgetFileLine(std::string_view raw) {
  std::string line(raw);
  // A trailing '\r' is dropped. Blank lines and lines starting with '#' give an empty optional,
  // which is no error.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string trimmed = text::Trim(line);
  if (trimmed.empty() || trimmed.front() == '#') return std::optional<BudgetFileLine>{};
  if (const auto problem = text::PlainTextProblem(line); !problem.empty()) return Error{problem};
  const auto fields = text::Split(line, ';');
  // Only 2 or 14 fields are accepted: account and amount, or those plus twelve months.
  if (fields.size() != 2 && fields.size() != 2 + kBudgetMonths)
    return Error{"a line holds account;amount or account;amount and twelve monthly amounts"};
  BudgetFileLine out;
  const auto acc_no = text::ParseInt(text::Trim(fields[0]));
  // The account number must fit a signed 32-bit value.
  if (!acc_no || *acc_no < std::numeric_limits<std::int32_t>::min() ||
      *acc_no > std::numeric_limits<std::int32_t>::max())
    return Error{"account " + text::Trim(fields[0]) + " is no account number"};
  out.acc_no = *acc_no;
  const auto amount = ParsePlainNumber(fields[1]);
  if (!amount) return Error{amount.error()};
  out.amount = *amount;
  if (fields.size() == 2) return std::optional<BudgetFileLine>{out};
  std::array<std::string, kBudgetMonths> cells;
  std::copy(fields.begin() + 2, fields.end(), cells.begin());
  const auto months = ParseMonthCells(cells);
  if (!months) return Error{months.error()};
  out.months = *months;
  return std::optional<BudgetFileLine>{out};
}

BudgetReveal RevealBudget(accounting::Accounting& acc, std::int64_t acc_no) {
  BudgetReveal reveal;
  // Headings are filled even for an unknown account, whose caption then carries no number.
  for (int i = 0; i < 4; ++i) reveal.headings[i] = acc.codes().LevelCaption(acc.state.prog_lang, i + 2);
  const auto account = acc.codes().FindByNo("tblAccount", acc_no);
  if (!account) {
    reveal.caption = "Budget posts for account no:";
    return reveal;
  }
  reveal.found = true;
  const double calced = account->AsFloat("CalcedBudget");
  // A budget saved since the last recalculation is not in CalcedBudget yet:
  // no share is worked out from the total of another state.
  const bool stale = acc.recalc_mark().NeedsRecalc();
  reveal.caption = "Budget posts for account:   " + acc.codes().AccountNoText(*account) + " " +
                   acc.codes().NameOf("tblAccount", *account);
  reveal.total_text = stale ? std::string(kTotalAwaitsRecalc)
                            : "Total budget this account " + text::Trim(acc.display_currency().FormatAmount(calced));
  auto& items = acc.table("tblBudgetD");
  const std::string old_index = items.index_name();
  // The module's cursor, so the items' dimension filter applies.
  items.SetIndex("idxAccount");
  try {
    // The range covers every item of the account over the second index field's 32-bit span, except
    // its lowest value.
    items.SetRange({db::Value{acc_no}, db::Value{std::int64_t{-2147483647}}},
                   {db::Value{acc_no}, db::Value{std::int64_t{2147483647}}});
    for (items.First(); !items.IsEmpty() && !items.Eof(); items.Next()) {
      RevealLine line;
      for (int i = 0; i < 4; ++i) line.codes[i] = acc.display_texts().DimCodeText(i, items.record());
      line.amount = text::Trim(acc.display_texts().CurrBudSumText(items.record()));
      // While a recalculation is pending no percentage is computed, so the share is not taken of
      // an outdated total.
      if (!stale) line.percent = acc.display_texts().CurrBudPerCText(items.record(), calced);
      reveal.lines.push_back(std::move(line));
    }
  } catch (...) {
    items.CancelRange();
    items.SetIndex(old_index);
    throw;
  }
  items.CancelRange();
  items.SetIndex(old_index);
  return reveal;
}

}  // namespace qv::masterdata
