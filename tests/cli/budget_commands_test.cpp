// Budgets through quorvant-cli: a file of lines sets a version, show prints
// it back in the same form, copy moves a version, and a bad file stores
// nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "cli_runner.h"

namespace {

// Drives the budget commands through the CLI, with a fresh demo accounting for each test. SetUp
// adds the accounts 1920, 3000 and 4000. Every Cli call passes the password in the environment,
// and File writes a numbered input file into the test folder. The tests set a version from a file,
// read it back with budget-show and copy it to another version. They also check that refused
// files, options and combinations leave both the budget list and the chosen budget saved in
// tblSave as they were.
class BudgetCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Cli("demo").status, 0);
    ASSERT_EQ(Cli("account-add --no=1920 --name=Bank --foreign-name=Bank --group=1").status, 0);
    ASSERT_EQ(Cli("account-add --no=3000 --name=Sales --foreign-name=Salg --group=3").status, 0);
    ASSERT_EQ(Cli("account-add --no=4000 --name=Goods --foreign-name=Varer --group=4").status, 0);
  }

  qv::test::CliRun Cli(const std::string& args) { return folder_.Cli(args, "QUORVANT_PASSWORD=vomek"); }

  // The counter gives budget1.txt, budget2.txt and so on, so files made within one test never
  // overwrite each other.
  std::string File(const std::string& text) {
    const std::string path = folder_.dir() + "/budget" + std::to_string(++files_) + ".txt";
    std::ofstream(path) << text;
    return path;
  }

  qv::test::CliFolder folder_;
  int files_ = 0;
};

TEST_F(BudgetCommandsTest, AFileSetsAVersionThatShowPrintsBack) {
  // One line has an account with one amount and the other has an account with thirteen;
  // budget-show must print both back exactly, without the comment line.
  const std::string lines = "3000;-1000.5\n4000;250;10;20;30;40;50;60;70;80;90;100;110;120\n";
  const auto file = File("# sales office\n" + lines);
  // Without --name and --foreign-name the set is refused with status 1, and that run must store
  // nothing before the complete run below.
  auto run = Cli("budget-set " + file + " --dept=100 --version=2");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("Enter a English Budget description!"), std::string::npos) << run.out;

  run = Cli("budget-set " + file + " --dept=100 --version=2 --name=Admin --foreign-name=Adm --responsible=Kari");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Added budget --dept=100: 2 line(s) of version #2 set"), std::string::npos) << run.out;
  run = Cli("budget-show --dept=100 --version=2");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, lines);

  run = Cli("budget-copy 2 1 --dept=100");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Changed budget --dept=100: version #2 copied into #1"), std::string::npos) << run.out;
  EXPECT_EQ(Cli("budget-show --dept=100 --version=1").out, lines);
  // The list shows the current version's total: version 1 now holds the amounts.
  run = Cli("budgets");
  EXPECT_NE(run.out.find("Admin"), std::string::npos) << run.out;
  // -750.50 is -1000.5 plus 250, the first amount of the 4000 line.
  EXPECT_NE(run.out.find("-750.50"), std::string::npos) << run.out;
}

TEST_F(BudgetCommandsTest, ABadFileOrCombinationStoresNothing) {
  const struct {
    std::string text;
    std::string message;
  } files[] = {
      {"3000;abc\n", "line 1: 'abc' is not a valid floating point value"},
      {"3000;1\n1920;5\n", "line 2: account 1920 is no result account of this accounting"},
      {"3000;1;2\n", "line 1: a line holds account;amount"},
      {"3000;1;2;3;4;5;6;7;8;9;10;11;12;x\n", "line 1: 'x' is not a valid floating point value"},
  };
  // Content errors exit 2 and name the failing line; the dimension and descriptions are valid
  // here, so only the file is at fault.
  for (const auto& f : files) {
    const auto run = Cli("budget-set " + File(f.text) + " --dept=100 --name=A --foreign-name=B");
    EXPECT_EQ(run.status, 2) << f.text << run.out;
    EXPECT_NE(run.out.find(f.message), std::string::npos) << run.out;
  }
  const struct {
    std::string args;
    int status;
    std::string message;
  } runs[] = {
      {"budget-set " + File("3000;1\n") + " --name=A --foreign-name=B", 1,
       "You cannot continue with NO budget dimensions selected!"},
      {"budget-set " + File("3000;1\n") + " --dept=999 --name=A --foreign-name=B", 1, "Department 999 not found!"},
      {"budget-set " + File("3000;1\n") + " --dept=100 --version=5", 2, "--version is a budget version from 1 to 4"},
      {"budget-show --dept=100", 1, "There is no budget for --dept=100"},
      {"budget-copy 1 2 --dept=100", 1, "There is no budget for --dept=100"},
      {"budget-copy 1 9 --dept=100", 2, "FROM and TO are budget versions from 1 to 4"},
  };
  // A missing dimension, an unknown department and an absent budget exit 1, while versions out of
  // range exit 2; show and copy fail because nothing was stored above.
  for (const auto& r : runs) {
    const auto run = Cli(r.args);
    EXPECT_EQ(run.status, r.status) << r.args << "\n" << run.out;
    EXPECT_NE(run.out.find(r.message), std::string::npos) << r.args << "\n" << run.out;
  }
  const auto list = Cli("budgets");
  EXPECT_EQ(list.out.find('\n'), list.out.size() - 1) << list.out;  // the heading alone
}

TEST_F(BudgetCommandsTest, AmountsArePlainDecimalsAndTheFileARegularFile) {
  // Each amount is refused whole, including hex, exponent, inf, nan and comma-decimal forms.
  for (const char* amount : {"0x10", "1e3", "inf", "nan", "1.2.3", "--1", "+-1", "1,5", ".", "-", "12a"}) {
    const auto run = Cli("budget-set " + File(std::string("3000;") + amount + "\n") + " --dept=100 --name=A --foreign-name=B");
    EXPECT_EQ(run.status, 2) << amount << "\n" << run.out;
    EXPECT_NE(run.out.find(std::string("'") + amount + "' is not a valid floating point value"), std::string::npos)
        << run.out;
  }
  // The test folder itself is passed as the file and must be refused.
  const auto folder = Cli("budget-set " + folder_.dir() + " --dept=100 --name=A --foreign-name=B");
  EXPECT_EQ(folder.status, 2) << folder.out;
  EXPECT_NE(folder.out.find("is a folder, not a file"), std::string::npos) << folder.out;
  EXPECT_EQ(Cli("budgets").out.find("\n"), Cli("budgets").out.size() - 1);  // nothing stored

  // A leading plus, a missing leading digit and a trailing dot are accepted; the second 4000 line
  // replaces the first, so show prints 4000;7, and 3000;10 without the plus.
  const auto set = Cli("budget-set " + File("3000;+10\n4000;-.5\n4000;7.\n") + " --dept=100 --name=A --foreign-name=B");
  ASSERT_EQ(set.status, 0) << set.out;
  EXPECT_EQ(Cli("budget-show --dept=100 --version=1").out, "3000;10\n4000;7\n");

  // A refused change leaves the budget the windows have chosen as it was.
  const auto chosen_budget = [&] {
    // Joins every Bud field of the saved window state as "name":value; pairs, so the whole chosen
    // budget compares as one string.
    const std::string saved = Cli("dump tblSave").out;
    std::string fields;
    const std::regex bud("\"Bud[A-Za-z0-9]*\":[^,}]*");
    for (std::sregex_iterator it(saved.begin(), saved.end(), bud), end; it != end; ++it) fields += it->str() + ";";
    return fields;
  };
  const auto chosen = chosen_budget();
  // The successful set for department 100 made it the chosen budget; the refused sets for
  // department 200 must not move it.
  EXPECT_NE(chosen.find("\"BudDept\":100;"), std::string::npos) << chosen;
  // One refusal of each kind: a non-result account, a bad amount and a folder.
  for (const auto& file : {File("3000;1\n1920;5\n"), File("3000;0x10\n"), folder_.dir()}) {
    const auto run = Cli("budget-set " + file + " --dept=200 --name=A --foreign-name=B");
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_EQ(chosen_budget(), chosen) << file;
  }
}

}  // namespace
