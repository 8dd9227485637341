#pragma once
// The voucher editor's handling of dates and periods beyond the data module's
// day-month words (accounting/amount_format.h): the date's up/down steps and
// the period list with its locked periods.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "accounting/period_lock.h"

namespace qv::vouchers {

// The date `delta` days later (earlier when negative) through the calendar of
// `year`: months 1..12 run from 1 January to 31 December and stop there; a
// date of the closing period moves within its 30 days. A word that is no date
// of the year is returned unchanged.
std::uint16_t AddDays(int year, std::uint16_t day_month, int delta);

// The period a text typed into the period list selects: one or two digits
// forming 1..13; nullopt for anything else.
std::optional<int> ParsePeriodText(std::string_view text);

using accounting::IsPeriodLocked;
// The first period that is not locked (13 at most).
int FirstUnlockedPeriod(int locked_until);

// Why a date typed as "DDMM" is no date of `year`, as the warning says it:
// "Error in voucher date: there is no 31 February 2026." and the like; ""
// when it is one.
std::string DateTextProblem(std::string_view text, int year);
// What a voucher dated in `month` is told while that month is locked: the
// period it is saved in instead. "" while the month is open.
std::string LockedMonthNotice(int month, int locked_until);

}  // namespace qv::vouchers
