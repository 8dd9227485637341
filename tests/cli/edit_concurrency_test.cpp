// Two workstations changing one master record at the same moment: each edit
// changes a different field, so a store that overwrote the other's change
// unseen would show as a lost field. Either both edits are kept or one is
// refused with the "changed by another user" message, never a silent loss.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "post_cli_support.h"

namespace {

constexpr int kRounds = 8;
constexpr const char* kChanged = "The record was changed by another user. Reload it and apply your change again.";

struct EditCase {
  const char* name;
  const char* edit;   // the command with the record's key
  const char* table;  // dump letter
  const char* key;    // the record's "No" in the dump
  const char* ready;  // a line for `load` making the record ready for its editor
  const char* first_field;
  const char* first_option;
  const char* second_field;
  const char* second_option;
};

const EditCase kCases[] = {
    {"Account", "account-edit 3100", "A", "3100",
     "{\"No\":3100,\"NativeName\":\"Goods\",\"ForeignName\":\"Varer\",\"Balance\":false}", "NativeName", "name",
     "Description", "description"},
    {"DebCred", "debcred-edit 1234", "L", "-1234", "{\"No\":-1234,\"Name\":\"Customer\",\"Balance\":true}", "Name",
     "name", "City", "city"},
};

// The value of `field` in the dumped record with "No" `key`.
std::string DumpedField(const qv::test::PostCli& cli, const EditCase& c, const std::string& field) {
  const auto dump = cli.Run(std::string("dump ") + c.table);
  std::smatch line;
  const std::regex record("\\{\"No\":" + std::string(c.key) + ",[^\n]*");
  if (!std::regex_search(dump.out, line, record)) return "<no record " + std::string(c.key) + ">";
  std::smatch value;
  const std::string text = line.str();
  if (!std::regex_search(text, value, std::regex("\"" + field + "\":\"([^\"]*)\""))) return "<no " + field + ">";
  return value[1];
}

void EditFromTwoProcesses(const qv::test::PostCli& cli) {
  auto setup = cli.Setup();
  ASSERT_EQ(setup.status, 0) << setup.out;
  int refused = 0;
  int edits = 0;
  for (const auto& c : kCases) {
    const auto ready = cli.Run(std::string("load ") + c.table + " '" + cli.Write("ready.jsonl", c.ready) + "'");
    ASSERT_EQ(ready.status, 0) << ready.out;
    // A round whose two processes did not run at the same time proves
    // nothing and is run again; too many of those fail the test.
    int overlapped = 0;
    for (int round = 0; overlapped < kRounds; ++round) {
      ASSERT_LT(round, 3 * kRounds) << "the two editing processes kept running one after the other";
      const std::string first = "First" + std::to_string(round);
      const std::string second = "Second" + std::to_string(round);
      const std::string before_first = DumpedField(cli, c, c.first_field);
      const std::string before_second = DumpedField(cli, c, c.second_field);
      const auto together =
          cli.RunTogether({cli.Command(std::string(c.edit) + " --" + c.first_option + "=" + first),
                           cli.Command(std::string(c.edit) + " --" + c.second_option + "=" + second)});
      overlapped += together.overlapped;
      const auto& run_a = together.runs.at(0);
      const auto& run_b = together.runs.at(1);
      SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round) + "\n" + run_a.out + run_b.out);
      for (const auto* run : {&run_a, &run_b}) {
        ASSERT_TRUE(run->status == 0 || run->status == 1);
        if (run->status == 1) EXPECT_NE(run->out.find(kChanged), std::string::npos);
      }
      ASSERT_FALSE(run_a.status == 1 && run_b.status == 1) << "one of two edits must get through";
      refused += (run_a.status == 1) + (run_b.status == 1);
      edits += 2;
      EXPECT_EQ(DumpedField(cli, c, c.first_field), run_a.status == 0 ? first : before_first);
      EXPECT_EQ(DumpedField(cli, c, c.second_field), run_b.status == 0 ? second : before_second);
    }
  }
  std::printf("%d of %d concurrent edits were refused\n", refused, edits);
}

TEST(EditConcurrency, SqliteNeverLosesAnEdit) { EditFromTwoProcesses(qv::test::PostCli("", "DEM0126")); }

TEST(EditConcurrency, PostgresNeverLosesAnEdit) {
  const std::string server = qv::test::TestServer();
  if (server.empty()) GTEST_SKIP() << "QV_TEST_PG is not set";
  EditFromTwoProcesses(qv::test::PostCli(server, "DEM0126"));
}

}  // namespace
