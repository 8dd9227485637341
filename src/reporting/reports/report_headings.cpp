/*
 * Composes the standard title and created lines from the accounting's profile, year, user and lock
 * state, and lays out the page-header band that prints every heading line. Also gives the month
 * length and the text of ledger day-month values.
 */
#include "report_headings.h"

#include <chrono>
#include <ctime>

#include <fmt/format.h>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"

namespace qv::reports {

ReportHeadings StandardHeadings(accounting::Accounting& acc, const std::string& office_name, int to_period) {
  ReportHeadings h;
  h.title = fmt::format("{}, {} - {}", acc.profile().name, office_name, acc.state.year);
  // The created line uses the local clock; localtime_r is the POSIX reentrant form.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16], time[16];
  std::strftime(date, sizeof date, "%d.%m.%Y", &local);
  std::strftime(time, sizeof time, "%H:%M", &local);
  h.created = fmt::format("Report created {} at {} by {} ", date, time, acc.login.user_id);
  // The note is added when the lock lies before the to-period; for example, locked until 5 with
  // to-period 6 adds it.
  if (acc.state.locked_until < to_period)
    h.created += "  *The month of " + accounting::PeriodName(to_period) + " is not yet locked.";
  return h;
}

report::Band HeadingBand(const ReportHeadings& headings, double printable_width) {
  // In the 26-high band, the title and page number share the top line, the information sits at 6,
  // the filter at 15 and the small created line at 19.5.
  report::Band band(report::BandKind::PageHeader, 26);
  auto& title = band.AddLabel("lblTitle", 0, printable_width - 30, report::Align::Left, headings.title);
  title.bold = true;
  title.font_size = 11;
  auto& page = band.AddPageNumber("lblPage", printable_width - 30, 30);
  page.caption = headings.page_word;
  auto& info = band.AddLabel("lblInfo", 0, printable_width, report::Align::Left, headings.info);
  info.y = 6;
  info.bold = true;
  auto& filter = band.AddLabel("lblFilter", 0, printable_width, report::Align::Left, headings.filter);
  filter.y = 15;
  auto& created = band.AddLabel("lblCreated", 0, printable_width, report::Align::Left, headings.created);
  created.y = 19.5;
  created.font_size = 7;
  return band;
}

int DaysInMonth(int month, int year) {
  // Months outside 1..12, such as the closing period, count as 30 days.
  if (month < 1 || month > 12) return 30;
  // Taking the month's last day handles leap years: February gives 29 in a leap year and 28
  // otherwise.
  const std::chrono::year_month_day_last last{std::chrono::year(year) / std::chrono::month(month) / std::chrono::last};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

std::string LedgerDateText(int day_month, int year) {
  if (day_month == 0) return "";
  // A day of the closing period is no calendar date.
  if (accounting::MonthOf(static_cast<std::uint16_t>(day_month)) == accounting::kClosingPeriod)
    return accounting::kClosingPeriodShort;
  return fmt::format("{:02}.{:02}.{}", accounting::DayOf(static_cast<std::uint16_t>(day_month)),
                     accounting::MonthOf(static_cast<std::uint16_t>(day_month)), year);
}

}  // namespace qv::reports
