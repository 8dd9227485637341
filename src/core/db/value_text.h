#pragma once
// Text forms of field values shared by the engine layer and the embedded
// backend: dates as "YYYY-MM-DD", datetimes as "YYYY-MM-DD HH:MM:SS".
#include <optional>
#include <string>
#include <string_view>

#include "db/types.h"

namespace qv::db {

std::string FormatDate(Date date);
std::string FormatDateTime(DateTime time);
// Accepts "YYYY-MM-DD", optionally followed by a time, which is ignored.
std::optional<Date> ParseDateText(std::string_view text);
// Accepts "YYYY-MM-DD HH:MM:SS" (or "T" between date and time) and a date alone.
std::optional<DateTime> ParseDateTimeText(std::string_view text);
// A readable form of any value for messages: null is "", booleans "True"/"False",
// doubles in their shortest exact form, bytes as "<n bytes>".
std::string ValueToText(const Value& value);

}  // namespace qv::db
