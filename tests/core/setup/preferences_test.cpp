// The preferences of tblOption as named fields: shown by the levels in use,
// set all or nothing, the colours in memory following their fields.
#include <gtest/gtest.h>

#include "setup/preferences.h"
#include "support/accounting_fixture.h"
#include "users/users.h"

namespace qv {
namespace {

// Checks the preference editor over tblOption on every engine. PreferenceFields lists the fields
// offered for the open accounting, ReadPreferences gives their current texts, and SetPreferences
// writes a batch of name/value pairs. Values joins the first two into a map by field name, so a
// whole snapshot can be compared before and after a refused change.
class PreferenceFieldsTest : public ::testing::TestWithParam<test::BackendKind> {
 protected:
  std::map<std::string, std::string> Values(accounting::Accounting& acc) {
    const auto fields = setup::PreferenceFields(acc);
    std::map<std::string, std::string> out;
    for (const auto& v : setup::ReadPreferences(acc, fields)) out[v.field->name] = v.text;
    return out;
  }
};

TEST_P(PreferenceFieldsTest, RequirementFlagsFollowTheLevelsInUse) {
  for (const auto& [levels, shown] : std::vector<std::pair<int, std::vector<std::string>>>{
           {3, {"ReqDept"}}, {6, {"ReqDept", "ReqDim1", "ReqDim2", "ReqDim3"}}}) {
    test::OpenAccounting fx(GetParam(), levels);
    std::vector<std::string> flags;
    for (const auto& f : setup::PreferenceFields(fx.acc()))
      if (f.name.starts_with("Req")) flags.push_back(f.name);
    EXPECT_EQ(flags, shown) << levels;
    if (levels == 3) EXPECT_FALSE(setup::SetPreferences(fx.acc(), {{"ReqDim1", "yes"}}));
  }
}

TEST_P(PreferenceFieldsTest, ChangesAreStoredTogetherOrNotAtAll) {
  test::OpenAccounting fx(GetParam());
  auto& acc = fx.acc();
  // Names match whatever their case and values are trimmed: gridstripecol is stored as
  // GridStripeCol and " Ask " as Ask. The stripe colour also updates colours[1] in memory.
  ASSERT_TRUE(setup::SetPreferences(acc, {{"gridstripecol", "255"}, {"ReqDim2", "yes"}, {"WarnTransBudget", " Ask "}}));
  auto values = Values(acc);
  EXPECT_EQ(values["GridStripeCol"], "255");
  EXPECT_EQ(values["ReqDim2"], "yes");
  EXPECT_EQ(values["WarnTransBudget"], "Ask");
  EXPECT_EQ(acc.state.colours[1], 255);

  // One bad value refuses the whole batch, so the valid GridStripeCol 0 sent with it is not stored
  // either.
  auto refused = setup::SetPreferences(acc, {{"GridStripeCol", "0"}, {"BottomMargin", "0"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "BottomMargin: \"0\" is not a whole number from 1 to 99");
  EXPECT_EQ(Values(acc), values);

  // A stored 0 sets the colour in memory back to its default.
  ASSERT_TRUE(setup::SetPreferences(acc, {{"GridStripeCol", "0"}}));
  EXPECT_EQ(acc.state.colours[1], accounting::SavedState::kDefaultColours[1]);

  acc.login.rights_level = accounting::kManageAccounts;
  EXPECT_FALSE(setup::SetPreferences(acc, {{"VoucherDelay", "3"}}));
}

QV_ON_EVERY_BACKEND(PreferenceFieldsTest);

}  // namespace
}  // namespace qv
