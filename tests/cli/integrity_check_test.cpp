// `check --integrity`: the engine's own check with our collations, and the
// ledger's consistency checks, on both engines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "cli_runner.h"
#include "db/database.h"
#include "post_cli_support.h"

namespace {

using qv::test::PostCli;

class IntegrityCheck : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgres") {
      server_ = qv::test::TestServer();
      if (server_.empty()) GTEST_SKIP() << "no test server (QV_TEST_PG)";
    }
    cli_ = std::make_unique<PostCli>(server_, GetParam() == "postgres" ? "DEM0226" : "DEM0126");
    auto setup = cli_->Setup();
    ASSERT_EQ(setup.status, 0) << setup.out;
  }

  std::string server_;
  std::unique_ptr<PostCli> cli_;
};

TEST_P(IntegrityCheck, ReportsVouchersWithoutLinesLinesWithoutVouchersImbalanceAndDuplicateNumbers) {
  auto clean = cli_->Run("check --integrity");
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_NE(clean.out.find("ok: 0 finding(s) in the database"), std::string::npos) << clean.out;
  if (GetParam() == "postgres") {
    EXPECT_NE(clean.out.find("note: the amcheck extension is not installed"), std::string::npos) << clean.out;
    // With the extension every index is verified, the name collation's too.
    const std::string admin =
        std::regex_replace(std::getenv("QV_TEST_PG"), std::regex("dbname=\\S+"), "dbname=VIDoredozi");
    qv::db::Database::OpenPostgres(admin)->backend().Exec("CREATE EXTENSION IF NOT EXISTS amcheck");
    const auto checked = cli_->Run("check --integrity");
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_EQ(checked.out.find("amcheck"), std::string::npos) << checked.out;
  }

  // Vouchers 1 and 5 are sound in themselves; 2 has no lines, 3 no header,
  // 4 is off by one cent and 5 is stored twice.
  const std::string header = "\"Period\":3,\"Date\":783}\n";
  ASSERT_EQ(cli_->Run("load V '" +
                      cli_->Write("v.jsonl", "{\"No\":1," + header + "{\"No\":2," + header + "{\"No\":4," + header +
                                                 "{\"No\":5," + header + "{\"No\":5," + header) +
                      "'")
                .status,
            0);
  std::string lines;
  int line_no = 0;
  auto line = [&](int voucher, int account, double sum, bool debit) {
    lines += "{\"No\":" + std::to_string(++line_no) + ",\"VoucherNo\":" + std::to_string(voucher) +
             ",\"AccNo\":" + std::to_string(account) + ",\"Period\":3,\"Date\":783,\"Sum\":" + std::to_string(sum) +
             ",\"Options\":" + (debit ? "128" : "0") + "}\n";
  };
  for (int voucher : {1, 3, 5}) {
    line(voucher, 1920, 10, true);
    line(voucher, 3000, 10, false);
  }
  line(4, 1920, 10, true);
  line(4, 3000, 9.99, false);
  auto loaded = cli_->Run("load T '" + cli_->Write("t.jsonl", lines) + "'");
  ASSERT_EQ(loaded.status, 0) << loaded.out;

  const auto run = cli_->Run("check --integrity");
  EXPECT_EQ(run.status, 1) << run.out;
  for (const char* finding :
       {"ledger: Voucher 2 has no transaction lines\n", "ledger: Voucher 3: 2 transaction line(s) without a voucher\n",
        "ledger: Voucher 4 does not balance: debit - credit = 0.01\n",
        "ledger: Voucher number 5 is used by 2 vouchers\n", "damaged: 0 finding(s) in the database"})
    EXPECT_NE(run.out.find(finding), std::string::npos) << finding << "\n" << run.out;
  EXPECT_EQ(run.out.find("Voucher 1 "), std::string::npos) << run.out;
}

TEST_P(IntegrityCheck, AnIndexCheckTheRoleMayNotRunIsANoteNotAFinding) {
  if (GetParam() != "postgres") GTEST_SKIP() << "the index check is the server's";
  const std::string admin =
      std::regex_replace(std::getenv("QV_TEST_PG"), std::regex("dbname=\\S+"), "dbname=VIDoredozi");
  auto db = qv::db::Database::OpenPostgres(admin);
  db->backend().Exec("CREATE EXTENSION IF NOT EXISTS amcheck");
  // A role that may use the tables but not amcheck's functions, which the
  // extension keeps from everyone but superusers.
  db->backend().Exec(
      "DO $$ BEGIN CREATE ROLE qv_clerk LOGIN PASSWORD 'clerk-pw'; EXCEPTION WHEN duplicate_object THEN NULL; END $$");
  db->backend().Exec("GRANT USAGE, CREATE ON SCHEMA public TO qv_clerk");
  db->backend().Exec("GRANT ALL ON ALL TABLES IN SCHEMA public TO qv_clerk");
  db->backend().Exec("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO qv_clerk");
  const std::string port = std::regex_replace(server_, std::regex(".*:"), "");
  PostCli clerk("qv_clerk@127.0.0.1:" + port, "DEM0226");
  const std::string passfile = clerk.Write("pgpass", "127.0.0.1:" + port + ":*:qv_clerk:clerk-pw\n");
  std::filesystem::permissions(passfile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto run = PostCli::Finish(::popen(("PGPASSFILE='" + passfile + "' " + clerk.Command("check --integrity")).c_str(), "r"));
  // The ledger's own findings (other tests share the accounting) are counted
  // apart; the database has none.
  EXPECT_NE(run.status, 3) << run.out;
  EXPECT_NE(run.out.find("note: this role may not run the amcheck extension's index check"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(": 0 finding(s) in the database ("), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("database: index"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Engines, IntegrityCheck, ::testing::Values("sqlite", "postgres"));

// The stock sqlite3 tool cannot check our file (it lacks the name collation);
// the command can, and finds indexes that no longer match their table.
TEST(IntegrityCheckSqlite, FindsDamagedIndexes) {
  qv::test::CliFolder folder;
  const std::string pw = "--password vomek --prefix DEM0126 ";
  ASSERT_EQ(folder.Cli(pw + "create").status, 0);
  {
    // Every index of the account groups now claims another order than the
    // one its entries were written in.
    auto db = qv::db::Database::OpenSqlite(folder.dir() + "/data/VIDoredozi.db");
    db->backend().Exec("PRAGMA writable_schema=ON");
    db->backend().Exec(
        "UPDATE sqlite_schema SET sql = substr(sql, 1, instr(sql, '(')) || '-\"_rid\")' "
        "WHERE type = 'index' AND tbl_name = 'DEM0126G'");
  }
  const auto run = folder.Cli(pw + "check --integrity");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("database: row 1 missing from index"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("damaged: "), std::string::npos) << run.out;
}

}  // namespace
