#pragma once
// Small reads the master-data editors share: a record by its number through
// a second cursor (the module's cursor of that table never moves), the
// language names of the accounting and the parsing of typed numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/record.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::masterdata {

// The record of `component` whose No is `number` (index "idxNo"); nullopt
// when there is none. The copy refers to the module table's definition.
std::optional<db::Record> FindByNo(accounting::Accounting& acc, const std::string& component, std::int64_t number);
// True when a record of `component` has that No.
bool NoExists(accounting::Accounting& acc, const std::string& component, std::int64_t number);

// The accounting's native and foreign language names in the program language.
std::string NativeLanguageName(const accounting::Accounting& acc);
std::string ForeignLanguageName(const accounting::Accounting& acc);

// A typed whole number: surrounding blanks allowed, nothing else; nullopt
// for anything that is not one (letters, decimals, an empty text).
std::optional<std::int64_t> TypedInteger(std::string_view text);

// What a key field expects, shown beside it before anything is typed:
// "4 digits" or "3 characters"; empty when the length is not fixed (0).
std::string LengthHint(std::size_t length, bool characters);

// The problem text when `value` cannot be stored in `field` of the record's
// table: "The name is too long (at most 30 characters)" when it has more
// characters than the field holds, "The name cannot be stored: control
// character U+0000 at character 3" (or invalid UTF-8); "" otherwise.
std::string TooLongText(const db::Record& record, std::string_view field, std::string_view caption,
                        std::string_view value);

// "The opening balance: the amount must be below ... (15 digits)" when the
// amount does not fit at the native currency's decimals; "" otherwise.
std::string OpeningBalanceProblem(const accounting::Accounting& acc, double amount);

}  // namespace qv::masterdata
