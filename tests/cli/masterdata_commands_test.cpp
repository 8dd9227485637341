// Accounts, debtors/creditors and dimension records through quorvant-cli:
// the editors' checks and messages, and nothing stored for a refused record.
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"

namespace {

// Each test starts from the `demo` accounting. Every Cli call runs in the same folder, so each
// step sees the records left by the steps before it.
class MasterDataCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Cli("demo").status, 0); }

  // Logged in as the first administrator.
  qv::test::CliRun Cli(const std::string& args) { return folder_.Cli(args, "QUORVANT_PASSWORD=vomek"); }

  // Checks both the exit status and a piece of the output; on failure it prints the args so the
  // failing step can be found.
  void ExpectOutput(const std::string& args, int status, const std::string& text) {
    const auto run = Cli(args);
    EXPECT_EQ(run.status, status) << args << "\n" << run.out;
    EXPECT_NE(run.out.find(text), std::string::npos) << args << "\n" << run.out;
  }

  qv::test::CliFolder folder_;
};

// The steps depend on their order. 4000 must exist before the duplicate add is refused. The edit
// renumbers 4000 to 4010, so the later edit of 4000 finds no account. Editor refusals exit 1;
// unknown options and bad option values exit 2.
TEST_F(MasterDataCommandsTest, AccountsAreCheckedAsTheWindowChecksThem) {
  const struct {
    std::string args;
    int status;
    std::string text;
  } steps[] = {
      {"account-add --no=123 --name=Goods --foreign-name=Varer --group=4", 1, "Account numbers must have 4 digits!"},
      {"account-add --no=12a4 --name=Goods --foreign-name=Varer", 1, "Illegal number!"},
      {"account-add --no=4000 --foreign-name=Varer", 1, "Enter a English Account Name!"},
      {"account-edit 123 --name=X", 1, "There is no account 123"},
      {"account-add --no=4000 --name=Goods --foreign-name=Varer --group=4", 0,
       "Added account 4000 Goods (Result account)"},
      {"account-add --no=4000 --name=Again --foreign-name=Igjen", 1, "Account number is already in use!"},
      {"account-add --no=1920 --name=Bank --foreign-name=Bank --group=1 --opening=1500", 0,
       "Added account 1920 Bank (Balance account)"},
      {"account-edit 1920 --name=Bank", 0, "Unchanged account 1920"},
      {"account-edit 4000 --opening=100", 1, "The opening balance can only be changed on a balance account"},
      {"account-edit 4000 --group=77", 1, "Account group 77 does not exist."},
      {"account-edit 4000 --no=4010 --description=Trade", 0, "Changed account 4010 Goods"},
      {"account-edit 4000 --name=Gone", 1, "There is no account 4000"},
      {"account-add --no=4020 --nme=Typo", 2, "unknown option --nme"},
      {"account-add --no=4020 --group=four", 2, "--group needs a whole number, not four"},
  };
  for (const auto& s : steps) ExpectOutput(s.args, s.status, s.text);
}

// *2345 is stored as -2345, so a later add of 2345 clashes with it. The dim2 key ab12 is shown as
// AB12. Department 100 is refused as in use in the demo accounting. dim4 is not one of the
// accepted levels.
TEST_F(MasterDataCommandsTest, DebtorsAndDimensions) {
  const struct {
    std::string args;
    int status;
    std::string text;
  } steps[] = {
      {"debcred-add --no=*2345 --name=Supplier --group=2", 0, "Added debtor/creditor *2345 Supplier (stored as -2345)"},
      {"debcred-add --no=2345 --name=Again", 1, "Debitor/creditor number is already in use!"},
      {"debcred-add --no=12 --name=Short", 1, "Debitor/creditor numbers must have 4 digits!"},
      {"debcred-add --no=3456", 1, "Enter a Debitor/creditor Name!"},
      {"debcred-edit 2345 --city=Bergen", 0, "Changed debtor/creditor *2345"},
      {"debcred-edit *3456 --city=Oslo", 1, "There is no debtor/creditor *3456"},
      {"dim-add dim2 --key=ab12 --name=Widget --foreign-name=Dings", 0, "Added Product AB12 Widget"},
      {"dim-add dim2 --key=abc --name=Short --foreign-name=Kort", 1, "Product records must have 4 characters!"},
      {"dim-add 3 --key=12ab --name=P --foreign-name=P", 1, "Please type a valid Project number"},
      {"dim-add dept --key=100 --name=Admin --foreign-name=Adm", 1, "Department number is already in use!"},
      {"dim-edit dim2 AB12 --foreign-name=Dingser", 0, "Changed Product AB12"},
      {"dim-add dim4 --key=1", 2, "LEVEL is dept, dim1, dim2, dim3 or 2..5"},
  };
  for (const auto& s : steps) ExpectOutput(s.args, s.status, s.text);
  // The refused ones left nothing behind.
  ExpectOutput("dim-edit dim2 ABC --name=X", 1, "There is no record ABC on this level");
  ExpectOutput("debcred-edit 12 --name=X", 1, "There is no debtor/creditor 12");
}

}  // namespace
