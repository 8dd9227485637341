#pragma once
// Records as JSON objects, for dumps and loads of any table: fields by their
// catalogue names, null as null, period ledger arrays as arrays of 13 numbers,
// other byte blocks as hexadecimal text, dates as "YYYY-MM-DD" and date-times
// as "YYYY-MM-DD HH:MM:SS".
#include <string>

#include "base/error.h"
#include "db/record.h"

namespace qv::accounting {

// One line of JSON (no line breaks) holding every field of the record.
std::string RecordToJson(const db::Record& record);
// Fills `record` (fields of its definition) from one line of JSON. Fields the
// line does not name stay null; an unknown field, a value of the wrong type or
// out of the field's range, or text longer than the field is an error naming
// the field.
Result<void> RecordFromJson(const std::string& line, db::Record& record);

// True for a bytes(104) field holding 13 doubles (the `ba...` fields).
bool IsPeriodArrayField(const db::FieldDef& field);

}  // namespace qv::accounting
