/*
 * Repairs group and member tables in five passes run in a fixed order: account groups, accounts,
 * debtor/creditor groups, debtors/creditors, then option records. Each problem found adds one line
 * to the error list. The group passes walk their own idxNo cursor, set Options to 0 and delete bad
 * groups. The member passes use set-based queries to reset flags, mark used groups and clear the
 * GroupNo of members whose group is missing. AccountPass resets tblAccount flags before
 * DebCredGroupPass sets collective bits there, so swapping those two passes would wipe the new
 * bits.
 */
#include "recalc/reference_validation.h"

#include <set>

#include "accounting/display_texts.h"
#include "catalogue/catalogue.h"
#include "db/ledger_queries.h"
#include "db/queries.h"
#include "db/table.h"
#include "fmt/format.h"

namespace qv::recalc {
namespace {

// The group-used bit that MarkUsedGroups sets on every group that has a member.
constexpr std::int64_t kUsedBit = 128;
// Set on the account that a debtor/creditor group names as its BalanceAccount.
constexpr std::int64_t kCollectiveBit = 64;

// For example, PassText("Validating account groups' groups (", 12) yields "Validating account
// groups' groups (12) records".
std::string PassText(const std::string& text, long long count) { return fmt::format("{}{}) records", text, count); }

// A cursor of its own on a group table, so the module's cursors keep their
// index, range and filter.
std::unique_ptr<db::Table> GroupCursor(RunState& run, const std::string& component) {
  auto& module_table = run.acc.table(component);
  auto t = std::make_unique<db::Table>(run.db, module_table.name(), module_table.def());
  t->SetIndex("idxNo");
  t->Open();
  return t;
}

// The tree checks of passes 1 and 4 on the current group: a missing parent
// deletes it with a message, a number met before deletes it silently.
// Returns true when the group was deleted (the cursor then stands on the next one).
bool CheckGroupTree(RunState& run, db::Table& groups, const std::string& component, const std::string& kind,
                    std::set<std::int64_t>& seen) {
  const std::int64_t parent = groups.AsInt("ParentNo");
  // A ParentNo of -1 marks a root; any other value must be found as a key of idxNo in the same
  // table.
  if (parent != -1 && !run.acc.services().FFKeyExist(groups, "idxNo", {parent})) {
    run.errors.AddErrorLine(kind + run.acc.display_texts().NameText(component, groups.record()) + " " +
                            "does not have a valid parent group - deleting group");
    groups.Delete();
    return true;
  }
  // seen holds the numbers of groups kept so far in idxNo order, so the first of several equal
  // numbers survives and each later one is deleted without a message.
  if (!seen.insert(groups.AsInt("No")).second) {
    groups.Delete();
    return true;
  }
  return false;
}

void AccountGroupPass(RunState& run) {
  auto groups = GroupCursor(run, "tblAccGrp");
  const long long count = groups->RecordCount();
  std::set<std::int64_t> seen;
  long long visited = 0;
  groups->First();
  // Next is called only for a group that was kept, because Delete already leaves the cursor on the
  // following record.
  while (!groups->Eof() && !groups->IsEmpty()) {
    if (visited++ % 10 == 0) run.Step(PassText("Validating account groups' groups (", count));
    groups->Edit();
    groups->Set("Options", std::int64_t{0});
    // A null ParentNo is stored as 0 before the tree check reads it.
    if (groups->IsNull("ParentNo")) groups->Set("ParentNo", std::int64_t{0});
    groups->Post();
    if (!CheckGroupTree(run, *groups, "tblAccGrp", "Account group: ", seen)) groups->Next();
  }
}

// Members of `component` whose group is not in `groups`, in idxNo order,
// each with its _NoName text; the caller reports them.
std::vector<std::pair<std::int64_t, std::string>> MembersWithoutGroup(RunState& run, const std::string& component,
                                                                      const std::string& groups) {
  auto& module_table = run.acc.table(component);
  db::Table cursor(run.db, module_table.name(), module_table.def());
  cursor.Open();
  std::vector<std::pair<std::int64_t, std::string>> found;
  // Row ids come back from one query; the cursor is moved to each row only to build its _NoName
  // text for the message.
  const auto rids =
      db::MembersWithoutGroup(run.backend(), run.T(component), run.Def(component), "idxNo", run.T(groups));
  for (const auto rid : rids) {
    cursor.GotoBookmark(rid);
    found.emplace_back(rid, run.acc.display_texts().NoNameText(component, cursor.record()));
  }
  return found;
}

void ClearGroupOfRow(RunState& run, const std::string& component, std::int64_t rid) {
  // The row is written by its row id, without moving any cursor.
  db::SetColumnOfRow(run.backend(), run.T(component), rid, "GroupNo", std::int64_t{0});
}

// Members keep a group only when it exists; each group that has a member
// gets its group-used bit.
void MarkUsedGroups(RunState& run, const std::string& members, const std::string& groups) {
  db::MarkUsedGroups(run.backend(), run.T(groups), run.T(members), kUsedBit);
}

void AccountPass(RunState& run) {
  const long long count = run.acc.table("tblAccount").RecordCount();
  run.Step(PassText("Validating groups in account table (", count));
  db::ResetMemberFlags(run.backend(), run.T("tblAccount"));
  MarkUsedGroups(run, "tblAccount", "tblAccGrp");
  for (const auto& [rid, no_name] : MembersWithoutGroup(run, "tblAccount", "tblAccGrp")) {
    run.errors.AddErrorLine(no_name + "'s account group does not exist!");
    ClearGroupOfRow(run, "tblAccount", rid);
  }
  // The whole count is added at once, because the set-based queries give no per-record progress.
  run.done += count;
}

void DebCredGroupPass(RunState& run) {
  auto groups = GroupCursor(run, "tblDebCrdGrp");
  const long long count = groups->RecordCount();
  auto& services = run.acc.services();
  const auto& accounts = run.acc.table("tblAccount");
  std::set<std::int64_t> seen;
  long long visited = 0;
  groups->First();
  while (!groups->Eof() && !groups->IsEmpty()) {
    if (visited++ % 10 == 0) run.Step(PassText("Validating debitor/creditor groups (", count));
    // Unlike the account group pass, this pass advances the gauge for each group.
    ++run.done;
    groups->Edit();
    groups->Set("Options", std::int64_t{0});
    // A null BalanceAccount is handled like one naming a missing account: a message is added and
    // the field is cleared.
    const bool named = !groups->IsNull("BalanceAccount");
    const std::int64_t collective = groups->AsInt("BalanceAccount");
    if (named && services.FFKeyExist(accounts, "idxNo", {collective})) {
      db::SetOptionBit(run.backend(), run.T("tblAccount"), collective, kCollectiveBit);
    } else {
      run.errors.AddErrorLine(
          "Debitor / creditor group: " + run.acc.display_texts().NameText("tblDebCrdGrp", groups->record()) + " " +
          "does not have a valid balance account");
      groups->Clear("BalanceAccount");
    }
    // Post comes before the tree check because that check may delete the record.
    groups->Post();
    if (!CheckGroupTree(run, *groups, "tblDebCrdGrp", "debitor/creditor group: ", seen)) groups->Next();
  }
}

void DebCredPass(RunState& run) {
  const long long count = run.acc.table("tblDebCrd").RecordCount();
  run.Step(PassText("Validating groups in deb/cred table (", count));
  db::ResetMemberFlags(run.backend(), run.T("tblDebCrd"));
  // Runs after DebCredGroupPass has cleared every BalanceAccount that names no account.
  db::CopyGroupBalanceAccounts(run.backend(), run.T("tblDebCrd"), run.T("tblDebCrdGrp"));
  MarkUsedGroups(run, "tblDebCrd", "tblDebCrdGrp");
  for (const auto& [rid, no_name] : MembersWithoutGroup(run, "tblDebCrd", "tblDebCrdGrp")) {
    run.errors.AddErrorLine(no_name + "'s group does not exist");
    ClearGroupOfRow(run, "tblDebCrd", rid);
  }
  run.done += count;
}

void OptionPass(RunState& run) {
  // With at most one option record there is nothing to remove; otherwise the records of any year
  // other than acc.state.year are deleted.
  if (db::CountRows(run.backend(), run.T("tblOption")) <= 1) return;
  db::DeleteOtherYears(run.backend(), run.T("tblOption"), run.acc.state.year);
}

}  // namespace

void ValidateReferences(RunState& run) {
  AccountGroupPass(run);
  AccountPass(run);
  DebCredGroupPass(run);
  DebCredPass(run);
  OptionPass(run);
}

}  // namespace qv::recalc
