// Currencies as a script gives them: a code or the index in the currency
// list, with one meaning in `post` files, `recalc` and `rates`; and the
// foreign ledger a recalculation keeps when no currency is named.
#include <gtest/gtest.h>

#include <regex>

#include "post_cli_support.h"

namespace {

// The demo organisation's currencies are NOK (native), EUR and ISK.
class CurrencyCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    auto setup = cli_.Setup();
    ASSERT_EQ(setup.status, 0) << setup.out;
  }

  // The closing balance of account 1920 in period 3, native or foreign.
  double Bank(bool foreign) {
    const auto run = cli_.Run(std::string("balances accounts --period 3") + (foreign ? " --foreign" : ""));
    std::smatch m;
    EXPECT_TRUE(std::regex_search(run.out, m, std::regex("\"no\":1920,.*\"closing\":(-?[0-9.e+]+)"))) << run.out;
    return m.empty() ? 0 : std::stod(m[1]);
  }

  qv::test::PostCli cli_{"", "DEM0126"};
};

TEST_F(CurrencyCommands, PostTakesCodesOrListIndexesAndRecalcKeepsTheForeignLedgerByDefault) {
  const std::string file = cli_.Write("currencies.csv",
                                      "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n"
                                      "E;1503;3;eur;Euro sale;1920;;;;;40;\n"
                                      "E;1503;3;eur;Euro sale;3000;100;;;;;40\n"
                                      "N;1603;3;1;Euro by number;1920;;;;;2;\n"
                                      "N;1603;3;1;Euro by number;3000;100;;;;;2\n"
                                      "K;1703;3;0;Native only;1920;;;;;7;\n"
                                      "K;1703;3;0;Native only;3000;100;;;;;7\n"
                                      "L;1803;3;;Normal;1920;;;;;100;\n"
                                      "L;1803;3;;Normal;3000;100;;;;;100\n"
                                      "X;1803;3;USD;Unknown;1920;;;;;1;\n"
                                      "X;1803;3;USD;Unknown;3000;100;;;;;1\n"
                                      "Y;1803;3;3;Past the list;1920;;;;;1;\n"
                                      "Y;1803;3;3;Past the list;3000;100;;;;;1\n");
  const auto posted = cli_.Run("post '" + file + "'");
  EXPECT_NE(posted.out.find("4 of 6 vouchers posted"), std::string::npos) << posted.out;
  EXPECT_NE(posted.out.find("voucher X (line 10) refused: Error in currency code USD"), std::string::npos)
      << posted.out;
  EXPECT_NE(posted.out.find("voucher Y (line 12) refused: Error in currency code 3"), std::string::npos) << posted.out;
  // Year stamp 26 in the high byte; "only EUR" is code 2, "only NOK" 1.
  EXPECT_EQ(cli_.Count("T", "CurrCode"), (std::map<long long, int>{{6656, 2}, {6657, 2}, {6658, 4}}));

  // No --currency and nothing kept yet: the first foreign currency, EUR, so
  // the euro lines count in the foreign ledger: 40 + 2 + 100 at rate 1.0 (the
  // only-NOK line has no foreign counterpart, the euro lines no native amount).
  cli_.Run("recalc");
  EXPECT_DOUBLE_EQ(Bank(true), 142);
  EXPECT_DOUBLE_EQ(Bank(false), 107);

  cli_.Run("recalc --currency ISK");
  EXPECT_DOUBLE_EQ(Bank(true), 100);
  // The choice is kept: the next run without --currency stays with ISK.
  cli_.Run("recalc");
  EXPECT_DOUBLE_EQ(Bank(true), 100);
  cli_.Run("recalc --currency 1");
  EXPECT_DOUBLE_EQ(Bank(true), 142);
}

TEST_F(CurrencyCommands, RecalcRefusesTheNativeCurrencyAndRatesShowIndexAndCode) {
  for (const char* native : {"0", "nok", "7", "USD"}) {
    const auto run = cli_.Run(std::string("recalc --currency ") + native);
    EXPECT_EQ(run.status, 2) << native;
    EXPECT_NE(run.out.find("is not a foreign currency of the list (1 EUR, 2 ISK)"), std::string::npos) << run.out;
  }
  const auto rates = cli_.Run("rates");
  ASSERT_EQ(rates.status, 0) << rates.out;
  for (const char* row : {"\n  0 NOK   0101", "\n  1 EUR   0101", "\n  2 ISK   0101"})
    EXPECT_NE(rates.out.find(row), std::string::npos) << row << "\n" << rates.out;
  EXPECT_EQ(cli_.Run("rates 2").out.find("EUR"), std::string::npos);
  EXPECT_EQ(cli_.Run("rate-set eur 0203 0.125 800").status, 0);
  EXPECT_NE(cli_.Run("rates 1").out.find("0.125"), std::string::npos);
}

}  // namespace
