#pragma once
// The recalculation mark of an accounting and what goes with it in tblSave:
// the locked periods and the chosen budget. One instance lives in each
// Accounting (Accounting::recalc_mark()).
#include <string_view>

#include "db/record.h"

namespace qv::accounting {

class Accounting;

class RecalcMark {
 public:
  // `acc` is not owned and outlives the service.
  explicit RecalcMark(Accounting& acc) : acc_(acc) {}

  // NeedRecalc of tblSave; true when tblSave is closed.
  bool NeedsRecalc();
  // Sets NeedRecalc, LastModified = the last-modified time (now when none is
  // kept), posts; clears the arrays-resized flag (Accounting::recalc_needed_after_open).
  void MarkNeedRecalc();
  // Clears NeedRecalc and sets LastUpdated = now.
  void ClearNeedRecalc();
  // LockedUntil of tblSave > 0; false when closed.
  bool HasLockedPeriods();
  // True when no period is locked, or the record has no opening balance and
  // no in-use bit; otherwise only when its GroupNo is not found in `group_component`.
  bool GroupChangeAllowed(const db::Record& record, std::string_view group_component);
  // Whether tblBudgetM has a budget for BudDept, BudDim1..3 of tblSave ("idxAllDims").
  bool BudgetExists();

 private:
  Accounting& acc_;
};

}  // namespace qv::accounting
