#pragma once
// What the monthly split and the reveal window of a budget line show,
// without any window: the twelve month cells as plain numbers and back, and
// one account's budget items across every combination with their shares of
// the account's calculated budget.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "masterdata/budget_editor.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::masterdata {

// A month's amount as a plain decimal number ("1250.5", "0"), with
// `separator` as the decimal separator.
std::string MonthCellText(double amount, char separator = '.');
// A plain decimal number with `separator`, surrounding blanks allowed;
// anything else, an empty text included, gives "'<text>' is not a valid
// floating point value".
Result<double> ParsePlainNumber(const std::string& text, char separator = '.');
// The twelve cells back as numbers. A cell that is not a number, an empty
// one included, gives the conversion error "'<text>' is not a valid floating
// point value" (the first such cell) and nothing else.
Result<BudgetMonths> ParseMonthCells(const std::array<std::string, kBudgetMonths>& cells, char separator = '.');

// One line of a budget file: account;amount, or account;amount and the
// twelve monthly amounts. Amounts are plain decimal numbers with "." as the
// point (ParsePlainNumber).
struct BudgetFileLine {
  std::int64_t acc_no = 0;
  double amount = 0.0;
  std::optional<BudgetMonths> months;
};
// A line of a budget file, a trailing carriage return allowed; nullopt for a
// blank line or a comment ("#..."). The error says what is wrong with it.
Result<std::optional<BudgetFileLine>> ParseBudgetFileLine(std::string_view line);

struct RevealLine {
  std::array<std::string, 4> codes;  // department, Dim1 .. Dim3 (empty for an empty level)
  std::string amount;                // the current version's amount, formatted
  std::string percent;               // share of CalcedBudget, whole; "**" when that is 0; "" while stale
};

// The total line while the accounting awaits a recalculation: CalcedBudget
// may not hold the budgets saved since.
inline constexpr char kTotalAwaitsRecalc[] = "Total budget this account: Recalculate!";

struct BudgetReveal {
  bool found = false;
  std::string caption;                  // "Budget posts for account:   3000 Sales"
  std::string total_text;               // "Total budget this account " + CalcedBudget formatted, or kTotalAwaitsRecalc
  std::array<std::string, 4> headings;  // level names in use, blank for the others
  std::vector<RevealLine> lines;
};

// The items of account `acc_no` in account and department order under the
// budget items' dimension filter (the module's cursor of tblBudgetD, whose
// index comes back afterwards and whose range is lifted). A missing account
// gives the caption "Budget posts for account no:" and no lines.
BudgetReveal RevealBudget(accounting::Accounting& acc, std::int64_t acc_no);

}  // namespace qv::masterdata
