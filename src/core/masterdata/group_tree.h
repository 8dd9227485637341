#pragma once
// The group tree of one group table with its member table: the account
// groups (tblAccGrp) with the accounts, or the debtor/creditor groups
// (tblDebCrdGrp) with the debtors/creditors. Groups form a forest by
// ParentNo (-1 for a root group), siblings ordered by SortValue; members
// belong to a group by GroupNo (0 = no group), ordered by SortValue.
//
// Every change is written at once, in one database transaction, through
// cursors of the tree's own (the data module's cursors are not moved).
// Changes need accounts rights (level 3); a refused change shows its
// message through qv::Messages as a warning and answers it as the error.
// Questions (deleting a group) are asked through qv::Messages too.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/messages.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::masterdata {

enum class GroupKind { kAccounts, kDebCred };

// The messages of the tree's refusals, shared by the window and the tests.
inline constexpr const char* kDeleteRootGroupText = "You cannot delete a root group!";
inline constexpr const char* kGroupInUseText = "This group is already in use by some accounts!";
// Shown with a debtor/creditor group whose balance account is missing.
inline constexpr const char* kNoBalanceAccountMark = "[no balance account]";
inline constexpr const char* kGroupHasSubgroupsText =
    "This group still has subgroups!\nMove or delete its subgroups first.";
inline constexpr const char* kTargetNoText = "The target node's ID property is NIL or empty";
inline constexpr const char* kTargetParentText = "The target node's Parent property is NIL or empty";
inline constexpr const char* kRootItemText = "Cannot change root item....";
inline constexpr const char* kOwnChildText = "Cannot move to its own child....";
inline constexpr const char* kDescendantText = "Cannot move a group under one of its own subgroups....";
inline constexpr const char* kNoGroupText = "The group no longer exists; the tree has been read again.";
inline constexpr const char* kNoMemberText = "The record no longer exists in its group.";
inline constexpr const char* kTreeFullText = "No more group numbers are free (the highest is 32767).";
inline constexpr const char* kSelectGroupText = "Select the group to add the new group under.";
// The group-used bit of a group's Options.
inline constexpr std::int64_t kGroupUsedBit = 128;

struct GroupNode {
  std::int64_t no = 0;
  std::int64_t parent_no = -1;
  bool parent_known = true;  // ParentNo is not null
  std::int64_t sort_value = 0;
  int depth = 0;         // in the tree; 0 for a root group
  int stored_level = 0;  // Level as stored
  bool balance = false;
  int group_type = -1;               // debtor/creditor groups: 0 debtor, 1 creditor, -1 not set
  std::int64_t balance_account = 0;  // debtor/creditor groups; 0 for none
  // Debtor/creditor groups: no balance account, or one that is no account;
  // lines on the group's members are then refused.
  bool balance_account_missing = false;
  bool used = false;  // the group-used bit
  std::string native_name;
  std::string foreign_name;
  std::string caption;                 // the name in the language shown
  std::vector<std::int64_t> children;  // numbers of the subgroups in sibling order
};

struct MemberRow {
  std::int64_t no = 0;
  std::int64_t sort_value = 0;
  bool sort_value_known = false;
  std::string no_text;  // "*1234" for a debtor/creditor
  std::string name;     // in the language shown
  bool red = false;     // a debtor/creditor, or a member of a balance-sheet group
};

// What the group dialog edits.
struct GroupFields {
  std::string native_name;
  std::string foreign_name;
  int group_type = -1;               // debtor/creditor groups only; -1 when none is chosen
  std::int64_t balance_account = 0;  // tables with BalanceAccount only; 0 for empty
};

enum class SiblingMove { kTop, kUp, kDown, kBottom };

class GroupTree {
 public:
  // `acc` and `messages` are not owned and outlive the tree. Reads the tree.
  GroupTree(accounting::Accounting& acc, Messages& messages, GroupKind kind);

  GroupKind kind() const { return kind_; }
  const std::string& group_component() const { return group_component_; }
  const std::string& member_component() const { return member_component_; }
  // The group table has GroupType and BalanceAccount (debtor/creditor groups).
  bool has_balance_account() const { return kind_ == GroupKind::kDebCred; }

  // Re-reads the groups from the table.
  void Reload();
  // Numbers of the root groups in their order.
  const std::vector<std::int64_t>& roots() const { return roots_; }
  // Every group of the tree in display order: each group followed by its
  // subgroups. Groups whose parent is missing are not part of the tree.
  std::vector<std::int64_t> DisplayOrder() const;
  // The group, or null when the tree has none with that number.
  const GroupNode* Find(std::int64_t no) const;
  int node_count() const { return static_cast<int>(DisplayOrder().size()); }

  // The members of a group (0: the members of no group) in SortValue order,
  // read through the member table's range on GroupNo.
  std::vector<MemberRow> Members(std::int64_t group_no);

  // What a new group takes over from the selected group (none: a result
  // group without balance account): Balance and BalanceAccount; no names.
  GroupFields NewGroupFields(std::optional<std::int64_t> selected) const;
  // Adds a group: No = highest No + 1, SortValue = No, ParentNo = -1 for a
  // root group or else the selected group; Balance and BalanceAccount from
  // the selected group; GroupType -1; names from `fields`. Answers the new No.
  Result<std::int64_t> AddGroup(std::optional<std::int64_t> selected, bool root, const GroupFields& fields);
  // Stores the names; for a root debtor/creditor group also the group type
  // and the balance account (a subgroup keeps its own). Then passes Balance
  // and BalanceAccount on to the group's direct members.
  Result<void> EditGroup(std::int64_t no, const GroupFields& fields);
  // Refuses a root group, a group with the group-used bit and a group that
  // has subgroups in the stored table (kGroupHasSubgroupsText); otherwise asks
  // "Do you really want to delete ..." and deletes the group record on Yes
  // (true). Subgroups and members are left alone.
  Result<bool> DeleteGroup(std::int64_t no);
  // Moves a group among its siblings; the siblings are then numbered 500,
  // 501, ... in their new order. Nothing happens where the move has no
  // destination (Up on the first, Down on the last).
  Result<void> Move(std::int64_t no, SiblingMove move);
  // Makes `dragged` a subgroup of `target`: it takes the target's Balance,
  // BalanceAccount and GroupType and passes them on to its direct members.
  // Refuses an unknown target, a root group, and a target inside the
  // dragged group's own subtree.
  Result<void> Reparent(std::int64_t dragged, std::int64_t target);
  // Puts a member into group `target`, taking its Balance and BalanceAccount.
  // No in-use or locked-month test is made.
  Result<void> MoveMember(std::int64_t member_no, std::int64_t target);
  // Places a member just before another: SortValue := the other's - 1
  // (-1 when the other has none). Other members keep their numbers.
  Result<void> ReorderMember(std::int64_t member_no, std::int64_t before_member_no);
  // Numbers the whole tree in display order: SortValue 1, 2, 3 ... and Level
  // the depth. Only groups whose values change are written.
  Result<void> Renumber();

 private:
  Result<void> CheckRights();
  // Shows the message as a warning and answers it as the error.
  Error Refuse(const std::string& text);
  void PassOnToMembers(const GroupNode& group);
  void WriteSortValues(const std::vector<std::int64_t>& siblings, std::int64_t first);
  std::vector<std::int64_t> SiblingsOf(const GroupNode& group) const;
  // The tree's groups in display order with their depth.
  std::vector<std::pair<std::int64_t, int>> Walk() const;
  Result<void> CheckNames(const GroupFields& fields);
  bool IsInSubtree(std::int64_t root, std::int64_t no) const;

  accounting::Accounting& acc_;
  Messages& messages_;
  GroupKind kind_;
  std::string group_component_;
  std::string member_component_;
  std::map<std::int64_t, GroupNode> groups_;
  std::vector<std::int64_t> roots_;
};

}  // namespace qv::masterdata
