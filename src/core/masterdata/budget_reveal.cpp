#include "masterdata/budget_reveal.h"

#include <charconv>
#include <cmath>

#include "accounting/accounting.h"
#include "accounting/data_services.h"
#include "accounting/recalc_mark.h"
#include "base/text.h"

namespace qv::masterdata {

std::string MonthCellText(double amount, char separator) {
  char buffer[64];
  // The shortest text that reads back as the same amount.
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, amount == 0.0 ? 0.0 : amount, std::chars_format::fixed).ptr;
  std::string out(buffer, end);
  for (auto& c : out)
    if (c == '.') c = separator;
  return out;
}

Result<double> ParsePlainNumber(const std::string& text, char separator) {
  std::string plain = text::Trim(text);
  const bool foreign_point = separator != '.' && plain.find('.') != std::string::npos;
  for (auto& c : plain)
    if (c == separator) c = '.';
  const auto value = foreign_point ? std::nullopt : text::ParseDouble(plain);
  if (!value || !std::isfinite(*value)) return Error{"'" + text + "' is not a valid floating point value"};
  return *value;
}

Result<BudgetMonths> ParseMonthCells(const std::array<std::string, kBudgetMonths>& cells, char separator) {
  BudgetMonths months{};
  for (int m = 0; m < kBudgetMonths; ++m) {
    const auto value = ParsePlainNumber(cells[m], separator);
    if (!value) return Error{value.error()};
    months[m] = *value;
  }
  return months;
}

BudgetReveal RevealBudget(accounting::Accounting& acc, std::int64_t acc_no) {
  BudgetReveal reveal;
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
    items.SetRange({db::Value{acc_no}, db::Value{std::int64_t{-2147483647}}},
                   {db::Value{acc_no}, db::Value{std::int64_t{2147483647}}});
    for (items.First(); !items.IsEmpty() && !items.Eof(); items.Next()) {
      RevealLine line;
      for (int i = 0; i < 4; ++i) line.codes[i] = acc.display_texts().DimCodeText(i, items.record());
      line.amount = text::Trim(acc.display_texts().CurrBudSumText(items.record()));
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
