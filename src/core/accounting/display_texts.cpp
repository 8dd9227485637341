// The calculated display fields of the data module, as functions of a record.
#include <cstdio>

#include "accounting/accounting.h"
#include "accounting/codes.h"
#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "accounting/text_register.h"
#include "base/text.h"
#include "db/value_text.h"
#include "money/period_array.h"
#include "money/rounding.h"

namespace qv::accounting {

namespace {

// Options bit marking a debit line, the same one SignedAmount uses.
constexpr std::int64_t kDebitBit = 128;

// The two arrays are indexed in parallel by level_index 0..3; the key level of an entry is
// level_index + 2.
const char* const kDimFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};
const char* const kDimComponents[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};

}  // namespace

// Currency tables are not looked up by name; they show the code of the currency at their Idx.
std::string DisplayTexts::NameText(std::string_view component, const db::Record& record) {
  if (component == "tblCurrency" || component == "mtblCurrency")
    return acc_.display_currency().CurrencyCode(static_cast<int>(record.AsInt("Idx")));
  return acc_.codes().NameOf(component, record);
}

// Joins the key and the name with a blank, which remains even when the name is empty.
std::string DisplayTexts::NoNameText(std::string_view component, const db::Record& record) {
  auto& codes = acc_.codes();
  return codes.KeyTextOf(component, record) + " " + codes.NameOf(component, record);
}

std::string DisplayTexts::CodeNoText(std::string_view component, const db::Record& record) {
  return acc_.codes().KeyTextOf(component, record);
}

std::string DisplayTexts::OpenBalText(const db::Record& record) {
  // Shows no balance while the accounting awaits recalculation. When a non-native currency is
  // displayed, the foreign arrays are read instead.
  if (acc_.recalc_mark().NeedsRecalc()) return "";
  const auto& shown = acc_.display_currency();
  return shown.FormatAmount(money::OpeningBalance(record, 1, shown.DisplayCurrency() != 0));
}

std::string DisplayTexts::CloseBalText(const db::Record& record) {
  if (acc_.recalc_mark().NeedsRecalc()) return "";
  const auto& shown = acc_.display_currency();
  // The closing balance is taken at the accounting's current month rather than at a fixed period.
  return shown.FormatAmount(money::ClosingBalance(record, acc_.state.this_month, shown.DisplayCurrency() != 0));
}

std::string DisplayTexts::BudgetText(const db::Record& record) {
  if (acc_.recalc_mark().NeedsRecalc()) return "";
  const auto& shown = acc_.display_currency();
  return shown.FormatAmount(money::BudgetTotal(record, shown.DisplayCurrency() != 0));
}

std::string DisplayTexts::AuditText(const char* format, const db::Record& record, std::string_view date_field,
                                    std::string_view user_field, bool inserting) const {
  // Every failed check yields a single blank: inserting, a missing field, a null date, a user
  // number outside user_list, or a date value that is not a DateTime.
  if (inserting || !record.HasField(date_field) || record.IsNull(date_field) || !record.HasField(user_field))
    return " ";
  const auto user_no = record.AsInt(user_field);
  if (user_no < 0 || user_no >= static_cast<std::int64_t>(acc_.user_list.size())) return " ";
  const auto* when = std::get_if<db::DateTime>(&record.Get(date_field));
  if (!when) return " ";
  const std::string date = db::FormatDateTime(*when);
  const std::string& user = acc_.user_list[static_cast<size_t>(user_no)];
  std::string out = format;
  // The first "%s" receives the date and the second the user, in that order.
  out.replace(out.find("%s"), 2, date);
  out.replace(out.find("%s"), 2, user);
  return out;
}

std::string DisplayTexts::AddedText(const db::Record& record, bool inserting) const {
  return AuditText("Added %s by %s", record, "DateAdded", "AddedUser", inserting);
}

std::string DisplayTexts::ModifiedText(const db::Record& record, bool inserting) const {
  return AuditText("Last modified %s by %s", record, "LastModified", "ModifiedUser", inserting);
}

std::string DisplayTexts::GroupText(std::string_view component, const db::Record& record) {
  // Any component other than tblDebCrd uses the account groups.
  const std::string_view groups = component == "tblDebCrd" ? "tblDebCrdGrp" : "tblAccGrp";
  const auto group_no = record.AsInt("GroupNo");
  const auto group = acc_.codes().FindByNo(groups, group_no);
  // A missing group still shows its number, as in "7 [NOT FOUND]".
  if (!group) return std::to_string(group_no) + " [NOT FOUND]";
  return std::to_string(group_no) + " " + acc_.codes().NameOf(groups, *group);
}

std::string DisplayTexts::DimCodeText(int level_index, const db::Record& record, bool budget_line) {
  if (level_index < 0 || level_index > 3) return "";
  const char* field = kDimFields[level_index];
  if (!record.HasField(field)) return "";
  const bool is_null = record.IsNull(field);
  // Only department and Dim1 on budget lines show a name without its key, and "[none]" when null;
  // all other cases show the key text at level level_index + 2 and "" when null. For example,
  // level_index 1 reads Dim1No at level 3.
  if (budget_line && level_index < 2) {
    if (is_null) return "[none]";
    return acc_.codes().LUDimName(kDimComponents[level_index], record.AsInt(field), false, false);
  }
  if (is_null) return "";
  return acc_.codes().NumberToKeyText(level_index + 2, record.AsInt(field));
}

std::string DisplayTexts::TransText(const db::Record& record) {
  return acc_.text_register().TextOfNumber(record.AsInt("TextNo"));
}

std::string DisplayTexts::AmountSideText(const db::Record& record, bool debit_side) {
  const bool debit = (record.AsInt("Options") & kDebitBit) != 0;
  // A line shows its amount only in the column of its own side; the other column stays empty.
  if (debit != debit_side) return "";
  const int code = static_cast<int>(record.AsInt("CurrCode") & 0xFF);
  const double sum = record.AsFloat("Sum");
  const auto& shown = acc_.display_currency();
  if (code == 0) {
    if (shown.DisplayCurrency() == 0) return shown.FormatAmount(sum);
    // Native amounts are converted with the display currency's rate at the line's Date.
    return shown.FormatAmount(shown.ConvertAt(static_cast<std::uint16_t>(record.AsInt("Date")), sum));
  }
  if (code == shown.DisplayCurrency() + 1) return shown.FormatAmount(sum);
  // Lines in a currency that is neither native nor displayed show which currency they are in
  // instead of an amount; code 5 shows the code of currency 4.
  return "[Only " + shown.CurrencyCode(code - 1) + "]";
}

std::string DisplayTexts::DebitText(const db::Record& record) { return AmountSideText(record, true); }
std::string DisplayTexts::CreditText(const db::Record& record) { return AmountSideText(record, false); }

std::string DisplayTexts::ExRateText(const db::Record& record) const {
  // The rate uses a fixed four-decimal pattern and ignores the display picture and scale.
  return FormatWithPicture(acc_.display_currency().RateAt(static_cast<std::uint16_t>(record.AsInt("Date"))),
                           "####.####");
}

std::string DisplayTexts::BudgetResultText(const db::Record& record) {
  const auto& shown = acc_.display_currency();
  return shown.FormatAmount(record.AsFloat(shown.DisplayCurrency() != 0 ? "ForResult" : "Result"));
}

std::string DisplayTexts::CurrBudSumText(const db::Record& budget_line) {
  // The field name comes from the current budget number, so budget 2 reads Bud2; a line without
  // that field shows "".
  const std::string field = "Bud" + std::to_string(acc_.state.current_budget);
  if (!budget_line.HasField(field)) return "";
  return acc_.display_currency().FormatAmount(budget_line.AsFloat(field));
}

std::string DisplayTexts::CurrBudPerCText(const db::Record& budget_line, double calced_budget) {
  if (calced_budget == 0.0) return "**";
  const std::string field = "Bud" + std::to_string(acc_.state.current_budget);
  const double amount = budget_line.HasField(field) ? budget_line.AsFloat(field) : 0.0;
  // The result is rounded to a whole percent, so 250 of 1000 gives 25. The comparison turns a
  // negative zero into 0, so "-0" is never printed.
  const double percent = money::RoundTo(amount / calced_budget * 100.0, 0);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0f", percent == 0.0 ? 0.0 : percent);
  return buffer;
}

}  // namespace qv::accounting
