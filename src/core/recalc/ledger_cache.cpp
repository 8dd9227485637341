/*
 * Maps the cache levels to their key fields and source components, and gives LedgerCache its
 * lookup. Entries go into a vector, and a hash map remembers the first position of each number.
 * Find switches to a flat position array when the numbers span fewer than 2^20 values. Appending
 * marks that array stale, so it is rebuilt lazily at the next Find.
 */
#include "recalc/ledger_cache.h"

#include <algorithm>
#include <limits>

namespace qv::recalc {

const char* KeyFieldOfCache(int c) {
  static const char* const kFields[] = {"AccNo", "DeptNo", "Dim1No", "Dim2No", "Dim3No"};
  // Levels outside 1..kCacheLevels get an empty field name instead of a read past the table.
  return c >= 1 && c <= kCacheLevels ? kFields[c - 1] : "";
}

std::vector<std::string> ComponentsOfCache(int c) {
  switch (c) {
    case 1: return {"tblAccount", "tblDebCrd"};
    case 2: return {"tblDept"};
    case 3: return {"tblDim1"};
    case 4: return {"tblDim2"};
    case 5: return {"tblDim3"};
    default: return {};
  }
}

void LedgerCache::Append(const LedgerEntry& entry) {
  // emplace leaves an existing number's position alone, so a duplicate number keeps pointing at
  // its first entry.
  first_of_.emplace(entry.no, entries_.size());
  entries_.push_back(entry);
  dense_built_ = false;
}

void LedgerCache::BuildDense() {
  // Example: numbers -20..999 span 1019 values and get a dense array with dense_low_ = -20, so
  // number 5 sits in slot 25.
  constexpr std::int64_t kMostSlots = 1 << 20;  // 4 MB of positions at most
  dense_built_ = true;
  dense_.clear();
  // Positions are stored plus one in 32 bits, so a count reaching the uint32 limit keeps the hash
  // lookup, and so does an empty cache.
  if (first_of_.empty() || entries_.size() >= std::numeric_limits<std::uint32_t>::max()) return;
  std::int64_t low = std::numeric_limits<std::int64_t>::max(), high = std::numeric_limits<std::int64_t>::min();
  for (const auto& [no, index] : first_of_) {
    low = std::min(low, no);
    high = std::max(high, no);
  }
  // Compared as unsigned so that numbers far apart cannot overflow the test.
  if (static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) >= static_cast<std::uint64_t>(kMostSlots))
    return;
  dense_low_ = low;
  dense_.assign(static_cast<size_t>(high - low + 1), 0);
  for (const auto& [no, index] : first_of_)
    dense_[static_cast<size_t>(no - low)] = static_cast<std::uint32_t>(index + 1);
}

LedgerEntry* LedgerCache::Find(std::int64_t no) {
  if (!dense_built_) BuildDense();
  if (!dense_.empty()) {
    // A number below dense_low_ wraps around to a huge unsigned slot, so it fails the size test
    // just as a number above the range does.
    const std::uint64_t slot = static_cast<std::uint64_t>(no) - static_cast<std::uint64_t>(dense_low_);
    if (slot >= dense_.size()) return nullptr;
    const std::uint32_t index = dense_[slot];
    return index == 0 ? nullptr : &entries_[index - 1];
  }
  const auto it = first_of_.find(no);
  return it == first_of_.end() ? nullptr : &entries_[it->second];
}

}  // namespace qv::recalc
