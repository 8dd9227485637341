#include "recalc/reference_validation.h"

#include <set>

#include "accounting/data_services.h"
#include "catalogue/catalogue.h"
#include "db/table.h"
#include "fmt/format.h"

namespace qv::recalc {
namespace {

constexpr std::int64_t kUsedBit = 128;
constexpr std::int64_t kCollectiveBit = 64;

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
  if (parent != -1 && !run.acc.services().FFKeyExist(groups, "idxNo", {parent})) {
    run.errors.AddErrorLine(kind + run.acc.display_texts().NameText(component, groups.record()) + " " +
                            "does not have a valid parent group - deleting group");
    groups.Delete();
    return true;
  }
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
  while (!groups->Eof() && !groups->IsEmpty()) {
    if (visited++ % 10 == 0) run.Step(PassText("Validating account groups' groups (", count));
    groups->Edit();
    groups->Set("Options", std::int64_t{0});
    if (groups->IsNull("ParentNo")) groups->Set("ParentNo", std::int64_t{0});
    groups->Post();
    if (!CheckGroupTree(run, *groups, "tblAccGrp", "Account group: ", seen)) groups->Next();
  }
}

// Rows of `component` the condition selects, in idxNo order, each with its
// _NoName text; the caller reports them.
std::vector<std::pair<std::int64_t, std::string>> OffendingMembers(RunState& run, const std::string& component,
                                                                  const std::string& condition) {
  auto& module_table = run.acc.table(component);
  db::Table cursor(run.db, module_table.name(), module_table.def());
  cursor.Open();
  auto sql = run.NewSql();
  sql << "SELECT " << Q("_rid") << " FROM " << run.T(component) << " m WHERE " << condition << " ORDER BY "
      << run.OrderOf(component, "idxNo");
  std::vector<std::pair<std::int64_t, std::string>> found;
  auto st = sql.Prepare();
  std::vector<std::int64_t> rids;
  while (st->Step()) rids.push_back(IntAt(*st, 0));
  for (const auto rid : rids) {
    cursor.GotoBookmark(rid);
    found.emplace_back(rid, run.acc.display_texts().NoNameText(component, cursor.record()));
  }
  return found;
}

void ClearGroupOfRow(RunState& run, const std::string& component, std::int64_t rid) {
  auto sql = run.NewSql();
  sql << "UPDATE " << run.T(component) << " SET " << Q("GroupNo") << " = 0 WHERE " << Q("_rid") << " = "
      << sql.P(rid);
  sql.Exec();
}

// Members keep a group only when it exists; each group that has a member
// gets its group-used bit.
void MarkUsedGroups(RunState& run, const std::string& members, const std::string& groups) {
  auto sql = run.NewSql();
  sql << "UPDATE " << run.T(groups) << " SET " << Q("Options") << " = coalesce(" << Q("Options") << ", 0) | "
      << std::to_string(kUsedBit) << " WHERE EXISTS (SELECT 1 FROM " << run.T(members) << " m WHERE m."
      << Q("GroupNo") << " = " << run.T(groups) << "." << Q("No") << ")";
  sql.Exec();
}

void ResetMembers(RunState& run, const std::string& component) {
  auto sql = run.NewSql();
  sql << "UPDATE " << run.T(component) << " SET " << Q("Options") << " = 0 WHERE " << Q("Options")
      << " IS NULL OR " << Q("Options") << " <> 0";
  sql.Exec();
  auto groups = run.NewSql();
  groups << "UPDATE " << run.T(component) << " SET " << Q("GroupNo") << " = 0 WHERE " << Q("GroupNo")
         << " IS NULL";
  groups.Exec();
}

std::string NoGroupCondition(RunState& run, const std::string& groups) {
  return "NOT EXISTS (SELECT 1 FROM " + run.T(groups) + " g WHERE g." + Q("No") + " = m." + Q("GroupNo") + ")";
}

void AccountPass(RunState& run) {
  const long long count = run.acc.table("tblAccount").RecordCount();
  run.Step(PassText("Validating groups in account table (", count));
  ResetMembers(run, "tblAccount");
  MarkUsedGroups(run, "tblAccount", "tblAccGrp");
  for (const auto& [rid, no_name] : OffendingMembers(run, "tblAccount", NoGroupCondition(run, "tblAccGrp"))) {
    run.errors.AddErrorLine(no_name + "'s account group does not exist!");
    ClearGroupOfRow(run, "tblAccount", rid);
  }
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
    ++run.done;
    groups->Edit();
    groups->Set("Options", std::int64_t{0});
    const bool named = !groups->IsNull("BalanceAccount");
    const std::int64_t collective = groups->AsInt("BalanceAccount");
    if (named && services.FFKeyExist(accounts, "idxNo", {collective})) {
      auto sql = run.NewSql();
      sql << "UPDATE " << run.T("tblAccount") << " SET " << Q("Options") << " = coalesce(" << Q("Options")
          << ", 0) | " << std::to_string(kCollectiveBit) << " WHERE " << Q("No") << " = " << sql.P(collective);
      sql.Exec();
    } else {
      run.errors.AddErrorLine("Debitor / creditor group: " + run.acc.display_texts().NameText("tblDebCrdGrp", groups->record()) +
                              " " + "does not have a valid balance account");
      groups->Clear("BalanceAccount");
    }
    groups->Post();
    if (!CheckGroupTree(run, *groups, "tblDebCrdGrp", "debitor/creditor group: ", seen)) groups->Next();
  }
}

void DebCredPass(RunState& run) {
  const long long count = run.acc.table("tblDebCrd").RecordCount();
  run.Step(PassText("Validating groups in deb/cred table (", count));
  ResetMembers(run, "tblDebCrd");
  const std::string debcred = run.T("tblDebCrd");
  const std::string group_of = "(SELECT g." + Q("BalanceAccount") + " FROM " + run.T("tblDebCrdGrp") + " g WHERE g." +
                               Q("No") + " = " + debcred + "." + Q("GroupNo") + ")";
  auto copy = run.NewSql();
  copy << "UPDATE " << debcred << " SET " << Q("BalanceAccount") << " = " << group_of << " WHERE EXISTS (SELECT 1 FROM "
       << run.T("tblDebCrdGrp") << " g WHERE g." << Q("No") << " = " << debcred << "." << Q("GroupNo") << ") AND "
       << Q("BalanceAccount") << " IS DISTINCT FROM " << group_of;
  copy.Exec();
  MarkUsedGroups(run, "tblDebCrd", "tblDebCrdGrp");
  for (const auto& [rid, no_name] : OffendingMembers(run, "tblDebCrd", NoGroupCondition(run, "tblDebCrdGrp"))) {
    run.errors.AddErrorLine(no_name + "'s group does not exist");
    ClearGroupOfRow(run, "tblDebCrd", rid);
  }
  run.done += count;
}

void OptionPass(RunState& run) {
  auto count = run.NewSql();
  count << "SELECT count(*) FROM " << run.T("tblOption");
  auto st = count.Prepare();
  if (!st->Step() || IntAt(*st, 0) <= 1) return;
  auto sql = run.NewSql();
  sql << "DELETE FROM " << run.T("tblOption") << " WHERE " << Q("Year") << " IS DISTINCT FROM "
      << sql.Typed(std::int64_t{run.acc.state.year}, db::FieldType::I32);
  sql.Exec();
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
