#pragma once
// The rules every stored transaction line and dimension key obeys, whichever
// way it enters: the voucher editor's save, `post`, `load`. Checking here,
// above the engine adaptor, lets each input name the field that is wrong.
#include <cstdint>

#include "base/error.h"
#include "db/record.h"

namespace qv::accounting {

class Accounting;

// A text that may be stored in a field of `width` characters: valid UTF-8,
// no control characters, not longer than the field. The error names `field`:
// "Text: text longer than 45 characters".
Result<void> CheckFieldText(std::string_view field, std::string_view value, int width);

// A department or dimension number (`level` 2..5) that fits its level's mask:
// on a numeric level no more digits than the mask has, on a code level no
// more characters. Levels without a mask take any non-negative number.
Result<void> CheckDimNumber(const Accounting& acc, int level, std::int64_t number);

// A transaction line (`tblTrans` record) as it is stored: voucher number,
// line number, account, date, period and amount present; account not 0; a
// period of 1..13; a date that exists in the accounting year; an amount that
// is finite, not negative and within 15 digits at its currency's decimals;
// dimension numbers within their masks. The error names the field.
Result<void> CheckStoredLine(const Accounting& acc, const db::Record& line);

}  // namespace qv::accounting
