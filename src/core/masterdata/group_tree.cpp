/*
 * Keeps an in-memory copy of one group table's forest and applies each tree edit straight to the
 * group and member tables. Reload reads every group by idxParentSort, links parents to children
 * and sets each node's depth from a walk of the forest. Every change checks rights first, looks
 * the group up in the copy, and writes through a fresh cursor of its own. Most writes run inside a
 * db::Transaction and end with Reload, so callers always see the stored state afterwards. A
 * changed Balance or BalanceAccount is passed on to the group's direct members, and the accounting
 * is marked for recalculation.
 */
#include "masterdata/group_tree.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <tuple>

#include "accounting/accounting.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "db/database.h"
#include "db/table.h"
#include "masterdata/lookups.h"
#include "users/users.h"

namespace qv::masterdata {

namespace {

// The SortValue given to the first sibling after Move; the others follow as 501, 502, and so on.
constexpr std::int64_t kFirstMovedSortValue = 500;
// AddGroup refuses a new number above this one.
constexpr std::int64_t kHighestGroupNo = 32767;

// Stores 0 as null, so "no balance account" is kept as an empty field rather than the number 0.
db::Value NullWhenZero(std::int64_t number) { return number == 0 ? db::Value{} : db::Value{number}; }

}  // namespace

// The kind picks both table names, and every later cursor and lookup uses them.
GroupTree::GroupTree(accounting::Accounting& acc, Messages& messages, GroupKind kind)
    : acc_(acc),
      messages_(messages),
      kind_(kind),
      group_component_(kind == GroupKind::kAccounts ? "tblAccGrp" : "tblDebCrdGrp"),
      member_component_(kind == GroupKind::kAccounts ? "tblAccount" : "tblDebCrd") {
  Reload();
}

// Both containers are cleared first, so groups deleted elsewhere disappear from the copy.
void GroupTree::Reload() {
  groups_.clear();
  roots_.clear();
  std::vector<std::int64_t> read_order;
  auto cursor = acc_.codes().Cursor(group_component_, "idxParentSort");
  for (cursor->First(); !cursor->Eof(); cursor->Next()) {
    const auto& r = cursor->record();
    GroupNode node;
    node.no = r.AsInt("No");
    node.parent_known = !r.IsNull("ParentNo");
    node.parent_no = node.parent_known ? r.AsInt("ParentNo") : -1;
    node.sort_value = r.AsInt("SortValue");
    node.stored_level = static_cast<int>(r.AsInt("Level"));
    node.balance = r.AsBool("Balance");
    // Only debtor/creditor groups read GroupType and BalanceAccount; account groups keep the
    // defaults -1 and 0.
    if (has_balance_account()) {
      node.group_type = r.IsNull("GroupType") ? -1 : static_cast<int>(r.AsInt("GroupType"));
      node.balance_account = r.AsInt("BalanceAccount");
      // Example: BalanceAccount 0 or -5 is missing at once; 4000 is missing only if tblAccount has
      // no record 4000 on idxNo.
      node.balance_account_missing =
          node.balance_account <= 0 ||
          !acc_.services().FFKeyExist(acc_.table("tblAccount"), "idxNo", {db::Value{node.balance_account}});
    }
    node.used = (r.AsInt("Options") & kGroupUsedBit) != 0;
    node.native_name = r.AsString("NativeName");
    node.foreign_name = r.AsString("ForeignName");
    // The caption comes from the display texts, not from either name field directly.
    node.caption = acc_.display_texts().NameText(group_component_, r);
    // Two records with one number would make the tree ambiguous; the first one read wins.
    if (groups_.emplace(node.no, std::move(node)).second) read_order.push_back(cursor->AsInt("No"));
  }
  // The index reads by ParentNo first, so a parent may come after its
  // children; the links are made once every group is known.
  for (auto no : read_order) {
    auto& node = groups_.at(no);
    if (!node.parent_known) continue;
    // The -1 root mark is tested before the parent lookup.
    if (node.parent_no == -1) {
      roots_.push_back(no);
    } else if (auto parent = groups_.find(node.parent_no); parent != groups_.end() && node.parent_no != no) {
      parent->second.children.push_back(no);
    }
  }
  // Groups that the walk never reaches keep depth 0.
  for (auto [no, depth] : Walk()) groups_.at(no).depth = depth;
}

std::vector<std::pair<std::int64_t, int>> GroupTree::Walk() const {
  std::vector<std::pair<std::int64_t, int>> walk;
  std::set<std::int64_t> seen;
  // Stored data may hold a loop of parents; each group is visited once.
  std::function<void(std::int64_t, int)> visit = [&](std::int64_t no, int depth) {
    if (!seen.insert(no).second) return;
    walk.emplace_back(no, depth);
    for (auto child : groups_.at(no).children) visit(child, depth + 1);
  };
  // Roots are visited in read order, and children in the order they were linked.
  for (auto root : roots_) visit(root, 0);
  return walk;
}

std::vector<std::int64_t> GroupTree::DisplayOrder() const {
  std::vector<std::int64_t> order;
  for (auto [no, depth] : Walk()) order.push_back(no);
  return order;
}

const GroupNode* GroupTree::Find(std::int64_t no) const {
  auto it = groups_.find(no);
  return it == groups_.end() ? nullptr : &it->second;
}

// Group 0 has no node, so balance_group is false and only a negative number turns a row red.
std::vector<MemberRow> GroupTree::Members(std::int64_t group_no) {
  std::vector<MemberRow> rows;
  // The level passed to NumberToKeyText is 0 for accounts and 1 for debtors/creditors.
  const int level = kind_ == GroupKind::kAccounts ? 0 : 1;
  const std::string name_field = acc_.codes().NameFieldName(member_component_);
  const GroupNode* group = Find(group_no);
  const bool balance_group = group && group->balance;
  auto cursor = acc_.codes().Cursor(member_component_, "idxGroupNo");
  // Restricting the range to one GroupNo limits the rows to that group's direct members.
  cursor->SetRange({group_no}, {group_no});
  for (cursor->First(); !cursor->Eof(); cursor->Next()) {
    const auto& r = cursor->record();
    MemberRow row;
    row.no = r.AsInt("No");
    row.sort_value_known = !r.IsNull("SortValue");
    row.sort_value = r.AsInt("SortValue");
    row.no_text = acc_.codes().NumberToKeyText(level, row.no);
    row.name = r.AsString(name_field);
    row.red = row.no < 0 || balance_group;
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<void> GroupTree::CheckRights() {
  if (acc_.login.LoggedIn() && acc_.login.rights_level >= accounting::kManageAccounts) return Ok();
  return Refuse(accounting::RightsWarningText());
}

Error GroupTree::Refuse(const std::string& text) {
  messages_.Warning(text);
  return Error{text};
}

Result<void> GroupTree::CheckNames(const GroupFields& fields) {
  // A record on the group table's definition gives TooLongText the stored field sizes; the first
  // name that is too long stops the check.
  const db::Record names(&acc_.table(group_component_).def());
  for (auto [field, caption, value] : {std::tuple{"NativeName", "The native name", &fields.native_name},
                                       std::tuple{"ForeignName", "The foreign name", &fields.foreign_name}}) {
    if (auto too_long = TooLongText(names, field, caption, *value); !too_long.empty()) return Refuse(too_long);
  }
  return Ok();
}

// Only BalanceAccount is copied, and only for debtor/creditor tables; Balance is taken later by
// AddGroup itself.
GroupFields GroupTree::NewGroupFields(std::optional<std::int64_t> selected) const {
  GroupFields fields;
  if (const GroupNode* from = selected ? Find(*selected) : nullptr) {
    if (has_balance_account()) fields.balance_account = from->balance_account;
  }
  return fields;
}

Result<std::int64_t> GroupTree::AddGroup(std::optional<std::int64_t> selected, bool root, const GroupFields& fields) {
  if (auto rights = CheckRights(); !rights) return Error{rights.error()};
  const GroupNode* from = selected ? Find(*selected) : nullptr;
  // A subgroup needs a selected group that still exists in the copy.
  if (!root && !from) return Refuse(kSelectGroupText);
  if (auto names = CheckNames(fields); !names) return Error{names.error()};
  auto& groups = acc_.table(group_component_);
  auto& db = acc_.database();
  db::Transaction tx(db);
  // Every store into this table waits here, so two workstations cannot take one number.
  db.LockForUpdate("masterdata:" + groups.name());
  const std::int64_t no = acc_.services().FFLastNumber(groups, "idxNo", "No") + 1;
  // Example: with the highest No at 32767, no becomes 32768 and the add is refused before anything
  // is written.
  if (no > kHighestGroupNo) return Refuse(kTreeFullText);
  auto cursor = acc_.codes().Cursor(group_component_, "idxNo");
  cursor->Append();
  cursor->Set("No", no);
  // A root group gets -1, and from is read only when it is not a root.
  cursor->Set("ParentNo", root ? std::int64_t{-1} : from->no);
  cursor->Set("SortValue", no);
  cursor->Set("Level", std::int64_t{0});
  cursor->Set("Options", std::int64_t{0});
  // Even a root group takes Balance from the selected group when one is given.
  cursor->Set("Balance", from ? from->balance : false);
  cursor->Set("NativeName", fields.native_name);
  cursor->Set("ForeignName", fields.foreign_name);
  if (has_balance_account()) {
    cursor->Set("GroupType", std::int64_t{-1});
    cursor->Set("BalanceAccount", NullWhenZero(from ? from->balance_account : 0));
  }
  acc_.services().StampRecord(*cursor, acc_.login.user_no, true);
  cursor->Post();
  tx.Commit();
  Reload();
  return no;
}

Result<void> GroupTree::EditGroup(std::int64_t no, const GroupFields& fields) {
  if (auto rights = CheckRights(); !rights) return rights;
  const GroupNode* node = Find(no);
  if (!node) {
    Reload();
    return Refuse(kNoGroupText);
  }
  if (auto names = CheckNames(fields); !names) return names;
  auto cursor = acc_.codes().Cursor(group_component_, "idxNo");
  db::Transaction tx(acc_.database());
  if (!cursor->FindKey({no})) return Refuse(kNoGroupText);
  cursor->Edit();
  cursor->Set("NativeName", fields.native_name);
  cursor->Set("ForeignName", fields.foreign_name);
  // The type and the collective account belong to the root group; its
  // subgroups follow it when they are moved under it.
  if (has_balance_account() && node->parent_no == -1) {
    // Any negative type is stored as -1.
    cursor->Set("GroupType", std::int64_t{fields.group_type < 0 ? -1 : fields.group_type});
    cursor->Set("BalanceAccount", NullWhenZero(fields.balance_account));
  }
  acc_.services().StampRecord(*cursor, acc_.login.user_no, false);
  cursor->Post();
  // The copy passes the stored Balance on, together with the new BalanceAccount for a root group
  // or the subgroup's own stored one.
  GroupNode updated = *node;
  if (has_balance_account() && node->parent_no == -1) updated.balance_account = fields.balance_account;
  PassOnToMembers(updated);
  tx.Commit();
  Reload();
  return Ok();
}

void GroupTree::PassOnToMembers(const GroupNode& group) {
  auto cursor = acc_.codes().Cursor(member_component_, "idxGroupNo");
  cursor->SetRange({group.no}, {group.no});
  std::vector<db::Bookmark> members;
  // Bookmarks for the whole range are collected before any member is edited.
  for (cursor->First(); !cursor->Eof(); cursor->Next()) members.push_back(cursor->GetBookmark());
  // Account members may lack BalanceAccount; then only Balance is set.
  const bool with_account = cursor->HasField("BalanceAccount");
  for (auto bookmark : members) {
    cursor->GotoBookmark(bookmark);
    cursor->Edit();
    cursor->Set("Balance", group.balance);
    if (with_account) cursor->Set("BalanceAccount", NullWhenZero(group.balance_account));
    acc_.services().StampRecord(*cursor, acc_.login.user_no, false);
    cursor->Post();
  }
  // The recalculation sums members by their group's balance flag and collective account.
  if (!members.empty()) acc_.recalc_mark().MarkNeedRecalc();
}

Result<bool> GroupTree::DeleteGroup(std::int64_t no) {
  if (auto rights = CheckRights(); !rights) return Error{rights.error()};
  const GroupNode* node = Find(no);
  if (!node) {
    Reload();
    return Refuse(kNoGroupText);
  }
  // Checks run in order: root, used bit, stored subgroups, and only then the question.
  if (node->parent_no == -1) return Refuse(kDeleteRootGroupText);
  if (node->used) return Refuse(kGroupInUseText);
  // Asked of the table, not of the tree read earlier: another workstation may have added one.
  if (acc_.services().FFKeyExist(acc_.table(group_component_), "idxParentSort", {db::Value{no}}))
    return Refuse(kGroupHasSubgroupsText);
  // Answering No gives false, not an error.
  if (!messages_.Confirm("Do you really want to delete\nthe account group: " + node->native_name + "??")) return false;
  auto cursor = acc_.codes().Cursor(group_component_, "idxNo");
  // A group already gone from the table is not an error here; the tree is reloaded either way.
  if (cursor->FindKey({no})) cursor->Delete();
  Reload();
  return true;
}

std::vector<std::int64_t> GroupTree::SiblingsOf(const GroupNode& group) const {
  if (group.parent_no == -1) return roots_;
  auto parent = groups_.find(group.parent_no);
  return parent == groups_.end() ? std::vector<std::int64_t>{} : parent->second.children;
}

// The sort value advances even when a number is no longer in the table, so each sibling keeps its
// position's value.
void GroupTree::WriteSortValues(const std::vector<std::int64_t>& siblings, std::int64_t first) {
  auto cursor = acc_.codes().Cursor(group_component_, "idxNo");
  std::int64_t sort_value = first;
  for (auto no : siblings) {
    if (cursor->FindKey({no})) {
      cursor->Edit();
      cursor->Set("SortValue", sort_value);
      acc_.services().StampRecord(*cursor, acc_.login.user_no, false);
      cursor->Post();
    }
    ++sort_value;
  }
}

Result<void> GroupTree::Move(std::int64_t no, SiblingMove move) {
  if (auto rights = CheckRights(); !rights) return rights;
  const GroupNode* node = Find(no);
  if (!node) {
    Reload();
    return Refuse(kNoGroupText);
  }
  std::vector<std::int64_t> siblings = SiblingsOf(*node);
  // An index equal to size() means the group is not among its parent's children.
  const auto at = static_cast<size_t>(std::find(siblings.begin(), siblings.end(), no) - siblings.begin());
  if (at == siblings.size()) return Refuse(kNoGroupText);
  // Safe because the group was just found in the list, so the list is not empty.
  const size_t last = siblings.size() - 1;
  // The destination is the sibling the group is put before; nullopt puts it
  // at the end. "Down" puts it before the sibling after the next one.
  std::optional<std::int64_t> before;
  switch (move) {
    case SiblingMove::kTop: before = siblings.front(); break;
    case SiblingMove::kUp:
      if (at == 0) return Ok();
      before = siblings[at - 1];
      break;
    case SiblingMove::kDown:
      if (at == last) return Ok();
      // Example: siblings a,b,c,d with Down on b gives before = d, so the result is a,c,b,d. Down
      // on c leaves before empty, so c goes to the end: a,b,d,c.
      if (at + 1 < last) before = siblings[at + 2];
      break;
    case SiblingMove::kBottom: break;
  }
  // Top on the first sibling names the group itself, so nothing is written.
  if (before == no) return Ok();
  siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(at));
  // The removal comes first, so the destination is searched for in the list without the group.
  auto place = before ? std::find(siblings.begin(), siblings.end(), *before) : siblings.end();
  siblings.insert(place, no);
  db::Transaction tx(acc_.database());
  WriteSortValues(siblings, kFirstMovedSortValue);
  tx.Commit();
  Reload();
  return Ok();
}

bool GroupTree::IsInSubtree(std::int64_t root, std::int64_t no) const {
  std::set<std::int64_t> seen;
  // Walks up from `no`; a loop of parents in stored data ends the walk.
  for (const GroupNode* n = Find(no); n && seen.insert(n->no).second; n = Find(n->parent_no)) {
    if (n->no == root) return true;
    if (n->parent_no == -1) break;
  }
  return false;
}

Result<void> GroupTree::Reparent(std::int64_t dragged, std::int64_t target) {
  if (auto rights = CheckRights(); !rights) return rights;
  const GroupNode* to = Find(target);
  if (!to) return Refuse(kTargetNoText);
  // A target with a null ParentNo is outside the tree, so it is refused.
  if (!to->parent_known) return Refuse(kTargetParentText);
  // Dropping a group on itself changes nothing.
  if (dragged == target) return Ok();
  const GroupNode* node = Find(dragged);
  if (!node) {
    Reload();
    return Refuse(kNoGroupText);
  }
  if (node->parent_no == -1) return Refuse(kRootItemText);
  // A direct child gets its own message; deeper descendants are caught by the subtree walk on the
  // next line.
  if (to->parent_no == dragged) return Refuse(kOwnChildText);
  if (IsInSubtree(dragged, target)) return Refuse(kDescendantText);
  auto cursor = acc_.codes().Cursor(group_component_, "idxNo");
  db::Transaction tx(acc_.database());
  if (!cursor->FindKey({dragged})) return Refuse(kNoGroupText);
  cursor->Edit();
  cursor->Set("ParentNo", to->no);
  cursor->Set("Balance", to->balance);
  if (has_balance_account()) {
    cursor->Set("BalanceAccount", NullWhenZero(to->balance_account));
    // The dragged group takes the target's GroupType as it is, including -1.
    cursor->Set("GroupType", std::int64_t{to->group_type});
  }
  acc_.services().StampRecord(*cursor, acc_.login.user_no, false);
  cursor->Post();
  // Both balance values come from the target, so the members match their group's new parent.
  GroupNode updated = *node;
  updated.balance = to->balance;
  updated.balance_account = to->balance_account;
  PassOnToMembers(updated);
  tx.Commit();
  Reload();
  return Ok();
}

Result<void> GroupTree::MoveMember(std::int64_t member_no, std::int64_t target) {
  if (auto rights = CheckRights(); !rights) return rights;
  const GroupNode* to = Find(target);
  if (!to) return Refuse(kTargetNoText);
  if (!to->parent_known) return Refuse(kTargetParentText);
  // No transaction is used; the single member record is posted on its own.
  auto cursor = acc_.codes().Cursor(member_component_, "idxNo");
  if (!cursor->FindKey({member_no})) return Refuse(kNoMemberText);
  cursor->Edit();
  cursor->Set("GroupNo", to->no);
  cursor->Set("Balance", to->balance);
  if (cursor->HasField("BalanceAccount")) cursor->Set("BalanceAccount", NullWhenZero(to->balance_account));
  acc_.services().StampRecord(*cursor, acc_.login.user_no, false);
  cursor->Post();
  // Marked after every move, because the member's balance values may have changed.
  acc_.recalc_mark().MarkNeedRecalc();
  return Ok();
}

Result<void> GroupTree::ReorderMember(std::int64_t member_no, std::int64_t before_member_no) {
  if (auto rights = CheckRights(); !rights) return rights;
  if (member_no == before_member_no) return Ok();
  auto cursor = acc_.codes().Cursor(member_component_, "idxNo");
  if (!cursor->FindKey({before_member_no})) return Refuse(kNoMemberText);
  // Example: a target member with SortValue 10 gives the moved member 9; a null SortValue gives
  // -1.
  const std::int64_t sort_value = cursor->IsNull("SortValue") ? -1 : cursor->AsInt("SortValue") - 1;
  if (!cursor->FindKey({member_no})) return Refuse(kNoMemberText);
  cursor->Edit();
  cursor->Set("SortValue", sort_value);
  acc_.services().StampRecord(*cursor, acc_.login.user_no, false);
  cursor->Post();
  return Ok();
}

Result<void> GroupTree::Renumber() {
  if (auto rights = CheckRights(); !rights) return rights;
  auto cursor = acc_.codes().Cursor(group_component_, "idxNo");
  db::Transaction tx(acc_.database());
  // k counts every group in display order, skipped or not, so positions stay consecutive.
  std::int64_t k = 0;
  for (auto no : DisplayOrder()) {
    const GroupNode& node = groups_.at(no);
    ++k;
    // Example: a child at position 2 with SortValue 2 and Level 1 at depth 1 is left unwritten.
    if (node.sort_value == k && node.stored_level == node.depth) continue;
    if (!cursor->FindKey({no})) continue;
    cursor->Edit();
    cursor->Set("SortValue", k);
    cursor->Set("Level", std::int64_t{node.depth});
    acc_.services().StampRecord(*cursor, acc_.login.user_no, false);
    cursor->Post();
  }
  tx.Commit();
  Reload();
  return Ok();
}

}  // namespace qv::masterdata
