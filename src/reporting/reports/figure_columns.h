#pragma once
// Pieces shared by the reports that print figures per record or per line
// (balance list, status and result, budget items, plans, export groups).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "reporting/engine/band_report.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

// A data set over positions 0..count-1 of a list the report holds; the bands'
// handlers read the entry at pos() and set their labels.
class RowData : public report::DataSet {
 public:
  explicit RowData(std::size_t count = 0) : count_(count) {}
  void First() override { pos_ = 0; }
  void Next() override { ++pos_; }
  bool Eof() const override { return pos_ >= count_; }
  std::string Text(std::string_view) override { return {}; }
  std::size_t pos() const { return pos_; }
  void set_count(std::size_t count) { count_ = count; }

 private:
  std::size_t count_;
  std::size_t pos_ = 0;
};

// A label showing an amount of the display currency, with its figure for the exports.
void SetAmount(accounting::Accounting& acc, report::PrintItem& item, double amount);
// A label showing a figure in its own words ("---", "**", "12.50").
void SetFigure(report::PrintItem& item, std::string text, std::optional<double> value);
void ClearItem(report::PrintItem& item);

// Makes the band's labels bold.
void Embolden(report::Band& band);

// The office name of the accounting's prefix (the code when the profile lacks it).
std::string OfficeNameOf(const accounting::Accounting& acc, const std::string& prefix);

}  // namespace qv::reports
