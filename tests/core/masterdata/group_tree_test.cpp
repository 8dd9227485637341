// The group tree: adding, moving, re-parenting and deleting groups with their
// refusals, the settings a group passes on to its members, member moves, the
// numbering on close and the rights check.
#include "masterdata/group_tree.h"

#include "accounting/recalc_mark.h"
#include "masterdata_fixture.h"
#include "users/users.h"

namespace qv::masterdata {
namespace {

using test::MasterDataTest;
using Kind = RecordedMessages::Entry::Kind;

// Account groups:            Debtor/creditor groups:
//   10 Assets (balance)        50 Customers (balance account 1500)
//     11 Bank (balance)          51 Abroad
//       12 Cash (balance)
//         14 Till (balance)
//     13 Receivables (balance)
//   20 Income
//   30 Costs
class GroupTreeTest : public MasterDataTest {
 protected:
  // Both group tables are emptied and rebuilt as in the diagram above. Members are then assigned:
  // 1920 to 11, 3000 to 20, 1510 to 13 and 1700 to no group (0). Debtors -1234 and -2000 go to 50
  // and -3000 to 51, all with collective account 1500.
  GroupTreeTest() {
    fx.acc().state.acc_lang = 0;
    for (const char* component : {"tblAccGrp", "tblDebCrdGrp"}) {
      auto& t = fx.table(component);
      // The range is dropped first, so that IsEmpty and First see every record and the loop
      // deletes them all.
      t.CancelRange();
      while (!t.IsEmpty()) {
        t.First();
        t.Delete();
      }
    }
    AddGroup("tblAccGrp", 10, -1, 1, true, "Assets");
    AddGroup("tblAccGrp", 11, 10, 2, true, "Bank");
    AddGroup("tblAccGrp", 12, 11, 3, true, "Cash");
    AddGroup("tblAccGrp", 14, 12, 4, true, "Till");
    AddGroup("tblAccGrp", 13, 10, 5, true, "Receivables");
    AddGroup("tblAccGrp", 20, -1, 6, false, "Income");
    AddGroup("tblAccGrp", 30, -1, 7, false, "Costs");
    AddGroup("tblDebCrdGrp", 50, -1, 1, true, "Customers", 1500);
    AddGroup("tblDebCrdGrp", 51, 50, 2, true, "Abroad", 1500);
    SetField("tblAccount", 1920, "GroupNo", std::int64_t{11});
    SetField("tblAccount", 3000, "GroupNo", std::int64_t{20});
    fx.AddAccount(1510, "Customers abroad", true, 13);
    fx.AddAccount(1700, "Unassigned", true, 0);
    SetField("tblDebCrd", -1234, "GroupNo", std::int64_t{50});
    SetField("tblDebCrd", -1234, "BalanceAccount", std::int64_t{1500});
    fx.AddDebCred(2000, "Second customer", 1500, 50);
    fx.AddDebCred(3000, "Foreign customer", 1500, 51);
    // The setup's own messages are cleared, so tests compare only the warnings they cause.
    fx.messages().log.clear();
  }

  // A parent of -1 makes a root group. Both names get the same text, and BalanceAccount is written
  // only when nonzero.
  void AddGroup(const std::string& component, std::int64_t no, std::int64_t parent, std::int64_t sort, bool balance,
                const std::string& name, std::int64_t balance_account = 0) {
    auto& t = fx.table(component);
    t.Append();
    t.Set("No", no);
    t.Set("ParentNo", parent);
    t.Set("SortValue", sort);
    t.Set("Balance", balance);
    t.Set("NativeName", name);
    t.Set("ForeignName", name);
    if (balance_account) t.Set("BalanceAccount", balance_account);
    t.Post();
  }

  // This reads through Stored's separate cursor, so it returns what was written, whatever the
  // fixture cursor points at.
  std::int64_t Int(const std::string& component, std::int64_t no, const char* field) {
    return Stored(component, no).AsInt(field);
  }
  std::vector<std::string> Warnings() { return fx.messages().Texts(Kind::kWarning); }

  // Each call reads the tables anew into a fresh tree.
  GroupTree Accounts() { return GroupTree(fx.acc(), fx.messages(), GroupKind::kAccounts); }
  GroupTree DebCred() { return GroupTree(fx.acc(), fx.messages(), GroupKind::kDebCred); }
};

// DisplayOrder walks depth first in sort order: 10, 11, 12, 14, 13, 20, 30. Depth counts from 0 at
// a root, so 14 (10→11→12→14) has depth 3.
TEST_P(GroupTreeTest, ReadsGroupsAsATreeAndMembersByGroup) {
  auto tree = Accounts();
  EXPECT_EQ(tree.DisplayOrder(), (std::vector<std::int64_t>{10, 11, 12, 14, 13, 20, 30}));
  EXPECT_EQ(tree.roots(), (std::vector<std::int64_t>{10, 20, 30}));
  EXPECT_EQ(tree.Find(14)->depth, 3);
  EXPECT_EQ(tree.Find(11)->children, (std::vector<std::int64_t>{12}));

  // Members(0) lists accounts without a group, which here is only 1700.
  auto unassigned = tree.Members(0);
  ASSERT_EQ(unassigned.size(), 1u);
  EXPECT_EQ(unassigned[0].no, 1700);
  auto bank = tree.Members(11);
  ASSERT_EQ(bank.size(), 1u);
  EXPECT_EQ(bank[0].name, "Bank");
  // `red` follows the account's balance flag: true for Bank 1920 and false for Sales 3000.
  EXPECT_TRUE(bank[0].red);
  EXPECT_FALSE(tree.Members(20).at(0).red);

  auto customers = DebCred().Members(50);
  ASSERT_EQ(customers.size(), 2u);
  // Debtor member numbers are shown with a leading '*'.
  EXPECT_EQ(customers[0].no_text.front(), '*');
}

// Each added group takes the highest number plus one. Its SortValue is the same number, and its
// balance flag is copied from the selected group, even when it is added as a root.
TEST_P(GroupTreeTest, ANewGroupIsNumberedAboveTheHighestAndTakesTheSelectedGroupsBalance) {
  auto tree = Accounts();
  const struct {
    std::optional<std::int64_t> selected;
    bool root;
    std::int64_t no, parent;
    bool balance;
  } cases[] = {
      {11, false, 31, 11, true},
      {20, true, 32, -1, false},  // a root group added while a result group is selected
      {12, true, 33, -1, true},   // a root group also takes the selected group's flag
      {std::nullopt, true, 34, -1, false},
  };
  // The rows run in order, so the numbers count up 31, 32, 33, 34 after the highest existing
  // group, 30.
  for (const auto& c : cases) {
    auto added = tree.AddGroup(c.selected, c.root, {"New", "Ny"});
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ(*added, c.no);
    auto stored = Stored("tblAccGrp", c.no);
    EXPECT_EQ(stored.AsInt("ParentNo"), c.parent);
    EXPECT_EQ(stored.AsInt("SortValue"), c.no);
    EXPECT_EQ(stored.AsBool("Balance"), c.balance) << c.no;
    EXPECT_EQ(stored.AsString("ForeignName"), "Ny");
    EXPECT_NE(tree.Find(c.no), nullptr);
  }
  // With no selection and no root requested, the add is refused with the select-group warning.
  EXPECT_FALSE(tree.AddGroup(std::nullopt, false, {"Orphan", "Orphan"}));
  auto too_long = tree.AddGroup(10, false, {std::string(31, 'x'), "x"});
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "The native name is too long (at most 30 characters)");
  EXPECT_EQ(Warnings(), (std::vector<std::string>{kSelectGroupText, too_long.error()}));
  // The 7 groups from setup plus the 4 added rows give 11. The two refusals added nothing.
  EXPECT_EQ(Count("tblAccGrp"), 11);

  // A new debtor/creditor group takes the collective account and has no type.
  auto debcred = DebCred();
  // A new debtor group below 51 takes 51's collective account, 1500, and gets GroupType -1.
  EXPECT_EQ(debcred.NewGroupFields(51).balance_account, 1500);
  auto added = debcred.AddGroup(51, false, debcred.NewGroupFields(51));
  ASSERT_TRUE(added);
  EXPECT_EQ(Int("tblDebCrdGrp", *added, "BalanceAccount"), 1500);
  EXPECT_EQ(Int("tblDebCrdGrp", *added, "GroupType"), -1);
}

// A move that changes the order rewrites the sibling list's SortValue as 500, 501 and so on. A
// move that changes nothing still succeeds, but writes nothing.
TEST_P(GroupTreeTest, SiblingMovesRenumberFrom500AndStopAtTheEnds) {
  auto tree = Accounts();
  const struct {
    std::int64_t group;
    SiblingMove move;
    std::vector<std::int64_t> roots;
    bool written;
  } cases[] = {
      {10, SiblingMove::kUp, {10, 20, 30}, false},    // the first cannot go up
      {30, SiblingMove::kDown, {10, 20, 30}, false},  // the last cannot go down
      {10, SiblingMove::kTop, {10, 20, 30}, false},   // already the first
      {20, SiblingMove::kDown, {10, 30, 20}, true},   // the last but one becomes the last
      {20, SiblingMove::kTop, {20, 10, 30}, true},   {20, SiblingMove::kBottom, {10, 30, 20}, true},
      {30, SiblingMove::kUp, {30, 10, 20}, true},    {30, SiblingMove::kDown, {10, 30, 20}, true},
  };
  // The cases build on one another. From {10,20,30}, moving 20 down gives {10,30,20}, then 20 to
  // top gives {20,10,30}, then 20 to bottom gives {10,30,20}, and so on.
  for (const auto& c : cases) {
    // Group 10's SortValue is read before each move to prove that no-op moves leave it untouched.
    const auto before = Int("tblAccGrp", 10, "SortValue");
    ASSERT_TRUE(tree.Move(c.group, c.move));
    EXPECT_EQ(tree.roots(), c.roots) << c.group << " " << static_cast<int>(c.move);
    if (!c.written) {
      EXPECT_EQ(Int("tblAccGrp", 10, "SortValue"), before);
    }
    for (size_t i = 0; c.written && i < c.roots.size(); ++i)
      EXPECT_EQ(Int("tblAccGrp", c.roots[i], "SortValue"), 500 + static_cast<std::int64_t>(i));
  }
  // Subgroups move among their own siblings only.
  ASSERT_TRUE(tree.Move(13, SiblingMove::kTop));
  EXPECT_EQ(tree.Find(10)->children, (std::vector<std::int64_t>{13, 11}));
  EXPECT_EQ(tree.roots(), (std::vector<std::int64_t>{10, 30, 20}));
}

// Reparenting refuses to move a root, to drop a group onto one of its own descendants, or to use
// an unknown target. Each refusal also raises a warning.
TEST_P(GroupTreeTest, ReparentingRefusesRootsAndCyclesAndPassesTheNewParentsSettingsToDirectMembers) {
  auto tree = Accounts();
  const struct {
    std::int64_t dragged, target;
    const char* message;
  } refused[] = {
      {10, 20, kRootItemText},    // a root group stays a root group
      {11, 12, kOwnChildText},    // onto its direct child
      {11, 14, kDescendantText},  // onto a deeper descendant
      {11, 99, kTargetNoText},
  };
  for (const auto& c : refused) {
    auto r = tree.Reparent(c.dragged, c.target);
    ASSERT_FALSE(r) << c.dragged << " onto " << c.target;
    EXPECT_EQ(r.error(), c.message);
    EXPECT_EQ(Warnings().back(), c.message);
  }
  EXPECT_EQ(Int("tblAccGrp", 10, "ParentNo"), -1);
  EXPECT_EQ(Int("tblAccGrp", 11, "ParentNo"), 10);

  // Bank under the result group Income: its own account becomes a result
  // account, the accounts of its subgroups are left alone.
  SetField("tblAccount", 1510, "GroupNo", std::int64_t{12});
  // The recalculation mark is cleared so that the check below sees only this reparent.
  fx.acc().recalc_mark().ClearNeedRecalc();
  // Group 11 under result group 20 loses its balance flag, and so does its direct member 1920.
  // 1510, two levels down, keeps its flag.
  ASSERT_TRUE(tree.Reparent(11, 20));
  EXPECT_TRUE(fx.acc().recalc_mark().NeedsRecalc()) << "members changed their balance flag";
  EXPECT_EQ(Int("tblAccGrp", 11, "ParentNo"), 20);
  EXPECT_FALSE(Stored("tblAccGrp", 11).AsBool("Balance"));
  EXPECT_FALSE(Stored("tblAccount", 1920).AsBool("Balance"));
  EXPECT_TRUE(Stored("tblAccount", 1510).AsBool("Balance"));
  EXPECT_EQ(tree.Find(20)->children, (std::vector<std::int64_t>{11}));
  // The chain is now 20→11→12→14, so group 14 is still at depth 3.
  EXPECT_EQ(tree.Find(14)->depth, 3);
}

// Deleting is refused for a root (10), for a group marked used (13) and for a group with a
// subgroup (12). Only a permitted delete asks for confirmation.
TEST_P(GroupTreeTest, DeletingRefusesRootAndUsedGroupsAndAsksFirst) {
  SetField("tblAccGrp", 13, "Options", kGroupUsedBit);
  auto tree = Accounts();
  for (auto [no, message] : {std::pair{std::int64_t{10}, kDeleteRootGroupText},
                             {std::int64_t{13}, kGroupInUseText},
                             {std::int64_t{12}, kGroupHasSubgroupsText}}) {
    auto r = tree.DeleteGroup(no);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), message);
  }
  EXPECT_EQ(Warnings(), (std::vector<std::string>{kDeleteRootGroupText, kGroupInUseText, kGroupHasSubgroupsText}));
  EXPECT_TRUE(fx.messages().Texts(Kind::kConfirm).empty());

  // The first answer, No, returns success holding false and keeps group 14. The second, Yes,
  // returns true and removes it.
  fx.messages().answers = {false, true};
  auto kept = tree.DeleteGroup(14);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(*kept);
  EXPECT_NE(tree.Find(14), nullptr);
  auto deleted = tree.DeleteGroup(14);
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(*deleted);
  EXPECT_EQ(tree.Find(14), nullptr);
  EXPECT_EQ(fx.messages().Texts(Kind::kConfirm).back(), "Do you really want to delete\nthe account group: Till??");
  EXPECT_EQ(Count("tblAccGrp"), 6);

  // A subgroup stored after the tree was read still keeps its parent.
  AddGroup("tblAccGrp", 15, 12, 8, true, "Safe");
  // Group 15 was written to the table after the tree was read, yet 12 is still refused. The
  // refusal therefore rests on the stored records, not only on the tree in memory.
  auto refused = tree.DeleteGroup(12);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kGroupHasSubgroupsText);
  EXPECT_EQ(Count("tblAccGrp"), 7);
}

// The edit fields are native name, foreign name, type and collective account.
TEST_P(GroupTreeTest, EditingARootDebtorGroupRewritesTheCollectiveAccountOfItsDirectMembersOnly) {
  auto tree = DebCred();
  // Editing root 50 to account 1510 rewrites the direct members -1234 and -2000. -3000, in
  // subgroup 51, keeps 1500.
  ASSERT_TRUE(tree.EditGroup(50, {"Clients", "Kunder", 0, 1510}));
  auto group = Stored("tblDebCrdGrp", 50);
  EXPECT_EQ(group.AsString("NativeName"), "Clients");
  EXPECT_EQ(group.AsInt("GroupType"), 0);
  EXPECT_EQ(group.AsInt("BalanceAccount"), 1510);
  EXPECT_EQ(Int("tblDebCrd", -1234, "BalanceAccount"), 1510);
  EXPECT_EQ(Int("tblDebCrd", -2000, "BalanceAccount"), 1510);
  EXPECT_EQ(Int("tblDebCrd", -3000, "BalanceAccount"), 1500);

  // A subgroup keeps its type and collective account; only its names change.
  ASSERT_TRUE(tree.EditGroup(51, {"Overseas", "Utland", 1, 0}));
  EXPECT_EQ(Stored("tblDebCrdGrp", 51).AsString("NativeName"), "Overseas");
  EXPECT_EQ(Int("tblDebCrdGrp", 51, "BalanceAccount"), 1500);
  EXPECT_TRUE(Stored("tblDebCrdGrp", 51).IsNull("GroupType"));
}

// With months locked up to 3, moving 1920 onto result group 30 still clears its balance flag and
// marks a recalculation.
TEST_P(GroupTreeTest, MembersMoveIntoAGroupAndBeforeAnotherMember) {
  LockUntil(3);
  auto tree = Accounts();
  fx.acc().recalc_mark().ClearNeedRecalc();
  // Onto a result group: a result account at once, locked months or not.
  ASSERT_TRUE(tree.MoveMember(1920, 30));
  EXPECT_TRUE(fx.acc().recalc_mark().NeedsRecalc());
  EXPECT_EQ(Int("tblAccount", 1920, "GroupNo"), 30);
  EXPECT_FALSE(Stored("tblAccount", 1920).AsBool("Balance"));
  EXPECT_EQ(tree.MoveMember(1920, 99).error(), kTargetNoText);

  auto debcred = DebCred();
  // Root 50 first gets account 1510, and -3000 then takes that account when it moves into 50.
  ASSERT_TRUE(debcred.EditGroup(50, {"Customers", "Customers", 0, 1510}));
  ASSERT_TRUE(debcred.MoveMember(-3000, 50));
  EXPECT_EQ(Int("tblDebCrd", -3000, "BalanceAccount"), 1510);

  SetField("tblAccount", 3000, "GroupNo", std::int64_t{30});
  SetField("tblAccount", 3000, "SortValue", std::int64_t{40});
  // Placing 1920 before 3000 gives it 3000's SortValue minus one, 40 - 1 = 39, so it lists first
  // in group 30.
  ASSERT_TRUE(tree.ReorderMember(1920, 3000));
  EXPECT_EQ(Int("tblAccount", 1920, "SortValue"), 39);
  auto costs = tree.Members(30);
  ASSERT_EQ(costs.size(), 2u);
  EXPECT_EQ(costs[0].no, 1920);
  SetField("tblAccount", 3000, "SortValue", db::Value{});
  // When the target has no SortValue, the moved member gets -1.
  ASSERT_TRUE(tree.ReorderMember(1920, 3000));
  EXPECT_EQ(Int("tblAccount", 1920, "SortValue"), -1);
}

// After 30 is moved to the top and 13 is placed under 12, Renumber writes SortValue 1..7 in
// display order and Level equal to depth. 13 comes after 14 as the last child of 12.
TEST_P(GroupTreeTest, ClosingNumbersTheWholeTreeInDisplayOrder) {
  auto tree = Accounts();
  ASSERT_TRUE(tree.Move(30, SiblingMove::kTop));
  ASSERT_TRUE(tree.Reparent(13, 12));
  ASSERT_TRUE(tree.Renumber());
  const std::vector<std::pair<std::int64_t, int>> expected = {{30, 0}, {10, 0}, {11, 1}, {12, 2},
                                                              {14, 3}, {13, 3}, {20, 0}};
  ASSERT_EQ(tree.DisplayOrder().size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    auto [no, level] = expected[k];
    EXPECT_EQ(tree.DisplayOrder()[k], no);
    EXPECT_EQ(Int("tblAccGrp", no, "SortValue"), static_cast<std::int64_t>(k + 1)) << no;
    EXPECT_EQ(Int("tblAccGrp", no, "Level"), level) << no;
  }
}

// Without accounts rights, every one of the eight tree operations returns the rights warning. Each
// raises one warning, asks no question and leaves every row as it was.
TEST_P(GroupTreeTest, AUserBelowAccountsRightsChangesNothing) {
  fx.acc().login.rights_level = accounting::kManageVouchers;
  auto tree = Accounts();
  const auto& warning = accounting::RightsWarningText();
  EXPECT_EQ(tree.AddGroup(10, false, {"New", "Ny"}).error(), warning);
  EXPECT_EQ(tree.EditGroup(11, {"Renamed", "Renamed"}).error(), warning);
  EXPECT_EQ(tree.DeleteGroup(14).error(), warning);
  EXPECT_EQ(tree.Move(20, SiblingMove::kTop).error(), warning);
  EXPECT_EQ(tree.Reparent(13, 20).error(), warning);
  EXPECT_EQ(tree.MoveMember(1920, 20).error(), warning);
  EXPECT_EQ(tree.ReorderMember(1920, 3000).error(), warning);
  EXPECT_EQ(tree.Renumber().error(), warning);
  EXPECT_EQ(Warnings().size(), 8u);
  EXPECT_TRUE(fx.messages().Texts(Kind::kConfirm).empty());
  EXPECT_EQ(Count("tblAccGrp"), 7);
  EXPECT_EQ(Stored("tblAccGrp", 11).AsString("NativeName"), "Bank");
  EXPECT_EQ(Int("tblAccGrp", 13, "ParentNo"), 10);
  EXPECT_EQ(Int("tblAccGrp", 20, "SortValue"), 6);
  EXPECT_EQ(Int("tblAccount", 1920, "GroupNo"), 11);
}

// The group-tree tests run once per database backend parameter.
QV_ON_EVERY_BACKEND(GroupTreeTest);

}  // namespace
}  // namespace qv::masterdata
