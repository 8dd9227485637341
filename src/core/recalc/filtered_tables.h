#pragma once
// What a report restricted to some departments or dimension values works on:
// the report's filter as a plain value, and the two memory tables the
// filtered recalculation fills (`mtblAccReport` with a copy of every account,
// `mtblTransReport` with a copy of the transaction lines).
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "db/record.h"

namespace qv::recalc {

// Dimension levels a filter list belongs to: department, Dim1, Dim2, Dim3.
inline constexpr int kFilterLists = 4;
inline constexpr int kFirstFilterLevel = 2;  // the dimension level of list 0

// An empty value (the field is empty) as nullopt.
using DimValues = std::array<std::optional<std::int64_t>, kFilterLists>;

// The dimension filter: one list of numbers per level. An empty list accepts
// every value, an empty field included; a list with numbers accepts only a
// value that is one of them.
struct DimensionFilter {
  std::array<std::vector<std::int64_t>, kFilterLists> lists;

  bool Active() const;
  bool Accepts(int list, const std::optional<std::int64_t>& value) const;
  bool Accepts(const DimValues& values) const;
  bool operator==(const DimensionFilter&) const = default;
};

// A report's choice of lines: the dimension filter, the period range, the
// number range of the report table in stored numbers (debtors/creditors
// negative, so *10..*20 is -20..-10) and the display currency (an index of
// the currency list).
struct ReportFilter {
  DimensionFilter dims;
  int from_period = 1;
  int to_period = 13;
  std::int64_t from_no = std::numeric_limits<std::int32_t>::min();
  std::int64_t to_no = std::numeric_limits<std::int32_t>::max();
  int currency = 0;
  bool operator==(const ReportFilter&) const = default;
};

// One line of `mtblTransReport`: the data fields of a transaction line, as
// narrow as the stored fields (a million lines stay below 64 MB). Empty
// fields read as 0; AccNo and the dimensions tell empty from 0.
struct ReportLine {
  std::int64_t rid = 0;
  double sum = 0.0;
  std::uint32_t no = 0;
  std::uint32_t text_no = 0;
  std::int32_t acc_no = 0;
  std::array<std::int32_t, kFilterLists> dim{};
  std::uint16_t voucher_no = 0;
  std::uint16_t date = 0;
  std::uint16_t curr_code = 0;
  std::uint8_t period = 0;
  std::uint8_t options = 0;
  std::uint8_t present = 0;  // bit 0 AccNo, bits 1..4 the dimensions

  std::optional<std::int64_t> AccNo() const { return present & 1 ? std::optional<std::int64_t>(acc_no) : std::nullopt; }
  std::optional<std::int64_t> Dim(int list) const {
    return present & (2 << list) ? std::optional<std::int64_t>(dim[list]) : std::nullopt;
  }
  DimValues Dims() const { return {Dim(0), Dim(1), Dim(2), Dim(3)}; }
  // The line's key on a dimension level: 0 and 1 AccNo, 2..5 the dimensions.
  std::optional<std::int64_t> KeyOf(int level) const { return level <= 1 ? AccNo() : Dim(level - kFirstFilterLevel); }
};

// The transaction filter of a report: period range, number range on the
// report table's key (`level`, 0..5) and the dimension filter.
bool AcceptsLine(const ReportFilter& filter, int level, const ReportLine& line);

// `mtblTransReport`: the lines in the order of the selected index.
class TransReportTable {
 public:
  enum class Index { kNone, kAccNoPer, kPeriodVNo };

  void Clear();
  void Reserve(std::size_t count) { lines_.reserve(count); }
  void Append(const ReportLine& line) { lines_.push_back(line); }
  // Orders the lines by the index: AccNo, Period, VoucherNo or Period,
  // VoucherNo; equal keys keep the stored order. kNone keeps copy order.
  void SelectIndex(Index index);
  Index index() const { return index_; }
  const std::vector<ReportLine>& lines() const { return lines_; }
  std::size_t size() const { return lines_.size(); }

 private:
  std::vector<ReportLine> lines_;
  Index index_ = Index::kNone;
};

// `mtblAccReport`: a record per account with the memory table's fields,
// in copy order; found by number (the first record of a number wins).
class AccReportTable {
 public:
  AccReportTable();

  void Clear();
  db::Record& Append();
  db::Record* Find(std::int64_t no);
  const db::Record* Find(std::int64_t no) const;
  std::vector<db::Record>& records() { return records_; }
  const std::vector<db::Record>& records() const { return records_; }
  const db::TableDef& def() const { return *def_; }
  // Positions of the records in `idxNo` (No) or `idxGroupSort` (GroupNo,
  // SortValue) order.
  std::vector<std::size_t> OrderByNo() const;
  std::vector<std::size_t> OrderByGroupSort() const;

 private:
  const db::TableDef* def_;
  std::vector<db::Record> records_;
  std::unordered_map<std::int64_t, std::size_t> first_of_;
  std::size_t indexed_ = 0;
};

// Both memory tables of one report window.
struct ReportTables {
  AccReportTable accounts;
  TransReportTable transactions;
};

}  // namespace qv::recalc
