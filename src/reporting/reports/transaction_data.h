#pragma once
// The transaction lines of a report as the engine's data set: a cursor on the
// stored lines, or lines of the filtered recalculation's memory table, with
// the display texts of the data module (_Text, _Debit, _Credit, _AccNo,
// _DeptCode .. _Dim3Code, Date, VoucherNo, Period).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/table.h"
#include "recalc/filtered_tables.h"
#include "reporting/engine/band_report.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

// Column captions of a transaction line: `first` (the voucher or line
// number), account, the four dimension levels in the accounting's language,
// text, debit, credit.
std::vector<std::string> LineColumnCaptions(accounting::Accounting& acc, const std::string& first);

// Lets only the lines of periods from..to through a cursor on tblTrans.
void FilterPeriods(db::Table& cursor, int from_period, int to_period);

class TransactionData : public report::DataSet {
 public:
  // `cursor` is positioned, ranged and filtered by the caller; `acc` outlives the data set.
  TransactionData(accounting::Accounting& acc, std::unique_ptr<db::Table> cursor);
  // The lines of `lines` at the positions `order`, in that order; `lines`
  // (the memory table) outlives the data set.
  TransactionData(accounting::Accounting& acc, const std::vector<recalc::ReportLine>& lines,
                  std::vector<std::uint32_t> order);

  void First() override;
  void Next() override;
  bool Eof() const override;
  std::string Text(std::string_view field) override;
  std::optional<double> Number(std::string_view field) override;
  // "Date" of a line in a month; a closing-period line has no calendar date.
  std::int32_t Date(std::string_view field) override;

  const db::Record& record() const { return cursor_ ? cursor_->record() : current_; }
  // The line's amount in the display currency, debit positive; 0 for a line in
  // a currency that is neither native nor the display currency.
  double SignedAmount() const;

 private:
  accounting::Accounting& acc_;
  void Load();

  std::unique_ptr<db::Table> cursor_;
  const std::vector<recalc::ReportLine>* lines_ = nullptr;
  std::vector<std::uint32_t> order_;
  std::size_t position_ = 0;
  db::Record current_;                                   // the memory line at `position_`, as a record of tblTrans
  std::unordered_map<std::int64_t, std::string> texts_;  // the text register read so far
};

}  // namespace qv::reports
