#pragma once
// Vouchers, lines, budget items and groups written straight into the tables
// of a test accounting, and readers of the figures a recalculation leaves.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/table.h"
#include "money/period_array.h"
#include "support/accounting_fixture.h"

namespace qv::test {

struct LineSpec {
  long long voucher = 1;
  int period = 1;
  int date = 257;  // day-month word
  std::optional<long long> acc_no = 1000;
  double sum = 0.0;
  bool debit = true;
  int curr_code = 0;  // whole word: year stamp * 256 + currency code
  std::optional<long long> dept{}, dim1{}, dim2{}, dim3{};
  int options = 0;  // extra bits besides the debit bit
};

struct BudgetSpec {
  std::optional<long long> acc_no = 1000;
  std::optional<long long> dept{}, dim1{}, dim2{}, dim3{};
  double bud1 = 0, bud2 = 0, bud3 = 0, bud4 = 0;
};

class RecalcBooks {
 public:
  explicit RecalcBooks(OpenAccounting& fx);

  void AddLine(const LineSpec& line);
  void AddBudgetItem(const BudgetSpec& item);
  void SetOpenBalance(const std::string& component, long long no, double amount);
  // Sets a field of the first record with `No` = no (a debtor/creditor by its stored, negative number).
  void SetField(const std::string& component, long long no, const std::string& field, db::Value value);
  void SetGroupCollective(int group_no, long long account);
  // Balance-sheet accounts 1000 (group 1), 1500, 2000, 2400, 2900 and the
  // result account 3000 "Sales"; groups 1..3 collect on 1500, 2400, 2900.
  void AddSmallChart();
  // A fresh read of the record with that `No`; valid while the books live.
  db::Record Read(const std::string& component, long long no);
  std::vector<db::Record> ReadAll(const std::string& component);
  money::PeriodArray Array(const std::string& component, long long no, const std::string& field);

 private:
  db::Table* Cursor(const std::string& component);

  OpenAccounting& fx_;
  std::map<std::string, std::unique_ptr<db::Table>> cursors_;
  long long next_line_ = 1;
  long long next_item_ = 1;
};

}  // namespace qv::test
