/*
 * Small lookups shared by the master-data editors. They find a record by its No through a separate
 * cursor, name the accounting's languages and parse typed integers. They also build the hint and
 * refusal texts for key lengths, over-long texts and opening balances. Each function stands alone,
 * and none keeps state between calls.
 */
#include "masterdata/lookups.h"

#include <limits>

#include "accounting/accounting.h"
#include "base/text.h"
#include "money/rounding.h"

namespace qv::masterdata {

std::optional<db::Record> FindByNo(accounting::Accounting& acc, const std::string& component, std::int64_t number) {
  auto& table = acc.table(component);
  // A fresh cursor over the same table name and definition, so the idxNo search leaves the
  // module's own cursor and its position untouched.
  db::Table cursor(acc.database(), table.name(), table.def());
  cursor.Open();
  cursor.SetIndex("idxNo");
  if (!cursor.FindKey({number})) return std::nullopt;
  // The copy is bound to the module table's definition and takes the cursor's values, so it stays
  // usable after the local cursor goes out of scope.
  db::Record found(&table.def());
  found.values() = cursor.record().values();
  return found;
}

bool NoExists(accounting::Accounting& acc, const std::string& component, std::int64_t number) {
  return acc.services().FFKeyExist(acc.table(component), "idxNo", {number});
}

std::string NativeLanguageName(const accounting::Accounting& acc) {
  return accounting::LanguageName(acc.profile().native_language, acc.state.prog_lang);
}

std::string ForeignLanguageName(const accounting::Accounting& acc) {
  return accounting::LanguageName(acc.profile().foreign_language, acc.state.prog_lang);
}

std::optional<std::int64_t> TypedInteger(std::string_view typed) {
  const auto n = text::ParseInt(typed);
  // Every key is an i32 field; a larger number cannot be stored as typed.
  if (!n || *n > std::numeric_limits<std::int32_t>::max() || *n < std::numeric_limits<std::int32_t>::min())
    return std::nullopt;
  // The value keeps the int64 return type even though the check above has held it within the i32
  // range.
  return *n;
}

std::string LengthHint(std::size_t length, bool characters) {
  if (length == 0) return "";
  // For example, 4 with characters false gives "4 digits"; only zero yields the empty hint.
  return std::to_string(length) + (characters ? " characters" : " digits");
}

std::string TooLongText(const db::Record& record, std::string_view field, std::string_view caption,
                        std::string_view value) {
  // Unstorable characters are reported before the length, so a text with both problems gets only
  // the character message.
  if (const auto problem = text::PlainTextProblem(value); !problem.empty())
    return std::string(caption) + " cannot be stored: " + problem;
  const auto* def = record.def().Field(std::string(field));
  // A field missing from the definition, or with a size of zero or less, has no limit to check.
  // The length is counted with text::Length, as characters of the text.
  if (!def || def->size <= 0 || text::Length(value) <= static_cast<size_t>(def->size)) return "";
  return std::string(caption) + " is too long (at most " + std::to_string(def->size) + " characters)";
}

std::string OpeningBalanceProblem(const accounting::Accounting& acc, double amount) {
  // Currency 0 is the native currency; at 2 decimals AmountFits accepts amounts below 10^13.
  const int decimals = acc.profile().CurrencyDecimals(0);
  if (money::AmountFits(amount, decimals)) return "";
  return "The opening balance: " + money::AmountBoundText(decimals);
}

}  // namespace qv::masterdata
