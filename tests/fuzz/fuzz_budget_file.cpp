// The lines of a budget file (budget-set).
#include <cmath>
#include <sstream>

#include "fuzz_input.h"
#include "masterdata/budget_reveal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in{std::string(qv::fuzz::AsText(data, size))};
  for (std::string line; std::getline(in, line);) {
    const auto parsed = qv::masterdata::ParseBudgetFileLine(line);
    if (!parsed || !*parsed) continue;
    const auto& l = **parsed;
    // What is accepted is finite and reads back as written.
    std::vector<double> amounts{l.amount};
    if (l.months) amounts.insert(amounts.end(), l.months->begin(), l.months->end());
    for (double a : amounts) {
      if (!std::isfinite(a)) __builtin_trap();
      const auto again = qv::masterdata::ParsePlainNumber(qv::masterdata::MonthCellText(a));
      if (!again || *again != a) __builtin_trap();
    }
  }
  return 0;
}
