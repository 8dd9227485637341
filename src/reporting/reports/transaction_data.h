#pragma once
// The transaction lines of a report as the engine's data set: a cursor on the
// stored lines with the display texts of the data module (_Text, _Debit,
// _Credit, _AccNo, _DeptCode .. _Dim3Code, Date, VoucherNo, Period).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "db/table.h"
#include "reporting/engine/band_report.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

// Lets only the lines of periods from..to through a cursor on tblTrans.
void FilterPeriods(db::Table& cursor, int from_period, int to_period);

class TransactionData : public report::DataSet {
 public:
  // `cursor` is positioned, ranged and filtered by the caller; `acc` outlives the data set.
  TransactionData(accounting::Accounting& acc, std::unique_ptr<db::Table> cursor);

  void First() override;
  void Next() override;
  bool Eof() const override;
  std::string Text(std::string_view field) override;
  std::optional<double> Number(std::string_view field) override;

  const db::Record& record() const { return cursor_->record(); }
  db::Table& cursor() { return *cursor_; }
  // The line's amount in the display currency, debit positive; 0 for a line in
  // a currency that is neither native nor the display currency.
  double SignedAmount() const;

 private:
  accounting::Accounting& acc_;
  std::unique_ptr<db::Table> cursor_;
  std::unordered_map<std::int64_t, std::string> texts_;  // the text register read so far
};

}  // namespace qv::reports
