// The tools' core services: the index rebuild and the three year-end steps
// (create next year, copy reusable data, carry balances forward).
#include <gtest/gtest.h>

#include <regex>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/recalc_mark.h"
#include "accounting/year_end_marks.h"
#include "catalogue/catalogue.h"
#include "exchange/record_json.h"
#include "money/period_array.h"
#include "support/accounting_fixture.h"
#include "tools/balance_copy.h"
#include "tools/name_copy.h"
#include "tools/next_year.h"
#include "tools/reindex.h"
#include "users/users.h"
#include "vouchers/posting.h"

namespace qv {
namespace {

using Kind = RecordedMessages::Entry;

// Each instance opens an accounting on the backend given as the parameter and records next year's
// table prefix before any step runs. The helpers build data in this year, run the year-end steps
// and read next year's tables through that prefix.
class YearEndTest : public ::testing::TestWithParam<test::BackendKind> {
 protected:
  // next_prefix_ is declared after fx_ and acc_, so it is initialised from an already opened
  // accounting.
  YearEndTest() : fx_(GetParam()), acc_(fx_.acc()), next_prefix_(tools::YearsOf(acc_).next_prefix) {}

  // CreateNextYear yields false when the user declines, so both checks are needed. The first
  // catches an error and the second catches a declined question.
  void CreateNextYear() {
    auto created = tools::CreateNextYear(acc_);
    ASSERT_TRUE(created) << created.error();
    ASSERT_TRUE(*created);
  }

  // Throws instead of returning null, so callers can dereference the result directly.
  std::unique_ptr<db::Table> NextYear(const std::string& component, const std::string& index = "") {
    auto table = tools::OpenYearTable(acc_, next_prefix_, component, index);
    if (!table) throw std::runtime_error("next year has no " + component);
    return table;
  }

  // Every record of next year's tables as JSON lines, without the
  // modification times a rerun restamps.
  std::string NextYearDump() {
    // Only the catalogue tables that take part at the current number of dimension levels are
    // dumped, and tblSave is skipped.
    std::string dump;
    for (const auto& entry : catalogue::Tables()) {
      if (!catalogue::TakesPart(entry, acc_.dim_level_count()) || entry.component == "tblSave") continue;
      auto t = NextYear(entry.component);
      for (t->First(); !t->Eof(); t->Next())
        dump += entry.component + " " + accounting::RecordToJson(t->record()) + "\n";
    }
    // The whole key and value pair is removed and the commas stay. Both dumps keep the same shape,
    // so reruns compare equal.
    return std::regex_replace(dump, std::regex("\"LastModified\":\"[^\"]*\""), "");
  }

  // Only the listed fields are set. The others keep whatever a new record of that table holds.
  void Append(db::Table& t, const std::vector<std::pair<std::string, db::Value>>& fields) {
    t.Append();
    for (const auto& [name, value] : fields) t.Set(name, value);
    t.Post();
  }

  // The record must exist under idxNo. Every period of baMnthLedge gets the same figure, so
  // whichever period the transfer reads as the closing one holds it.
  void SetClosing(const std::string& component, long long no, double closing) {
    auto& t = acc_.table(component);
    t.SetIndex("idxNo");
    ASSERT_TRUE(t.FindKey({std::int64_t{no}}));
    t.Edit();
    money::PeriodArray running{};
    running.fill(closing);
    money::WritePeriodArray(t, "baMnthLedge", running);
    t.Post();
  }

  std::vector<std::string> Confirms() { return fx_.messages().Texts(Kind::kConfirm); }

  // A voucher of this year through the voucher save, marked as needing recalculation as the editor does.
  void Post(int period, std::int64_t debit_account, std::int64_t credit_account, double amount) {
    // The debit line carries options 128 and the credit line carries 0, both for the same amount.
    constexpr int kDebit = 128;
    vouchers::PostingSession session;
    vouchers::VoucherDraft draft;
    draft.period = period;
    // The voucher is dated the 10th of its period's month.
    draft.date = accounting::MakeDayMonth(10, period);
    for (auto [no, options] : {std::pair{debit_account, kDebit}, std::pair{credit_account, 0}}) {
      vouchers::DraftLine line;
      line.acc_no = no;
      line.sum = amount;
      line.options = static_cast<std::uint8_t>(options);
      draft.lines.push_back(line);
    }
    auto posted = vouchers::PostVoucher(acc_, session, draft, accounting::TableMode::tmInsert);
    ASSERT_TRUE(posted) << posted.error();
    vouchers::MarkIfWritten(acc_, session);
  }

  // A chart the recalculation accepts: the debtor/creditor groups get their collective account.
  void AddRecalculableChart() {
    fx_.AddAccount(1500, "Receivables", true);
    fx_.AddAccount(1920, "Bank", true);
    fx_.AddAccount(2050, "Other equity", true);
    fx_.AddAccount(3000, "Sales", false, 3);  // a result group: the recalculation keeps the account's kind by its group
    auto& groups = acc_.table("tblDebCrdGrp");
    for (groups.First(); !groups.Eof(); groups.Next()) {
      groups.Edit();
      // Every debtor/creditor group points at account 1500, which the chart above creates.
      groups.Set("BalanceAccount", std::int64_t{1500});
      groups.Post();
    }
  }

  // A null opening reads as 0.0, so an account that received no balance reads 0.
  double NextOpening(std::int64_t no) {
    auto accounts = NextYear("tblAccount", "idxNo");
    if (!accounts->FindKey({db::Value{no}})) throw std::runtime_error("next year has no account " + std::to_string(no));
    return accounts->IsNull("OpenBalance") ? 0.0 : accounts->AsFloat("OpenBalance");
  }

  // Drops a field from a table of next year, so that writing it fails half-way through a step.
  void BreakNextYearTable(const std::string& component, const std::string& field) {
    // A next-year table is named by next year's prefix followed by the component's catalogue
    // letter.
    const std::string name = next_prefix_ + catalogue::ByComponent(component)->letter;
    db::TableDef def = catalogue::ByComponent(component)->def;
    std::erase_if(def.fields, [&](const db::FieldDef& f) { return f.name == field; });
    // The table keeps its other fields, so a step gets part way through before writing the dropped
    // field fails.
    acc_.database().Restructure(name, def);
  }

  test::OpenAccounting fx_;
  accounting::Accounting& acc_;
  std::string next_prefix_;
};

// The rebuild returns one count per accounting table at this level count. Below administrator,
// each year-end step is refused with its own text.
TEST_P(YearEndTest, ReindexRebuildsEveryTableAndTheStepsNeedAnAdministrator) {
  auto rebuilt = tools::RebuildAllIndexes(acc_);
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  EXPECT_EQ(*rebuilt, static_cast<int>(catalogue::AccountingTableNames(acc_.prefix(), acc_.dim_level_count()).size()));

  acc_.login.rights_level = accounting::kManageAccounts;
  EXPECT_EQ(tools::CreateNextYear(acc_).error(), "Only an administrator can create next year's accounting.");
  EXPECT_EQ(tools::CopyReusableData(acc_, tools::DefaultNameCopyChoice(acc_)).error(),
            "Only an administrator can copy data to next year.");
  EXPECT_EQ(tools::CarryBalancesForward(acc_, {}).error(), "Only an administrator can transfer balances to next year.");
  // Next year's "A" table is absent, so the refused creation left no tables behind.
  EXPECT_FALSE(acc_.database().TableExists(next_prefix_ + "A"));
}

// Declining the question returns success holding false and creates no table. The question names
// 2027, the year after this one.
TEST_P(YearEndTest, CreatingNextYearAsksFirstAndLeavesThisYearOpen) {
  fx_.messages().answers = {false};
  auto declined = tools::CreateNextYear(acc_);
  ASSERT_TRUE(declined);
  EXPECT_FALSE(*declined);
  EXPECT_FALSE(acc_.database().TableExists(next_prefix_ + "A"));
  EXPECT_NE(Confirms().back().find("'s Accounts tables for the year 2027\nexist or not."), std::string::npos);

  // Without next year's tables neither copy step runs.
  const std::string missing = tools::MissingNextYearText(2027);
  // Both copy steps return the same missing-year text as their error.
  EXPECT_EQ(tools::CopyReusableData(acc_, tools::DefaultNameCopyChoice(acc_)).error(), missing);
  EXPECT_EQ(tools::CarryBalancesForward(acc_, {}).error(), missing);

  const std::string prefix = acc_.prefix();
  // Creation leaves this year's prefix and open tables as they were. It marks next year's tblSave
  // as needing recalculation and leaves the groups and departments empty.
  CreateNextYear();
  for (const auto& name : catalogue::AccountingTableNames(next_prefix_, acc_.dim_level_count()))
    EXPECT_TRUE(acc_.database().TableExists(name)) << name;
  EXPECT_EQ(acc_.prefix(), prefix);
  EXPECT_TRUE(acc_.table("tblAccount").active());
  auto save = NextYear("tblSave");
  save->First();
  EXPECT_TRUE(save->AsBool("NeedRecalc"));
  // Departments and groups are left to the copy.
  EXPECT_EQ(NextYear("tblAccGrp")->RecordCount(), 0);
  EXPECT_EQ(NextYear("tblDept")->RecordCount(), 0);
  EXPECT_NE(fx_.messages()
                .Texts(Kind::kInformation)
                .back()
                .find("'s 2027 Accounts tables are now ready\nto be updated with Accounts data from 2026."),
            std::string::npos);
}

// This year gets an account with an opening balance, a transaction count and a ledger, plus a
// budget, two favourite texts, a preference and three texts. Only the reusable parts must reach
// next year: names and keys, not balances, counts or amounts.
TEST_P(YearEndTest, CopiesReusableDataByTheTablesRulesAndASecondRunAddsNothing) {
  fx_.AddAccount(1000, "Bank", true);
  fx_.AddAccount(3000, "Sales");
  {
    auto& accounts = acc_.table("tblAccount");
    accounts.SetIndex("idxNo");
    ASSERT_TRUE(accounts.FindKey({std::int64_t{1000}}));
    accounts.Edit();
    accounts.Set("OpenBalance", 500.0);
    accounts.Set("TransCount", std::int64_t{42});
    money::WritePeriodArray(accounts, "baMnthLedge", money::PeriodArray{500.0});
    accounts.Post();
  }
  Append(acc_.table("tblBudgetD"), {{"No", std::int64_t{1}},
                                    {"AccNo", std::int64_t{3000}},
                                    {"Bud1", 1.0},
                                    {"Bud2", 2.0},
                                    {"Bud3", 3.0},
                                    {"Bud4", 4.0}});
  Append(acc_.table("tblFavText"), {{"No", std::int64_t{1}}, {"Text", std::string("Coffee")}});
  Append(acc_.table("tblFavText"), {{"No", std::int64_t{2}}, {"Text", std::string("Tea")}});
  {
    auto& options = acc_.table("tblOption");
    options.First();
    options.Edit();
    options.Set("AutoName1", std::string("Cash"));
    options.Post();
  }
  // Texts used 6, 5 and 7 times.
  auto& texts = acc_.table("tblTransTxt");
  const std::vector<std::pair<std::string, int>> used{{"paid rent", 6}, {"lunch", 5}, {"fuel", 7}};
  long long line = 0;
  // Text i is referred to by used[i].second lines through TextNo i + 1. Used is stored as 0, so
  // the copy has to count the uses from the lines.
  for (size_t i = 0; i < used.size(); ++i) {
    Append(texts, {{"No", std::int64_t(i + 1)}, {"Text", used[i].first}, {"Used", std::int64_t{0}}});
    for (int k = 0; k < used[i].second; ++k)
      Append(acc_.table("tblTrans"), {{"No", std::int64_t{++line}},
                                      {"VoucherNo", std::int64_t{1}},
                                      {"AccNo", std::int64_t{1000}},
                                      {"Period", std::int64_t{1}},
                                      {"Date", std::int64_t{257}},
                                      {"Sum", 1.0},
                                      {"TextNo", std::int64_t(i + 1)}});
  }

  CreateNextYear();
  // Next year already knows "COFFEE", "FUEL" and a collective-less group 1.
  Append(*NextYear("tblFavText"), {{"No", std::int64_t{5}}, {"Text", std::string("COFFEE")}});
  Append(*NextYear("tblTransTxt"), {{"No", std::int64_t{1}}, {"Text", std::string("FUEL")}, {"Used", std::int64_t{0}}});
  {
    // This year's group 1 points at 1500, while next year's group 1 has 0. The copy has to bring
    // the collective account across without renaming the group.
    auto& groups = acc_.table("tblDebCrdGrp");
    groups.SetIndex("idxNo");
    ASSERT_TRUE(groups.FindKey({std::int64_t{1}}));
    groups.Edit();
    groups.Set("BalanceAccount", std::int64_t{1500});
    groups.Post();
    Append(*NextYear("tblDebCrdGrp"), {{"No", std::int64_t{1}},
                                       {"ParentNo", std::int64_t{-1}},
                                       {"NativeName", std::string("Own")},
                                       {"BalanceAccount", std::int64_t{0}}});
  }

  const size_t asked_before = Confirms().size();
  auto copied = tools::CopyReusableData(acc_, tools::DefaultNameCopyChoice(acc_));
  ASSERT_TRUE(copied) << copied.error();
  // Only default-sized tables (one options and one user record, the group
  // seeds) and an extra favourite text: just the favourites ask.
  const auto confirms = Confirms();
  // Keeps only the confirmations raised by this copy.
  std::vector<std::string> asked(confirms.begin() + static_cast<long>(asked_before), confirms.end());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0],
            "The Favorite Texts table contains ALREADY some records!\n"
            "Do you still want to overwrite this with data from last year?");

  auto accounts = NextYear("tblAccount", "idxNo");
  EXPECT_EQ(accounts->RecordCount(), 2);
  ASSERT_TRUE(accounts->FindKey({std::int64_t{1000}}));
  // The opening balance of 500 is not copied, and the field stays null.
  EXPECT_TRUE(accounts->IsNull("OpenBalance"));
  // Last year's lines are no lines of next year, before or after a recalculation.
  EXPECT_EQ(accounts->AsInt("TransCount"), 0);
  EXPECT_TRUE(accounts->IsNull("baMnthLedge"));
  EXPECT_EQ(accounts->AsString("NativeName"), "Bank");
  EXPECT_EQ(accounts->AsInt("AddedUser"), acc_.login.user_no);

  auto budget = NextYear("tblBudgetD");
  budget->First();
  ASSERT_FALSE(budget->Eof());
  EXPECT_EQ(budget->AsInt("AccNo"), 3000);
  // Only the budget's account number is copied. All four amounts stay null.
  for (const char* bud : {"Bud1", "Bud2", "Bud3", "Bud4"}) EXPECT_TRUE(budget->IsNull(bud)) << bud;

  std::vector<std::pair<std::string, long long>> favourites;
  auto fav = NextYear("tblFavText", "idxNo");
  for (fav->First(); !fav->Eof(); fav->Next()) favourites.emplace_back(fav->AsString("Text"), fav->AsInt("No"));
  // "Coffee" matches next year's "COFFEE" regardless of case, so it is not added again and COFFEE
  // keeps its number 5. "Tea" is added as 6, one past the highest number already there.
  EXPECT_EQ(favourites, (std::vector<std::pair<std::string, long long>>{{"COFFEE", 5}, {"Tea", 6}}));

  std::vector<std::pair<std::string, long long>> next_texts;
  auto txt = NextYear("tblTransTxt", "idxNo");
  for (txt->First(); !txt->Eof(); txt->Next()) next_texts.emplace_back(txt->AsString("Text"), txt->AsInt("Used"));
  // "fuel" (7 uses) matches next year's "FUEL", which keeps its Used of 0. "paid rent" (6 uses)
  // arrives as "Paid rent" with Used 6. "lunch" (5 uses) is not copied. Hence 2 text items.
  EXPECT_EQ(next_texts, (std::vector<std::pair<std::string, long long>>{{"FUEL", 0}, {"Paid rent", 6}}));
  const auto information = fx_.messages().Texts(Kind::kInformation);
  EXPECT_NE(std::find(information.begin(), information.end(), "2 text items will be transferred."), information.end());
  // Every text is used: the recount before the copy erased nothing and says so.
  EXPECT_NE(std::find(information.begin(), information.end(),
                      "The use of every transaction text has been counted again; no text was erased.\n\n"
                      "Click OK to copy the most used texts to next year."),
            information.end());

  auto groups = NextYear("tblDebCrdGrp", "idxNo");
  ASSERT_TRUE(groups->FindKey({std::int64_t{1}}));
  EXPECT_EQ(groups->AsString("NativeName"), "Own");
  // Group 1 keeps next year's name "Own" but takes this year's collective account 1500. The group
  // count stays that of the profile's group list.
  EXPECT_EQ(groups->AsInt("BalanceAccount"), 1500);
  EXPECT_EQ(groups->RecordCount(), static_cast<long long>(acc_.profile().debcred_groups.size()));

  auto options = NextYear("tblOption");
  options->First();
  // The options record is stamped with next year, 2027, and keeps the AutoName1 preference.
  EXPECT_EQ(options->AsInt("Year"), 2027);
  EXPECT_EQ(options->AsString("AutoName1"), "Cash");

  // The second run asks before every table that now holds records; Yes to
  // all of them still adds nothing.
  const std::string once = NextYearDump();
  auto again = tools::CopyReusableData(acc_, tools::DefaultNameCopyChoice(acc_));
  ASSERT_TRUE(again) << again.error();
  // On the second run every table adds 0 records, except tblOption, which reports 1. The unchanged
  // dump shows that this one still adds nothing new.
  for (const auto& [component, added] : again->added) EXPECT_EQ(added, component == "tblOption" ? 1 : 0) << component;
  EXPECT_EQ(again->texts_added, 0);
  EXPECT_EQ(NextYearDump(), once);

  // No skips the table.
  fx_.messages().answers.assign(Confirms().size() + 10, false);
  fx_.messages().next_answer = Confirms().size();
  auto skipped = tools::CopyReusableData(acc_, {{"tblAccount"}, false, 6});
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->skipped, std::vector<std::string>{"tblAccount"});
  EXPECT_EQ(Confirms().back(),
            "The Accounts table contains ALREADY some records!\n"
            "Do you still want to overwrite this with data from last year?");
}

// Closing balances are set directly, and the recalculation mark is cleared so they count as
// calculated. Account 1900 is then deleted from next year, so its balance has nowhere to go.
TEST_P(YearEndTest, CarriesClosingBalancesRatesAndABudgetVersionAndRefusesOnceJanuaryIsLocked) {
  fx_.AddAccount(1000, "Bank", true);
  fx_.AddAccount(1900, "Old cash", true);
  fx_.AddAccount(2050, "Other equity", true);
  fx_.AddAccount(3000, "Sales");
  fx_.AddDebCred(10, "Customer", 1500);
  SetClosing("tblAccount", 1000, 250.0);
  SetClosing("tblAccount", 1900, 40.0);
  SetClosing("tblAccount", 2050, 10.0);
  SetClosing("tblAccount", 3000, -300.0);
  // The debtor/creditor numbered 10 is stored and looked up under -10.
  SetClosing("tblDebCrd", -10, -75.0);
  fx_.AddRate(1, 12 * 256 + 1, 11.5);
  Append(acc_.table("tblBudgetD"), {{"No", std::int64_t{1}},
                                    {"AccNo", std::int64_t{3000}},
                                    {"Bud1", 1.0},
                                    {"Bud2", 2.0},
                                    {"Bud3", 3.0},
                                    {"Bud4", 4.0}});
  CreateNextYear();
  ASSERT_TRUE(tools::CopyReusableData(acc_, {{"tblAccount", "tblDebCrd", "tblBudgetD"}, false, 6}));
  {
    // Once 1900 is gone from next year, the transfer has to report its 40.00 instead of carrying
    // it.
    auto gone = NextYear("tblAccount", "idxNo");
    ASSERT_TRUE(gone->FindKey({std::int64_t{1900}}));
    gone->Delete();
  }

  // The figures above stand for a recalculated year.
  acc_.recalc_mark().ClearNeedRecalc();
  // Without a result account, the transfer refuses before writing anything.
  EXPECT_EQ(tools::CarryBalancesForward(acc_, {.budget_version = 3, .result_account = {}}).error(),
            "No account receives the year's result. Choose the equity account for the year's result (on the "
            "Assignments page of the setup, or in the balance transfer) and transfer the balances again.");
  const size_t errors_before = fx_.messages().Texts(Kind::kError).size();
  // Accounts carried are 1000 and 2050. 1900 is missing, and 3000, a result account, only feeds
  // the result of -300, its closing balance.
  auto carried = tools::CarryBalancesForward(acc_, {.budget_version = 3, .result_account = 2050});
  ASSERT_TRUE(carried) << carried.error();
  EXPECT_FALSE(carried->recalculated);
  EXPECT_EQ(accounting::ResultAccount(acc_), 2050);  // kept as the preference
  EXPECT_DOUBLE_EQ(carried->year_result, -300.0);
  EXPECT_EQ(carried->accounts, 2);
  EXPECT_EQ(carried->debcred, 1);
  EXPECT_EQ(carried->missing, 1);
  const auto errors = fx_.messages().Texts(Kind::kError);
  ASSERT_EQ(errors.size(), errors_before + 1);
  // A missing account raises exactly one error, which names the account and its amount.
  EXPECT_EQ(errors.back(),
            "Account number: 1900\ndoes not exist in next year's accounts.\n"
            "Please handle the outgoing balance of " +
                acc_.display_currency().FormatAmount(40.0) + " manually!");

  auto accounts = NextYear("tblAccount", "idxNo");
  ASSERT_TRUE(accounts->FindKey({std::int64_t{1000}}));
  EXPECT_DOUBLE_EQ(accounts->AsFloat("OpenBalance"), 250.0);
  // Equity takes its own balance and the year's result.
  ASSERT_TRUE(accounts->FindKey({std::int64_t{2050}}));
  // Worked: the own closing balance of 10 plus the result of -300 gives -290.
  EXPECT_DOUBLE_EQ(accounts->AsFloat("OpenBalance"), -290.0);
  // The opening-balance check finds the 40.00 left for a person to handle.
  EXPECT_DOUBLE_EQ(carried->opening_difference, -40.0);
  EXPECT_NE(fx_.messages().Texts(Kind::kInformation).back().find(
                "Opening balance check: the sum of the account's OPENING balances of 2027 is NOT balanced!\n"
                "Difference: " +
                acc_.display_currency().FormatAmount(-40.0)),
            std::string::npos);
  ASSERT_TRUE(accounts->FindKey({std::int64_t{3000}}));
  EXPECT_TRUE(accounts->IsNull("OpenBalance"));  // a result account starts from nothing
  auto debcred = NextYear("tblDebCrd", "idxNo");
  ASSERT_TRUE(debcred->FindKey({std::int64_t{-10}}));
  EXPECT_DOUBLE_EQ(debcred->AsFloat("OpenBalance"), -75.0);

  auto rates = NextYear("tblCurrency", "idxCurr_Date");
  // Currency 1's rate of 11.5 is found under key 257 in next year, and currency 2 is given a rate
  // of 1.0 there.
  ASSERT_TRUE(rates->FindKey({std::int64_t{1}, std::int64_t{257}}));
  EXPECT_DOUBLE_EQ(rates->AsFloat("Rate"), 11.5);
  ASSERT_TRUE(rates->FindKey({std::int64_t{2}, std::int64_t{257}}));
  EXPECT_DOUBLE_EQ(rates->AsFloat("Rate"), 1.0);

  auto budget = NextYear("tblBudgetD");
  budget->First();
  // Budget version 3 moves Bud3's 3.0 into next year's Bud1 and leaves the other amounts null.
  EXPECT_DOUBLE_EQ(budget->AsFloat("Bud1"), 3.0);
  for (const char* bud : {"Bud2", "Bud3", "Bud4"}) EXPECT_TRUE(budget->IsNull(bud)) << bud;

  auto save = NextYear("tblSave");
  save->First();
  // The transfer marks next year as needing recalculation, and the recalculation mark of this year
  // reads set as well.
  EXPECT_TRUE(save->AsBool("NeedRecalc"));
  EXPECT_TRUE(acc_.recalc_mark().NeedsRecalc());

  const std::string once = NextYearDump();
  acc_.recalc_mark().ClearNeedRecalc();
  // The mark is cleared so the rerun does not recalculate first. With no result account given, the
  // stored 2050 is used, and the identical dump shows that the rerun overwrites instead of adding.
  ASSERT_TRUE(tools::CarryBalancesForward(acc_, {.budget_version = 3, .result_account = {}}));
  EXPECT_EQ(NextYearDump(), once);

  save->First();
  save->Edit();
  // Once January is locked in next year's tblSave, the openings can no longer change, and the
  // transfer is refused.
  save->Set("LockedUntil", std::int64_t{1});
  save->Post();
  EXPECT_EQ(tools::CarryBalancesForward(acc_, {}).error(),
            "The month of January is already locked!\n\nThis implies unfortunately that\n"
            "no further changes of the opening\nbalances are possible.");
}

TEST_P(YearEndTest, StaleBalancesAreRecalculatedFirstAndLaterVouchersMarkTheOpeningsOutdated) {
  AddRecalculableChart();
  CreateNextYear();
  ASSERT_TRUE(tools::CopyReusableData(acc_, {{"tblAccount"}, false, 6}));
  accounting::SetResultAccount(acc_, 2050);
  // Posting debits 1920 and credits 3000 with 1000 in period 3 and sets the recalculation mark.
  Post(3, 1920, 3000, 1000.0);
  ASSERT_TRUE(acc_.recalc_mark().NeedsRecalc());

  auto carried = tools::CarryBalancesForward(acc_, {});
  ASSERT_TRUE(carried) << carried.error();
  // The transfer recalculates first, so the new voucher reaches 1920's opening of 1000, and its
  // result of -1000 reaches 2050.
  EXPECT_TRUE(carried->recalculated);
  EXPECT_DOUBLE_EQ(NextOpening(1920), 1000.0);
  EXPECT_DOUBLE_EQ(NextOpening(2050), -1000.0);
  EXPECT_DOUBLE_EQ(carried->opening_difference, 0.0);
  EXPECT_NE(fx_.messages().Texts(Kind::kInformation).back().find(
                "Opening balance check: the opening balances of 2027 balance."),
            std::string::npos);
  EXPECT_EQ(accounting::CarriedBalancesOf(acc_), accounting::CarriedBalances::kCurrent);

  // A voucher saved afterwards says that next year needs the transfer again.
  const size_t warnings = fx_.messages().Texts(Kind::kWarning).size();
  // A later voucher of 500 moves the carried state to kOutdated and raises exactly one warning.
  // Rerunning the transfer gives 1500 and -1500 and makes the state current again.
  Post(4, 1920, 3000, 500.0);
  EXPECT_EQ(accounting::CarriedBalancesOf(acc_), accounting::CarriedBalances::kOutdated);
  const auto warned = fx_.messages().Texts(Kind::kWarning);
  ASSERT_EQ(warned.size(), warnings + 1);
  EXPECT_EQ(warned.back(), accounting::OutdatedOpeningsText(acc_));
  EXPECT_NE(warned.back().find("run \"Transfer Balances to Next Year\" again"), std::string::npos);

  ASSERT_TRUE(tools::CarryBalancesForward(acc_, {}));
  EXPECT_DOUBLE_EQ(NextOpening(1920), 1500.0);
  EXPECT_DOUBLE_EQ(NextOpening(2050), -1500.0);
  EXPECT_EQ(accounting::CarriedBalancesOf(acc_), accounting::CarriedBalances::kCurrent);
}

// A result account that is a result account, is unknown, or exists only this year is refused. None
// of these is kept as the preference, and the balances stay not carried.
TEST_P(YearEndTest, TheResultAccountMustBeABalanceSheetAccountOfBothYears) {
  fx_.AddAccount(1920, "Bank", true);
  fx_.AddAccount(2050, "Other equity", true);
  fx_.AddAccount(3000, "Sales");
  CreateNextYear();
  ASSERT_TRUE(tools::CopyReusableData(acc_, {{"tblAccount"}, false, 6}));
  fx_.AddAccount(2080, "New equity", true);  // this year only
  acc_.recalc_mark().ClearNeedRecalc();
  const std::vector<std::pair<std::int64_t, std::string>> refused{
      {3000, "The account 3000 for the year's result is a result account; choose a balance-sheet (equity) account."},
      {4711, "The account 4711 for the year's result does not exist."},
      {2080,
       "The account 2080 for the year's result does not exist in next year's accounts; copy the accounts to next "
       "year first."}};
  for (const auto& [no, text] : refused) {
    EXPECT_EQ(tools::CarryBalancesForward(acc_, {.result_account = no}).error(), text);
    EXPECT_FALSE(accounting::ResultAccount(acc_)) << no;
  }
  EXPECT_EQ(accounting::CarriedBalancesOf(acc_), accounting::CarriedBalances::kNotCarried);
}

// A step that fails while writing a late table leaves next year's tables without the records it
// had already written. This holds both for the copy and for the transfer.
TEST_P(YearEndTest, AStepStoppedHalfWayLeavesNextYearAsItWas) {
  fx_.AddAccount(1920, "Bank", true);
  fx_.AddAccount(2050, "Other equity", true);
  fx_.AddDebCred(10, "Customer", 1500);
  SetClosing("tblAccount", 1920, 100.0);
  SetClosing("tblAccount", 2050, -100.0);
  CreateNextYear();
  // The preferences are copied last; writing them fails.
  BreakNextYearTable("tblOption", "AutoName1");
  {
    auto& options = acc_.table("tblOption");
    options.First();
    options.Edit();
    options.Set("AutoName1", std::string("Cash"));
    options.Post();
  }
  try {
    // The failed copy may either return an error or throw, and both outcomes are accepted.
    EXPECT_FALSE(tools::CopyReusableData(acc_, tools::DefaultNameCopyChoice(acc_)));
  } catch (const std::exception&) {
    // An engine error ends the step the way a kill would.
  }
  // The accounts and debtors/creditors written before the options write failed are gone again.
  EXPECT_EQ(NextYear("tblAccount")->RecordCount(), 0);
  EXPECT_EQ(NextYear("tblDebCrd")->RecordCount(), 0);

  // This copy avoids the broken options table, so it succeeds and gives the transfer something to
  // carry.
  ASSERT_TRUE(tools::CopyReusableData(acc_, {{"tblAccount", "tblDebCrd"}, false, 6}));
  // The rates are carried after the accounts and debtors/creditors; writing them fails.
  fx_.AddRate(1, 12 * 256 + 1, 11.5);
  BreakNextYearTable("tblCurrency", "Rate");
  acc_.recalc_mark().ClearNeedRecalc();
  try {
    EXPECT_FALSE(tools::CarryBalancesForward(acc_, {.result_account = 2050}));
  } catch (const std::exception&) {
  }
  // 1920's opening stays empty and the carried state stays kNotCarried, so the failed transfer
  // changed nothing.
  EXPECT_DOUBLE_EQ(NextOpening(1920), 0.0);
  EXPECT_EQ(accounting::CarriedBalancesOf(acc_), accounting::CarriedBalances::kNotCarried);
}

QV_ON_EVERY_BACKEND(YearEndTest);

}  // namespace
}  // namespace qv
