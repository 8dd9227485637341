// The setup window's rules without the window: the page guard, the
// preferences stored whole, the requirement boxes and the close check.
#include <gtest/gtest.h>

#include "accounting/accounting.h"
#include "setup/preference_form.h"
#include "setup/setup_rules.h"
#include "support/accounting_fixture.h"
#include "users/users.h"

namespace qv {
namespace {

// An armed guard is checked against the logged-in rights. A first pass by an administrator disarms
// the guard and gives the options record's null requirement flags a stored false, while flags
// already set keep their value. A refused user is logged off and the guard stays armed. With no
// options table open, the verdict is kNoAccounting.
TEST(PageGuardTest, AnAdministratorPassesOnceAndOthersAreLoggedOff) {
  test::OpenAccounting fx(test::BackendKind::Sqlite);
  auto& acc = fx.acc();
  // An options record written before the requirement fields were filled.
  auto& option = acc.table("tblOption");
  option.First();
  option.Edit();
  // ReqDept is left null while ReqDim1 is set. After the check, ReqDept reads false and ReqDim1
  // still reads true, which shows the pass fills only the empty flags.
  option.Clear("ReqDept");
  option.Set("ReqDim1", true);
  option.Post();

  setup::PageGuard guard;
  guard.Arm();
  ASSERT_EQ(acc.login.rights_level, accounting::kAdministration);
  // This first check is the only one that reads the rights: it disarms the guard, so the check
  // below by a lower level still returns kAllowed.
  EXPECT_EQ(guard.Check(acc), setup::GuardVerdict::kAllowed);
  EXPECT_FALSE(guard.armed());
  option.First();
  EXPECT_FALSE(option.IsNull("ReqDept"));
  EXPECT_FALSE(option.AsBool("ReqDept"));
  EXPECT_TRUE(option.AsBool("ReqDim1"));
  // Later changes ask nothing, whoever is logged in by then.
  acc.login.rights_level = accounting::kManageAccounts;
  EXPECT_EQ(guard.Check(acc), setup::GuardVerdict::kAllowed);

  // Re-arming makes the next check read the rights again, and kManageAccounts is refused as not an
  // administrator.
  guard.Arm();
  EXPECT_EQ(guard.Check(acc), setup::GuardVerdict::kNotAdministrator);
  EXPECT_EQ(setup::GuardText(setup::GuardVerdict::kNotAdministrator),
            "You must have administrator rights\nto enter this page");
  // A refusal logs the user off but keeps the guard armed, so every later check is refused the
  // same way until someone passes.
  EXPECT_FALSE(acc.login.LoggedIn());
  EXPECT_TRUE(guard.armed());
  EXPECT_EQ(guard.Check(acc), setup::GuardVerdict::kNotAdministrator);

  // The rights are restored to administrator here, so the kNoAccounting verdict below comes only
  // from the closed options table, and the guard stays armed.
  acc.login.user_no = 0;
  acc.login.rights_level = accounting::kAdministration;
  acc.table("tblOption").Close();
  EXPECT_EQ(guard.Check(acc), setup::GuardVerdict::kNoAccounting);
  EXPECT_TRUE(guard.armed());
}

// Worked cases: 2 levels show no box, 3 show the first, 5 show three and 6 show all four. The
// budget warning is off for mode 0 and on for modes 1 and 2.
TEST(RequirementBoxesTest, FollowTheLevelsInUse) {
  using Boxes = std::array<bool, 4>;
  EXPECT_EQ(setup::RequirementBoxesShown(2), (Boxes{false, false, false, false}));
  EXPECT_EQ(setup::RequirementBoxesShown(3), (Boxes{true, false, false, false}));
  EXPECT_EQ(setup::RequirementBoxesShown(5), (Boxes{true, true, true, false}));
  EXPECT_EQ(setup::RequirementBoxesShown(6), (Boxes{true, true, true, true}));
  EXPECT_EQ(setup::RequirementCaption("Project"), "Project field is required for result accounts.");
  EXPECT_FALSE(setup::BudgetWarningEnabled(0));
  EXPECT_TRUE(setup::BudgetWarningEnabled(1));
  EXPECT_TRUE(setup::BudgetWarningEnabled(2));
}

// Each case runs once per database backend through the QV_ON_EVERY_BACKEND instantiation below.
class PreferenceFormTest : public ::testing::TestWithParam<test::BackendKind> {};

// The form is read, changed in each group of fields, stored and read back. The stored colours also
// become the running state's colours, while colours left alone keep their defaults, and the
// options record is stamped with the user who stored it.
TEST_P(PreferenceFormTest, StoredWholeAndReadBackWithTheColoursInForce) {
  test::OpenAccounting fx(GetParam());
  auto& acc = fx.acc();
  auto p = setup::ReadPreferenceForm(acc);
  EXPECT_EQ(p.bottom_margin, 10);
  EXPECT_EQ(p.report_paper, 2);
  p.first_trans_deb = 1;
  p.required = {true, false, true, false};
  p.check_trans_budget = 1;
  p.warn_trans_budget = "Ingen budsjett på denne kontoen";
  p.voucher_delay = 5;
  p.bottom_margin = 15;
  p.colours[setup::kGridBalance] = 0x00FF00;
  ASSERT_TRUE(setup::StorePreferenceForm(acc, p));
  // Preferences compare field by field, so an equal read-back shows that every changed field
  // reached the database.
  EXPECT_EQ(setup::ReadPreferenceForm(acc), p);
  EXPECT_EQ(acc.state.colours[setup::kGridBalance], 0x00FF00);
  EXPECT_EQ(acc.state.colours[setup::kRepStripe], accounting::SavedState::kDefaultColours[setup::kRepStripe]);
  auto& option = acc.table("tblOption");
  option.First();
  EXPECT_EQ(option.AsInt("ModifiedUser"), acc.login.user_no);
}

// A store with any value out of range fails as a whole. The same holds for valid values stored
// without administrator rights, which return the rights warning as the error.
TEST_P(PreferenceFormTest, RefusedValuesStoreNothing) {
  test::OpenAccounting fx(GetParam());
  auto& acc = fx.acc();
  const auto stored = setup::ReadPreferenceForm(acc);
  struct Case {
    const char* what;
    std::function<void(setup::Preferences&)> change;
  };
  for (const auto& c : std::vector<Case>{
           {"margin 0", [](auto& p) { p.bottom_margin = 0; }},
           {"margin 100", [](auto& p) { p.bottom_margin = 100; }},
           {"delay 256", [](auto& p) { p.voucher_delay = 256; }},
           {"budget mode 3", [](auto& p) { p.check_trans_budget = 3; }},
           {"first type 2", [](auto& p) { p.first_trans_deb = 2; }},
           {"warning of 51", [](auto& p) { p.warn_trans_budget = std::string(51, 'x'); }},
           {"control character", [](auto& p) { p.warn_trans_budget = "a\tb"; }},
           {"colour", [](auto& p) { p.colours[0] = -1; }},
       }) {
    auto p = stored;
    // The valid delay of 7 rides along with each bad value, so an unchanged read-back proves that
    // a refusal writes none of the fields, not just the bad one.
    p.voucher_delay = 7;
    c.change(p);
    auto refused = setup::StorePreferenceForm(acc, p);
    EXPECT_FALSE(refused) << c.what;
    EXPECT_EQ(setup::ReadPreferenceForm(acc), stored) << c.what;
  }
  // Valid values with too few rights are still refused.
  acc.login.rights_level = accounting::kManageAccounts;
  auto p = stored;
  p.voucher_delay = 7;
  auto refused = setup::StorePreferenceForm(acc, p);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), accounting::RightsWarningText());
  EXPECT_EQ(setup::ReadPreferenceForm(acc), stored);
}

QV_ON_EVERY_BACKEND(PreferenceFormTest);

// RunCloseCheck asks about each pending table in order: Yes posts it, No cancels it and Cancel
// stops. It returns -1 when the window may close, or otherwise the page of the table where it
// stopped.
TEST(CloseCheckTest, YesPostsNoCancelsAndCancelStaysOnThePage) {
  std::vector<std::string> done;
  // Builds a pending table whose post and cancel only log into done. The posts flag decides
  // whether the post succeeds.
  auto pending = [&](const char* table, int page, bool posts) {
    return setup::PendingChanges{table, page,
                                 [&done, table, posts] {
                                   done.push_back(std::string("post ") + table);
                                   return posts;
                                 },
                                 [&done, table] { done.push_back(std::string("cancel ") + table); }};
  };
  const std::vector<setup::PendingChanges> both{pending("User", 4, true), pending("Assignments", 5, true)};
  std::vector<std::string> asked;
  // Returns an asker that logs each question and hands out the scripted answers one by one, front
  // first.
  auto answering = [&asked](std::vector<setup::Answer> answers) {
    return [&asked, answers](const std::string& question) mutable {
      asked.push_back(question);
      auto answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    };
  };
  // Yes posts User. Cancel on Assignments then stops on its page 5, after a question that names
  // the table.
  EXPECT_EQ(setup::RunCloseCheck(both, answering({setup::Answer::kYes, setup::Answer::kCancel})), 5);
  EXPECT_EQ(done, std::vector<std::string>{"post User"});
  EXPECT_EQ(asked.back(), "Changes in the Assignments table have not been posted\nDo you want to post the changes??");

  done.clear();
  // Cancel on the first table returns its page 4 with nothing posted or cancelled.
  EXPECT_EQ(setup::RunCloseCheck(both, answering({setup::Answer::kCancel})), 4);
  EXPECT_TRUE(done.empty());
  // No cancels User and Yes posts Assignments. With both tables settled, -1 lets the window close.
  EXPECT_EQ(setup::RunCloseCheck(both, answering({setup::Answer::kNo, setup::Answer::kYes})), -1);
  EXPECT_EQ(done, (std::vector<std::string>{"cancel User", "post Assignments"}));

  // A refused post keeps the window open on its page.
  EXPECT_EQ(setup::RunCloseCheck({pending("Assignments", 5, false)}, answering({setup::Answer::kYes})), 5);
}

}  // namespace
}  // namespace qv
