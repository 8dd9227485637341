#include "recalc/ledger_cache.h"

namespace qv::recalc {

const char* KeyFieldOfCache(int c) {
  static const char* const kFields[] = {"AccNo", "DeptNo", "Dim1No", "Dim2No", "Dim3No"};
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
  first_of_.emplace(entry.no, entries_.size());
  entries_.push_back(entry);
}

LedgerEntry* LedgerCache::Find(std::int64_t no) {
  const auto it = first_of_.find(no);
  return it == first_of_.end() ? nullptr : &entries_[it->second];
}

}  // namespace qv::recalc
