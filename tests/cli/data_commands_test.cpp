// Exchange rates and the text purge through quorvant-cli, as a script uses them.
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"

namespace {

// Each test gets a new fixture object, so a new folder_ into which SetUp writes the demo
// accounting before the test body runs. Every command then goes through Cli, which sets the
// password in the environment.
class DataCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Cli("demo").status, 0); }

  // Logged in as the first administrator.
  qv::test::CliRun Cli(const std::string& args) { return folder_.Cli(args, "QUORVANT_PASSWORD=vomek"); }

  qv::test::CliFolder folder_;
};

// Adding a rate by the code EUR and then setting it again by list index 1 with the same date 0103
// reports a change of rate 3 rather than a second new rate. So the code and the index name the
// same currency, and the date picks the rate.
TEST_F(DataCommandsTest, RatesAreSetChangedAndListed) {
  auto added = Cli("rate-set EUR 0103 0.125 800 4");
  ASSERT_EQ(added.status, 0) << added.out;
  EXPECT_NE(added.out.find("Added rate 3 of EUR from 0103: 0.125000"), std::string::npos) << added.out;
  auto changed = Cli("rate-set 1 0103 0.1 800");
  ASSERT_EQ(changed.status, 0) << changed.out;
  EXPECT_NE(changed.out.find("Changed rate 3 of EUR"), std::string::npos) << changed.out;

  // A lowercase code is accepted, and the listing is narrowed to EUR, so ISK is absent here but
  // present in the full listing. The changed value 0.100000 shows the 0.125 first added was
  // replaced.
  auto listed = Cli("rates eur");
  ASSERT_EQ(listed.status, 0) << listed.out;
  EXPECT_NE(listed.out.find("0101"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("0103"), std::string::npos);
  EXPECT_NE(listed.out.find("0.100000"), std::string::npos);
  EXPECT_EQ(listed.out.find("ISK"), std::string::npos);
  EXPECT_NE(Cli("rates").out.find("ISK"), std::string::npos);
}

TEST_F(DataCommandsTest, BadRatesAreRefusedWithTheEditorsMessages) {
  // The editor's checks refuse (status 1); what cannot be read is an input error (2).
  const struct {
    std::string args;
    std::string message;
    int status;
  } cases[] = {
      {"rate-set EUR 3002 0.5 100", "Error in Exchange Rate Date!", 1},
      {"rate-set EUR 0104 '' 100", "No Exchange rate entered!", 1},
      {"rate-set EUR 0104 0.2", "No Exchange transfer amount entered!", 1},
      {"rate-set NOK 0104 1 1", "You are not supposed to edit the transaction currency!", 1},
      {"rate-set EUR 0104 abc 1", "the rate abc is not a decimal number", 2},
      {"rate-set XYZ 0104 1 1", "unknown currency XYZ", 2},
  };
  // Each case must match both its exit status and its message. Status 1 comes from the editor's
  // checks and status 2 from arguments that cannot be read.
  for (const auto& c : cases) {
    auto run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << "\n" << run.out;
  }
  // None of the refused cases used date 0104 successfully, so a listing without 0104 proves no
  // refused rate was stored.
  auto listed = Cli("rates EUR");
  EXPECT_EQ(listed.out.find("0104"), std::string::npos) << listed.out;
}

TEST_F(DataCommandsTest, PurgeTextsReportsItsResult) {
  // With --no the command still recounts how often each text is used. It erases nothing, and on
  // the fresh demo it reports 0.
  auto kept = Cli("--no purge-texts");
  ASSERT_EQ(kept.status, 0) << kept.out;
  EXPECT_NE(kept.out.find("The use of every transaction text has been counted again; no text was erased."), std::string::npos) << kept.out;
  EXPECT_NE(kept.out.find("Erased 0 unused transaction text(s)"), std::string::npos);
}

}  // namespace
