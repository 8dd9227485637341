// Every command that writes to an accounting, run as a user of each rights
// level: refused below the level the command needs, carried out at it and
// above. The rights are the core's, so the command line cannot pass them by.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli_runner.h"

namespace {

struct WriteCommand {
  const char* args;           // "{n}" stands for the level, so each run writes a record of its own
  int level;                  // the lowest rights level that may run it
  const char* tables;         // the letters of the tables it writes
  int ran = 0;                // its exit status when it ran
  const char* ran_text = "";  // what it prints when it ran, where the status alone cannot tell
};

// From no access (0) to administration (4).
const char* const kUsers[] = {"NOACCESS", "BROWSER", "CLERK", "BOOKKEEPER", "MANAGER"};

const WriteCommand kCommands[] = {
    // The demo's debtor/creditor groups have no collective account yet, so a
    // recalculation that runs ends with its error list.
    {"recalc", 1, "ALDH", 1},
    {"post '{dir}/vouchers{n}.csv'", 2, "VTX"},
    {"rate-set EUR 1{n}01 0.1{n} 100", 3, "C"},
    {"account-add --no=40{n}0 --name=Goods{n} --foreign-name=Varer{n} --group=4", 3, "A"},
    {"account-edit 1920 --name=Bank{n}", 3, "A"},
    {"debcred-add --no=*5{n}00 --name=Supplier{n} --group=2", 3, "L"},
    {"debcred-edit 1200 --city=City{n}", 3, "L"},
    {"dim-add dept --key=7{n}0 --name=Dept{n} --foreign-name=Avd{n}", 3, "D"},
    {"dim-edit dept 600 --name=Admin{n}", 3, "D"},
    {"load A '{dir}/account{n}.jsonl'", 4, "A"},
    {"--yes purge-texts", 4, "X"},
    {"import-masters accounts '{dir}/import{n}.txt'", 4, "A"},
    {"clean-export-groups", 4, "E"},
    {"options --set VoucherDelay={n}", 4, "O"},
    {"budget-set '{dir}/budget.txt' --dept=600 --version=1 --name=Admin --foreign-name=Adm", 3, "BF"},
    {"budget-copy 1 2 --dept=600", 3, "BF"},
    {"backup '{dir}/backup{n}'", 1, ""},
    {"--yes restore '{dir}/backup{n}'", 3, "AV"},
    // There is no file to import: past the rights check the reading fails.
    {"--yes movements-import --office 02 --month 1 '{dir}'", 3, "VT", 2, "Cannot open transfer file"},
    // Past the rights check the recalculation fails for the groups' collective accounts.
    {"--yes lock-month", 3, "ALT", 1, "was not locked"},
    {"--yes plan-import '{dir}/plan' --office 02", 3, "A"},
    {"--yes year-end create", 4, ""},
};

std::string Expand(std::string text, int level, const std::string& dir) {
  for (std::string::size_type at; (at = text.find("{n}")) != std::string::npos;)
    text.replace(at, 3, std::to_string(level));
  for (std::string::size_type at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

class RightsMatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Admin("demo").status, 0);
    const std::string& dir = folder_.dir();
    Write("users.jsonl",
          "{\"No\":11,\"UserID\":\"NOACCESS\",\"Password\":\"pw\"}\n"
          "{\"No\":12,\"UserID\":\"BROWSER\",\"Password\":\"pw\",\"RightsBrowse\":true}\n"
          "{\"No\":13,\"UserID\":\"CLERK\",\"Password\":\"pw\",\"RightsVouchers\":true,\"RightsBrowse\":true}\n"
          "{\"No\":14,\"UserID\":\"BOOKKEEPER\",\"Password\":\"pw\",\"RightsAccounts\":true,\"RightsVouchers\":true,"
          "\"RightsBrowse\":true}\n"
          "{\"No\":15,\"UserID\":\"MANAGER\",\"Password\":\"pw\",\"RightsAdmin\":true,\"RightsAccounts\":true,"
          "\"RightsVouchers\":true,\"RightsBrowse\":true}\n");
    for (const char* setup :
         {"load U '{dir}/users.jsonl'", "account-add --no=1920 --name=Bank --foreign-name=Bank --group=1",
          "account-add --no=3000 --name=Sales --foreign-name=Salg --group=4",
          "debcred-add --no=*1200 --name=Customer --group=2",
          "dim-add dept --key=600 --name=Admin --foreign-name=Adm"}) {
      const auto run = Admin(Expand(setup, 0, dir));
      ASSERT_EQ(run.status, 0) << setup << "\n" << run.out;
    }
    for (const char* folder : {"plan", "backup1", "backup2", "backup3", "backup4"})
      std::filesystem::create_directories(dir + "/" + folder);
    // The branch office's chart for plan-import; the office used afterwards is the main one again.
    for (const char* setup : {"--office 02 demo", "--office 02 plan-export '{dir}/plan'", "--office 01 info"}) {
      const auto run = Admin(Expand(setup, 0, dir));
      ASSERT_EQ(run.status, 0) << setup << "\n" << run.out;
    }
    Write("budget.txt", "3000;-500\n");
    for (int n = 0; n < 5; ++n) {
      const std::string key = std::to_string(n);
      Write("vouchers" + key + ".csv",
            "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n"
            "v" +
                key + ";1503;3;;Sale " + key + ";1920;;;;;1" + key +
                ";\n"
                "v" +
                key + ";1503;3;;Sale " + key + ";3000;100;;;;;1" + key + "\n");
      Write("account" + key + ".jsonl", "{\"No\":50" + key + "0,\"NativeName\":\"Loaded\",\"Balance\":true}\n");
      Write("import" + key + ".txt", "No\tName\n60" + key + "0\tImported\n");
    }
  }

  qv::test::CliRun Admin(const std::string& args) { return folder_.Cli(args, "QUORVANT_PASSWORD=vomek"); }
  qv::test::CliRun As(const std::string& user, const std::string& args) {
    return folder_.Cli("--user " + user + " " + args, "QUORVANT_PASSWORD=pw");
  }
  // The dumps of the tables named by their letters.
  std::string Snapshot(const std::string& tables) {
    std::string all;
    for (char table : tables) all += Admin(std::string("dump ") + table).out;
    return all;
  }
  void Write(const std::string& name, const std::string& content) {
    std::ofstream(folder_.dir() + "/" + name) << content;
  }

  qv::test::CliFolder folder_;
};

TEST_F(RightsMatrixTest, EachWriteCommandNeedsItsLevel) {
  for (const auto& command : kCommands) {
    for (int level = 0; level < 5; ++level) {
      const std::string args = Expand(command.args, level, folder_.dir());
      const std::string before = level < command.level ? Snapshot(command.tables) : "";
      const auto run = As(kUsers[level], args);
      SCOPED_TRACE(std::string(kUsers[level]) + ": " + args + "\n" + run.out);
      if (level >= command.level) {
        EXPECT_EQ(run.status, command.ran);
        EXPECT_NE(run.out.find(command.ran_text), std::string::npos);
      } else {
        EXPECT_EQ(run.status, 1);  // refused by a rule
        if (*command.ran_text) EXPECT_EQ(run.out.find(command.ran_text), std::string::npos);
        EXPECT_TRUE(Snapshot(command.tables) == before) << "a refused command changed data";
      }
    }
  }
}

}  // namespace
