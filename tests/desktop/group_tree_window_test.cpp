// The group tree window opened from "&Groups" of the browse window: an
// account moved into a result group through the window's drop, the members'
// used-only filter off while it is open, and the tree numbered on close.
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "accounting/accounting.h"
#include "accounting/display_texts.h"
#include "desktop/browse/browse_window.h"
#include "desktop/masterdata/group_dialog.h"
#include "desktop/masterdata/group_tree_window.h"
#include "desktop_fixture.h"
#include "masterdata/lookups.h"

namespace qv::desktop::test {
namespace {

class GroupTreeWindowTest : public DesktopTest {
 protected:
  // Each test starts on the demo accounting; a failed open stops the test here.
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(OpenDemoAccounting());
  }

  // Looks the group up by number through the idxNo index and rewrites only its Balance flag; the
  // ASSERT inside this helper only leaves the helper, not the test.
  void SetGroupBalance(std::int64_t no, bool balance) {
    auto& groups = shell_->acc().table("tblAccGrp");
    groups.SetIndex("idxNo");
    ASSERT_TRUE(groups.FindKey({no}));
    groups.Edit();
    groups.Set("Balance", balance);
    groups.Post();
  }
};

TEST_P(GroupTreeWindowTest, GroupsOpensTheTreeAndAMemberDroppedOnAResultGroupBecomesAResultAccount) {
  auto& acc = shell_->acc();
  // Needs at least two root groups: the first becomes a balance group and the second a result
  // group.
  const auto roots = masterdata::GroupTree(acc, messages_, masterdata::GroupKind::kAccounts).roots();
  ASSERT_GE(roots.size(), 2u);
  const std::int64_t from = roots[0];
  const std::int64_t to = roots[1];
  SetGroupBalance(from, true);
  SetGroupBalance(to, false);
  auto& accounts = acc.table("tblAccount");
  // Account 4000 is the only member of the balance group, which is why the member list below has
  // exactly one row.
  accounts.Append();
  accounts.Set("No", std::int64_t{4000});
  accounts.Set("NativeName", std::string("Goods"));
  accounts.Set("ForeignName", std::string("Varer"));
  accounts.Set("GroupNo", from);
  accounts.Set("Balance", true);
  accounts.Post();

  TfrmBrowse browse(*shell_);
  browse.FormShow();
  browse.SetPage(accounting::BrowsePage::kAccounts);
  auto* groups_button = browse.findChild<QPushButton*>("btnGroup");
  ASSERT_TRUE(groups_button->isEnabled());

  bool opened = false;
  // The step receives the window opened by the Groups click, and opened shows afterwards that it
  // really ran.
  driver_.Then([&](QWidget* dialog) {
    auto* window = qobject_cast<TfrmDCTree*>(dialog);
    ASSERT_NE(window, nullptr) << "expected the group tree window";
    opened = true;
    EXPECT_EQ(window->windowTitle().toStdString(), "Reorganize groups and accounts");
    window->SelectGroup(from);
    auto* members = window->member_view();
    ASSERT_TRUE(members->isVisible());
    ASSERT_EQ(members->model()->rowCount(), 1);
    EXPECT_EQ(members->model()->index(0, 1).data().toString().toStdString(),
              acc.display_texts().NameText("tblAccount", *masterdata::FindByNo(acc, "tblAccount", 4000)));
    members->setCurrentIndex(members->model()->index(0, 0));
    // Dropping 4000 on the result group empties the old group's list; the account's Balance flag
    // is checked after the window closes.
    window->DropMemberOnGroup(4000, to);
    EXPECT_EQ(members->model()->rowCount(), 0);
    window->SelectGroup(to);
    EXPECT_GE(members->model()->rowCount(), 1);
    // Moving the target group to the top makes it the first root once the tree is renumbered on
    // close.
    ASSERT_TRUE(window->tree().Move(to, masterdata::SiblingMove::kTop));
    QTest::mouseClick(window->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  });
  QTest::mouseClick(groups_button, Qt::LeftButton);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(driver_.done());

  auto moved = masterdata::FindByNo(acc, "tblAccount", 4000);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->AsInt("GroupNo"), to);
  // The account took the result group's kind: Balance went from true to false.
  EXPECT_FALSE(moved->AsBool("Balance"));
  // Closing replaced the numbers from 500 by the order of the whole tree.
  const masterdata::GroupTree after(acc, messages_, masterdata::GroupKind::kAccounts);
  EXPECT_EQ(after.roots().front(), to);
  std::int64_t k = 0;
  // The sort values run 1, 2, 3… in display order, so the third node shown has sort_value 3.
  for (auto no : after.DisplayOrder()) EXPECT_EQ(after.Find(no)->sort_value, ++k) << no;
}

// "Add group" of the menu through the group dialog; for debtor/creditor
// groups "Edit group" of a root group with a typed collective account: each
// change that reads as a number takes force, and a text that is no number
// is reported and gives way to the last valid number.
TEST_P(GroupTreeWindowTest, TheGroupDialogAddsAndEditsGroups) {
  auto& acc = shell_->acc();
  TfrmDCTree accounts(acc, messages_, masterdata::GroupKind::kAccounts);
  accounts.show();
  const std::int64_t parent = accounts.tree().roots().front();
  accounts.SelectGroup(parent);
  driver_.Then([](QWidget* dialog) {
    ASSERT_NE(qobject_cast<TfrmEdGroup*>(dialog), nullptr) << "expected the group dialog";
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Account group properties");
    // The group type list stays hidden for account groups.
    EXPECT_FALSE(dialog->findChild<QWidget*>("cmbGroupType")->isVisible());
    QTest::keyClicks(dialog->findChild<QLineEdit*>("edNative"), "Vehicles");
    // Copying the typed native name is what makes the foreign name "Vehicles", as checked below.
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnCopyName"), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
  });
  accounts.mnuAddGroupClick();
  ASSERT_TRUE(driver_.done());
  // After saving, the new group is selected and hangs under the group that was selected.
  const auto added = accounts.SelectedGroup();
  ASSERT_TRUE(added);
  const auto* node = accounts.tree().Find(*added);
  EXPECT_EQ(node->parent_no, parent);
  EXPECT_EQ(node->foreign_name, "Vehicles");
  accounts.hide();

  // Account 1500 is added so the collective account typed below exists.
  auto& account_table = acc.table("tblAccount");
  account_table.Append();
  account_table.Set("No", std::int64_t{1500});
  account_table.Set("NativeName", std::string("Customers"));
  account_table.Post();
  TfrmDCTree debcred(acc, messages_, masterdata::GroupKind::kDebCred);
  debcred.show();
  const std::int64_t root = debcred.tree().roots().front();
  // The seeded groups have no collective account yet: the tree says so.
  auto first_node = [&] { return debcred.group_view()->model()->index(0, 0); };
  // The mark at the end of the caption and a non-empty tooltip flag a group without a collective
  // account.
  EXPECT_TRUE(first_node().data().toString().endsWith(masterdata::kNoBalanceAccountMark));
  EXPECT_FALSE(first_node().data(Qt::ToolTipRole).toString().isEmpty());
  debcred.SelectGroup(root);
  driver_.Then([](QWidget* dialog) {
    auto* account = dialog->findChild<QLineEdit*>("edBalAcc");
    ASSERT_TRUE(account->isEnabled());
    account->clear();
    QTest::keyClicks(account, "1500");
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
  });
  debcred.mnuEditGroupClick();
  ASSERT_TRUE(driver_.done());
  EXPECT_EQ(debcred.tree().Find(root)->balance_account, 1500);
  // With a valid collective account the caption loses the mark and equals the node's caption.
  EXPECT_EQ(first_node().data().toString().toStdString(), debcred.tree().Find(root)->caption);
  driver_.Then([](QWidget* dialog) {
    auto* account = dialog->findChild<QLineEdit*>("edBalAcc");
    account->clear();
    QTest::keyClicks(account, "12a");
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    // The first save reports "12a" and leaves "12" in the field; the second save stores it.
    EXPECT_EQ(account->text().toStdString(), "12");
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
  });
  debcred.mnuEditGroupClick();
  ASSERT_TRUE(driver_.done());
  EXPECT_TRUE(Shown(RecordedMessages::Entry::Kind::kError, "'12a' is not a valid integer value."));
  EXPECT_EQ(debcred.tree().Find(root)->balance_account, 12);
  // The stored number 12 names no account, so the mark comes back.
  EXPECT_TRUE(first_node().data().toString().endsWith(masterdata::kNoBalanceAccountMark)) << "12 is no account";
}

QV_ON_EVERY_BACKEND(GroupTreeWindowTest);

}  // namespace
}  // namespace qv::desktop::test
