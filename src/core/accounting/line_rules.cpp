/*
 * Checks texts, dimension numbers and whole transaction lines, answering an Error whose text
 * starts with the field that failed. CheckStoredLine first checks that the required fields are
 * present, then the numbers, period, date and amount, and last each dimension through
 * CheckDimNumber. It stops at the first failure. The amount's decimals come from LineDecimals.
 */
#include "accounting/line_rules.h"

#include <cmath>
#include <string>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/codes.h"
#include "base/text.h"
#include "fmt/format.h"
#include "money/rounding.h"

namespace qv::accounting {
namespace {

// Index i holds the field of dimension level i + 2: DeptNo is level 2 and Dim3No is level 5.
const char* const kDimFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};

// Decimals of the amounts of a line: those of its "only" currency, else native.
int LineDecimals(const Accounting& acc, const db::Record& line) {
  const auto& code = line.Get("CurrCode");
  // Only the low 8 bits of CurrCode count, and a null code counts as 0.
  const int currency = db::IsNull(code) ? 0 : static_cast<int>(std::get<std::int64_t>(code) & 0xFF);
  // Values 0 and 1 both map to native decimals. Higher values shift down by one: a low byte of 3
  // asks CurrencyDecimals(2).
  return acc.profile().CurrencyDecimals(currency >= 2 ? currency - 1 : 0);
}

}  // namespace

Result<void> CheckFieldText(std::string_view field, std::string_view value, int width) {
  // The text's content is checked before its length, so an invalid text reports its problem even
  // when it is also too long.
  if (const auto problem = text::PlainTextProblem(value); !problem.empty())
    return Error{fmt::format("{}: {}", field, problem)};
  // A width of 0 or less skips the length check.
  if (width > 0 && text::Length(value) > static_cast<size_t>(width))
    return Error{fmt::format("{}: text longer than {} characters", field, width)};
  return Ok();
}

Result<void> CheckDimNumber(const Accounting& acc, int level, std::int64_t number) {
  const auto& profile = acc.profile();
  const std::string caption = profile.LevelCaption(level, 0);
  // A level without a caption is named by its number, as "Dimension level 3".
  const std::string name = caption.empty() ? fmt::format("Dimension level {}", level) : caption;
  // Negative numbers are refused even on a level without a mask.
  if (number < 0) return Error{fmt::format("{} number {} is negative", name, number)};
  const std::string& mask = profile.NumberMask(level);
  if (mask.empty()) return Ok();
  if (profile.IsAlphanumeric(level)) {
    const std::string code = UnpackCode(static_cast<std::int32_t>(number));
    // On a code level the unpacked code's length is compared with the mask's length.
    if (text::Length(code) > text::Length(mask))
      return Error{fmt::format("{} code {} has more than {} characters", name, code, text::Length(mask))};
    return Ok();
  }
  // A mask of length 3 takes 999 but refuses 1000, which has 4 digits.
  if (std::to_string(number).size() > text::Length(mask))
    return Error{fmt::format("{} number {} has more than {} digits", name, number, text::Length(mask))};
  return Ok();
}

Result<void> CheckStoredLine(const Accounting& acc, const db::Record& line) {
  for (const char* field : {"VoucherNo", "No", "AccNo", "Date", "Period", "Sum"})
    if (db::IsNull(line.Get(field))) return Error{fmt::format("field {}: missing", field)};
  const auto whole = [&](const char* field) { return std::get<std::int64_t>(line.Get(field)); };
  if (whole("VoucherNo") < 1) return Error{"field VoucherNo: must be 1 or more"};
  if (whole("No") < 1) return Error{"field No: must be 1 or more"};
  if (whole("AccNo") == 0) return Error{"field AccNo: the account number is 0"};
  const auto period = whole("Period");
  if (period < 1 || period > kClosingPeriod)
    return Error{fmt::format("field Period: {} is not a period 1..13", period)};
  const auto date = whole("Date");
  // The date is checked against acc.state.year, so the saved state must already be read.
  if (!IsValidDayMonth(date, acc.state.year))
    return Error{fmt::format("field Date: {} (day {} of month {}) is not a date of {}", date, DayOf(date & 0xFFFF),
                             MonthOf(date & 0xFFFF), acc.state.year)};
  const double sum = std::get<double>(line.Get("Sum"));
  const int decimals = LineDecimals(acc, line);
  // NaN and infinity fail here, before AmountFits sees them.
  if (!std::isfinite(sum) || sum < 0) return Error{fmt::format("field Sum: {} is not an amount of 0 or more", sum)};
  if (!money::AmountFits(sum, decimals)) return Error{"field Sum: " + money::AmountBoundText(decimals)};
  for (int i = 0; i < 4; ++i) {
    const auto& v = line.Get(kDimFields[i]);
    if (db::IsNull(v)) continue;
    // A null dimension is skipped. A failure is prefixed with the field, as "field DeptNo: <name>
    // number -1 is negative".
    if (auto fits = CheckDimNumber(acc, i + 2, std::get<std::int64_t>(v)); !fits)
      return Error{fmt::format("field {}: {}", kDimFields[i], fits.error())};
  }
  return Ok();
}

}  // namespace qv::accounting
