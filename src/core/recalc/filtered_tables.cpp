/*
 * Implements the filter tests and the two report memory tables. DimensionFilter decides per level
 * whether a value passes, and AcceptsLine combines that with the period and number ranges of a
 * ReportFilter for one ReportLine. TransReportTable keeps its lines in a vector and reorders the
 * vector itself when an index is selected, so an index has to be selected again after more lines
 * are appended. AccReportTable builds records from the mtblAccReport definition and finds them by
 * No through a map that fills lazily, where the first record of a number wins.
 */
#include "recalc/filtered_tables.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "catalogue/catalogue.h"

namespace qv::recalc {

// True as soon as any of the four lists holds a number; with all lists empty every line passes the
// dimension test.
bool DimensionFilter::Active() const {
  return std::any_of(lists.begin(), lists.end(), [](const auto& list) { return !list.empty(); });
}

// An empty list passes everything, an empty field included; otherwise an empty field fails and the
// value must be found by a linear search of the list. `list` must be 0..kFilterLists-1, since it
// indexes the array directly.
bool DimensionFilter::Accepts(int list, const std::optional<std::int64_t>& value) const {
  const auto& numbers = lists[list];
  if (numbers.empty()) return true;
  return value && std::find(numbers.begin(), numbers.end(), *value) != numbers.end();
}

// A line passes only when every level accepts its value; the first level that rejects it ends the
// test.
bool DimensionFilter::Accepts(const DimValues& values) const {
  for (int k = 0; k < kFilterLists; ++k)
    if (!Accepts(k, values[k])) return false;
  return true;
}

// Both ranges are inclusive. A line whose key on `level` is empty fails even against the full
// default int32 range. Example: level 0 with from_no -20 and to_no -10 keeps a line with AccNo -15
// and drops one with AccNo 5.
bool AcceptsLine(const ReportFilter& filter, int level, const ReportLine& line) {
  if (line.period < filter.from_period || line.period > filter.to_period) return false;
  const auto key = line.KeyOf(level);
  if (!key || *key < filter.from_no || *key > filter.to_no) return false;
  return filter.dims.Accepts(line.Dims());
}

// The index goes back to kNone with the lines, since an empty vector has no selected order.
void TransReportTable::Clear() {
  lines_.clear();
  index_ = Index::kNone;
}

// The sort key puts the period in bits 16..23 and the voucher number in bits 0..15; kAccNoPer adds
// the account in the high 32 bits.
void TransReportTable::SelectIndex(Index index) {
  index_ = index;
  if (index == Index::kNone) return;
  // One 64-bit key per line (an empty field orders like 0, as the engine's
  // indexes do), ties in stored order: far cheaper to sort than the lines.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keys(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const ReportLine& l = lines_[i];
    std::uint64_t key = (std::uint64_t{l.period} << 16) | l.voucher_no;
    if (index == Index::kAccNoPer) {
      const std::int32_t acc = l.present & 1 ? l.acc_no : 0;
      // XOR with the sign bit maps int32 order onto unsigned order: account -1 becomes 0x7FFFFFFF
      // and account 0 becomes 0x80000000, so negative numbers sort before positive ones and an
      // empty AccNo sorts as 0.
      key |= std::uint64_t{static_cast<std::uint32_t>(acc) ^ 0x80000000u} << 32;
    }
    keys[i] = {key, static_cast<std::uint32_t>(i)};
  }
  // Equal keys are ordered by the stored position in the pair's second member, which keeps equal
  // lines in their previous order even though std::sort is not stable.
  std::sort(keys.begin(), keys.end());
  std::vector<ReportLine> ordered;
  ordered.reserve(lines_.size());
  // Each line is copied once into its new position, and the new vector then replaces the old one.
  for (const auto& k : keys) ordered.push_back(lines_[k.second]);
  lines_ = std::move(ordered);
}

AccReportTable::AccReportTable() : def_(catalogue::MemoryTableDef("mtblAccReport")) {}

// first_of_ and indexed_ are reset together with the records; otherwise Find would map numbers to
// positions of records that are gone.
void AccReportTable::Clear() {
  records_.clear();
  first_of_.clear();
  indexed_ = 0;
}

db::Record& AccReportTable::Append() {
  records_.emplace_back(def_);
  return records_.back();
}

// Records added since the last call are indexed now, with the No they hold at this moment, and
// emplace keeps the first position of a duplicate number. A No changed after its record was
// indexed is never read again, so numbers must be set before the next Find.
db::Record* AccReportTable::Find(std::int64_t no) {
  // Numbers are indexed lazily: records are appended empty and filled after.
  for (; indexed_ < records_.size(); ++indexed_) first_of_.emplace(records_[indexed_].AsInt("No"), indexed_);
  const auto it = first_of_.find(no);
  return it == first_of_.end() ? nullptr : &records_[it->second];
}

// The const version cannot update the lazy map, so it scans every record; the first match wins, as
// in the other Find.
const db::Record* AccReportTable::Find(std::int64_t no) const {
  for (const auto& r : records_)
    if (r.AsInt("No") == no) return &r;
  return nullptr;
}

namespace {

// Returns positions rather than records. stable_sort keeps copy order among equal keys, for
// example duplicate numbers.
template <typename Key>
std::vector<std::size_t> OrderBy(const std::vector<db::Record>& records, Key key) {
  std::vector<std::size_t> order(records.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key(records[a]) < key(records[b]); });
  return order;
}

}  // namespace

std::vector<std::size_t> AccReportTable::OrderByNo() const {
  return OrderBy(records_, [](const db::Record& r) { return r.AsInt("No"); });
}

// Pair comparison orders by GroupNo first, then by SortValue within a group.
std::vector<std::size_t> AccReportTable::OrderByGroupSort() const {
  return OrderBy(records_,
                 [](const db::Record& r) { return std::make_pair(r.AsInt("GroupNo"), r.AsInt("SortValue")); });
}

}  // namespace qv::recalc
