// `quorvant-cli post FILE`: each voucher is checked as the editor checks it;
// refused ones are named with their message and the others are posted.
#include <gtest/gtest.h>

#include "post_cli_support.h"

namespace {

// The file mixes balanced vouchers with ones that each break a single rule, so one run covers
// posting and several kinds of refusal; voucher A is expected to post although its credit reads
// 100.004 against a debit of 100.00.
TEST(PostCommand, PostsGoodVouchersAndReportsEachRefusedOne) {
  qv::test::PostCli cli("", "DEM0126");
  auto setup = cli.Setup();
  ASSERT_EQ(setup.status, 0) << setup.out;
  const std::string file = cli.Write("vouchers.csv",
                                     "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n"
                                     "A;1503;3;;Cash sale;1920;;;;;100.00;\n"
                                     "A;1503;3;;Cash sale;3000;100;;;;;100.004\n"
                                     "B;1503;3;;Invoice;1500;;;;;50;\n"
                                     "B;1503;3;;Invoice;3000;100;;;;;50\n"
                                     "C;1503;3;;Half;1920;;;;;50;\n"
                                     "D;1503;14;;Late;1920;;;;;5;\n"
                                     "E;3002;2;;Leap;1920;;;;;5;\n"
                                     "F;3013;13;ISK;Closing;*12;;;;;70.4;\n"
                                     "F;3013;13;ISK;Closing;3000;200;;;;;70\n"
                                     "G;0104;4;;Mixed;1920;;;;;5;\n"
                                     "G;0204;4;;Mixed;3000;100;;;;;5\n");
  auto posted = cli.Run("post '" + file + "'");
  // Status 1 means some vouchers were refused while the others were still posted; a file refused
  // as a whole gives 2, as below.
  EXPECT_EQ(posted.status, 1) << posted.out;
  for (const char* expected : {
           "A: voucher 1",
           "voucher B (line 4) refused: Do not use account #1500 directly, use a debitor or creditor account.",
           "voucher C (line 6) refused: Debit / Credit is NOT balanced!",
           "voucher D (line 7) refused: Error in voucher period 14",
           "voucher E (line 8) refused: Error in voucher date",
           "F: voucher 2",
           "voucher G (line 11) refused: Line 12: date, period and currency must be the same",
           "2 of 7 vouchers posted",
       })
    EXPECT_NE(posted.out.find(expected), std::string::npos) << expected << "\n" << posted.out;

  // Count maps each value of a column to the number of rows holding it: A and F got numbers 1 and
  // 2 in file order, each with two lines.
  EXPECT_EQ(cli.Count("V", "No"), (std::map<long long, int>{{1, 1}, {2, 1}}));
  EXPECT_EQ(cli.Count("T", "VoucherNo"), (std::map<long long, int>{{1, 2}, {2, 2}}));
  const auto lines = cli.Run("dump T").out;
  EXPECT_NE(lines.find("\"AccNo\":-12"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\"CurrCode\":6659"), std::string::npos) << lines;  // only ISK, year stamp 26
  EXPECT_NE(cli.Run("dump S").out.find("\"NeedRecalc\":true"), std::string::npos);

  // A heading without the expected columns refuses the whole file with status 2, and no further
  // number appears.
  const std::string bad = cli.Write("bad.csv", "voucher;date\nA;1503\n");
  auto refused = cli.Run("post '" + bad + "'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("Line 1: the heading must read"), std::string::npos) << refused.out;
  EXPECT_EQ(cli.Count("V", "No").size(), 2u);
}

}  // namespace
