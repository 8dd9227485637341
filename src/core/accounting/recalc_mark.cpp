/*
 * Keeps the NeedRecalc flag of the accounting's saved state and reads the lock and budget fields
 * kept beside it, all in the first record of the module's own tblSave table. The two writers
 * append that record when the table is empty, so the state exists after the first mark.
 * LockedUntil alone is read through LockedUntilInForce, so a month locked on another workstation
 * is counted.
 */
#include "accounting/recalc_mark.h"

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "accounting/period_lock.h"

namespace qv::accounting {

bool RecalcMark::NeedsRecalc() {
  auto& save = acc_.table("tblSave");
  if (!save.active()) return true;
  save.First();
  // An empty tblSave gives false.
  return !save.IsEmpty() && save.AsBool("NeedRecalc");
}

void RecalcMark::MarkNeedRecalc() {
  auto& save = acc_.table("tblSave");
  if (!save.active()) return;
  // LastModified gets the kept in-memory time so the stored state matches it; with none kept it
  // gets now.
  const auto& kept = acc_.state.last_modified;
  save.First();
  if (save.IsEmpty()) save.Append();
  else save.Edit();
  save.Set("NeedRecalc", true);
  save.Set("LastModified", kept ? *kept : db::Now());
  save.Set("BackedUp", false);
  save.Post();
  acc_.state.backed_up = false;
  acc_.recalc_needed_after_open = false;
}

void RecalcMark::ClearNeedRecalc() {
  auto& save = acc_.table("tblSave");
  if (!save.active()) return;
  save.First();
  if (save.IsEmpty()) save.Append();
  else save.Edit();
  save.Set("NeedRecalc", false);
  save.Set("LastUpdated", db::Now());
  save.Post();
}

bool RecalcMark::HasLockedPeriods() {
  auto& save = acc_.table("tblSave");
  if (!save.active()) return false;
  return OpeningBalancesFrozen(LockedUntilInForce(acc_));
}

bool RecalcMark::GroupChangeAllowed(const db::Record& record, std::string_view group_component) {
  if (!HasLockedPeriods()) return true;
  const double open_balance = record.HasField("OpenBalance") ? record.AsFloat("OpenBalance") : 0.0;
  // Bit 128 of Options is the in-use bit.
  const bool in_use = (record.AsInt("Options") & 128) != 0;
  if (open_balance == 0.0 && !in_use) return true;
  // With a month locked and, say, an opening balance of 500, the change is allowed only when
  // GroupNo is not a number found in `group_component`.
  return !acc_.codes().FindByNo(group_component, record.AsInt("GroupNo")).has_value();
}

bool RecalcMark::BudgetExists() {
  auto& save = acc_.table("tblSave");
  if (!save.active()) return false;
  save.First();
  if (save.IsEmpty()) return false;
  std::vector<db::Value> key;
  // The values go in idxAllDims order: department, then dimensions 1 to 3.
  for (const char* field : {"BudDept", "BudDim1", "BudDim2", "BudDim3"}) key.emplace_back(save.AsInt(field));
  return acc_.services().FFKeyExist(acc_.table("tblBudgetM"), "idxAllDims", key);
}

}  // namespace qv::accounting
