// Report requests: checks, ranges, headings, the fresh-figures rule and the
// generator's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "recalc/recalculation.h"
#include "reports/report_files.h"
#include "reports/report_preparation.h"
#include "support/accounting_fixture.h"

namespace qv {
namespace {

using reports::ReportPage;
using reports::ReportRequest;

// Builds a fixed date and time for the headings, so the "Report created" line can be compared
// exactly.
db::DateTime At(int y, unsigned m, unsigned d, int hour, int minute) {
  return std::chrono::sys_days(std::chrono::year{y} / m / d) + std::chrono::hours(hour) + std::chrono::minutes(minute);
}

class ReportsTest : public ::testing::TestWithParam<test::BackendKind> {
 protected:
  // Debtor number 1500 is named as the collective account but is never created as an account. The
  // fresh-figures test depends on this.
  void SetUp() override {
    fx_ = std::make_unique<test::OpenAccounting>(GetParam());
    fx_->acc().state.acc_lang = 0;
    fx_->AddAccount(1000, "Cash", true, 1);
    fx_->AddAccount(3000, "Sales", false, 3);
    fx_->AddDebCred(10, "Anna", 1500, 1);
    fx_->AddDebCred(15, "Bert", 1500, 1);
    fx_->AddDebCred(20, "Carl", 1500, 1);
  }

  accounting::Accounting& acc() { return fx_->acc(); }
  // The expected texts are built from the same level captions the code uses, so the tests do not
  // fix the caption wording.
  std::string Caption(int level) { return acc().codes().LevelCaption(acc().state.prog_lang, level, false); }

  // By default a request covers accounts 1000 to 3000 and is not limited to a single account.
  ReportRequest Request(ReportPage page, std::string from = "1000", std::string to = "3000") {
    ReportRequest r;
    r.page = page;
    r.from_text = std::move(from);
    r.to_text = std::move(to);
    r.single_account = false;
    return r;
  }

  std::unique_ptr<test::OpenAccounting> fx_;
};

TEST_P(ReportsTest, RequestsThatAreRefused) {
  struct Case {
    const char* what;
    ReportRequest request;
    bool warning;
    std::string text;
  };
  // A table level of -1 means no table type is chosen.
  auto no_table = Request(ReportPage::kBalances);
  no_table.table_level = -1;
  auto periods = Request(ReportPage::kStatement);
  periods.from_period = 5, periods.to_period = 4;
  auto export_groups = Request(ReportPage::kExportGroups);
  // A filter that holds only "[all]" counts as no filter, which the export of groups refuses.
  export_groups.filter_entries[0] = {"[all]"};
  // The warning flag separates refusals shown as warnings from the others, such as reversed
  // periods.
  const Case cases[] = {
      {"no table", no_table, true, "Table type is not selected!"},
      {"periods", periods, false, "Check report periods!"},
      {"missing from", Request(ReportPage::kGeneralLedger, "999"), true, Caption(0) + " #999 not found!"},
      {"missing to", Request(ReportPage::kBudget, "1000", "3001"), true, Caption(0) + " #3001 not found!"},
      {"no number", Request(ReportPage::kBalances, "abc"), true, Caption(0) + " #abc not found!"},
      {"export without filter", export_groups, false, "This report makes no sense\nif there is no filter applied!"},
  };
  for (const auto& c : cases) {
    reports::PreparedReport out;
    const auto refusal = reports::CheckRequest(acc(), c.request, out);
    ASSERT_TRUE(refusal.has_value()) << c.what;
    EXPECT_EQ(refusal->warning, c.warning) << c.what;
    EXPECT_EQ(refusal->text, c.text) << c.what;
  }
  // The vouchers page does not look the numbers up.
  reports::PreparedReport out;
  // Even though 999 does not exist, the vouchers page accepts the request.
  EXPECT_FALSE(reports::CheckRequest(acc(), Request(ReportPage::kVouchers, "999"), out));
}

TEST_P(ReportsTest, DebtorCreditorRangesSelectTheStoredNegativeNumbers) {
  struct Case {
    std::string from, to;
    std::int64_t stored_from, stored_to;
  } cases[] = {{"*10", "*20", -20, -10}, {"10", "20", -20, -10}, {"*15", "*15", -15, -15}};
  for (const auto& c : cases) {
    auto request = Request(ReportPage::kStatement, c.from, c.to);
    request.table_level = 1;
    reports::PreparedReport out;
    ASSERT_FALSE(reports::CheckRequest(acc(), request, out)) << c.from;
    EXPECT_EQ(out.filter.from_no, c.stored_from) << c.from;
    EXPECT_EQ(out.filter.to_no, c.stored_to) << c.from;
  }
  // Empty entries take the whole register, here *10..*20 too.
  auto whole = Request(ReportPage::kBalances, "", "");
  whole.table_level = 1;
  reports::PreparedReport out;
  const auto refusal = reports::CheckRequest(acc(), whole, out);
  ASSERT_FALSE(refusal) << refusal->text;
  // Empty entries take the lowest and the highest debtor in the register, and the names shown come
  // from the first and last records.
  EXPECT_EQ(out.filter.from_no, -20);
  EXPECT_EQ(out.filter.to_no, -10);
  EXPECT_EQ(out.from_name, "*10 Anna");
  EXPECT_EQ(out.to_name, "*20 Carl");
}

TEST_P(ReportsTest, HeadingsMarkUnlockedMonthsAndNameTheRange) {
  struct Case {
    ReportPage page;
    int locked_until, to_period;
    bool preliminary;
  } cases[] = {
      {ReportPage::kBalances, 3, 5, true},      {ReportPage::kBalances, 5, 5, false},
      {ReportPage::kStatement, 0, 1, true},     {ReportPage::kExportGroups, 3, 5, true},
      {ReportPage::kTransactions, 3, 5, false}, {ReportPage::kAccountingPlan, 0, 13, false},
  };
  const auto now = At(2026, 12, 13, 9, 5);
  for (const auto& c : cases) {
    acc().state.locked_until = c.locked_until;
    auto request = Request(c.page);
    request.to_period = c.to_period;
    if (c.page == ReportPage::kExportGroups) request.filter_entries[0] = {"100 Administration"};
    reports::PreparedReport out;
    ASSERT_FALSE(reports::CheckRequest(acc(), request, out)) << reports::PageCaption(c.page);
    const auto h = reports::BuildHeadings(acc(), out, now);
    EXPECT_EQ(h.preliminary, c.preliminary) << reports::PageCaption(c.page);
    EXPECT_EQ(h.info.rfind("Preliminary* ", 0) == 0, c.preliminary) << h.info;
    // The marker names the month of to_period and is added to the created line only when the
    // heading is preliminary.
    const std::string marker = "  *The month of " + accounting::PeriodName(c.to_period) + " is not yet locked.";
    EXPECT_EQ(h.created, "Report created 2026-12-13 at 09:05 by ADMIN " + (c.preliminary ? marker : ""));
  }
  acc().state.locked_until = 3;
  auto balances = Request(ReportPage::kBalances);
  balances.to_period = 5;
  reports::PreparedReport out;
  ASSERT_FALSE(reports::CheckRequest(acc(), balances, out));
  const auto h = reports::BuildHeadings(acc(), out, now);
  // The title and the info line come from the company data the fixture opens. "Unused accounts
  // excluded" is part of the balance statement's info.
  EXPECT_EQ(h.title, "Demo Trading AS, Main office - 2026");
  EXPECT_EQ(h.info,
            "Preliminary* Balance statement for 1000 Cash - 3000 Sales\nPeriod: January to May 2026"
            "  (Currency = NOK)  NOTE: Unused accounts excluded.");
  EXPECT_EQ(h.page_word, "page ");
}

TEST_P(ReportsTest, FilterLineNamesTheSingleEntryAndListsTheOthers) {
  auto request = Request(ReportPage::kGeneralLedger);
  request.filter_entries[0] = {"100 Administration"};
  request.filter_entries[1] = {"[all]"};
  reports::PreparedReport out;
  ASSERT_FALSE(reports::CheckRequest(acc(), request, out));
  // A single entry sets single_numbers[0], and the filter line shows the number followed by the
  // entry text.
  EXPECT_TRUE(out.filtered);
  EXPECT_EQ(out.single_numbers[0], 100);
  EXPECT_EQ(reports::BuildHeadings(acc(), out, db::Now()).filter, Caption(2) + ": 100 100 Administration   ");
  request.filter_entries[0] = {"100 Administration", "200 Sales", "999 Gone"};
  ASSERT_FALSE(reports::CheckRequest(acc(), request, out));
  // With several entries, only the leading numbers are kept, in order, including 999, which has no
  // department. The same out is reused, and each Prepare-free check overwrites it.
  EXPECT_EQ(out.filter.dims.lists[0], (std::vector<std::int64_t>{100, 200, 999}));
  EXPECT_EQ(reports::BuildHeadings(acc(), out, db::Now()).filter, Caption(2) + ": 100, 200, 999   ");
  // A list of "[all]" or "[only empty]" alone sets no filter.
  request.filter_entries[0] = {"[only empty]"};
  ASSERT_FALSE(reports::CheckRequest(acc(), request, out));
  EXPECT_FALSE(out.filtered);
}

TEST_P(ReportsTest, FilteredFiguresAreRebuiltOnlyWhenFilterOrPeriodsChange) {
  CollectedErrors errors;
  reports::ReportPreparation prep(acc(), errors);
  acc().recalc_mark().ClearNeedRecalc();
  fx_->messages().log.clear();
  auto request = Request(ReportPage::kGeneralLedger);
  request.filter_entries[0] = {"100 Administration"};
  reports::PreparedReport out;
  const auto now = db::Now();
  // The second identical request does not rebuild the filtered figures. Changing to_period does,
  // so the count goes to 2. No messages are shown along the way.
  ASSERT_FALSE(prep.Prepare(request, now, out));
  ASSERT_FALSE(prep.Prepare(request, now, out));
  EXPECT_EQ(prep.filtered_runs(), 1);
  request.to_period = 6;
  ASSERT_FALSE(prep.Prepare(request, now, out));
  EXPECT_EQ(prep.filtered_runs(), 2);
  EXPECT_FALSE(prep.tables().accounts.records().empty());
  EXPECT_TRUE(fx_->messages().log.empty());

  // Without a filter stale balances are recalculated first, after a warning.
  request.filter_entries[0] = {"[all]"};
  // Choosing the budget column that is already current leaves the mark clear. Choosing another one
  // sets it, because the calculated budget no longer matches.
  reports::ChooseBudgetColumn(acc(), acc().state.current_budget);
  EXPECT_FALSE(acc().recalc_mark().NeedsRecalc());
  reports::ChooseBudgetColumn(acc(), 2);
  EXPECT_EQ(acc().state.current_budget, 2);
  EXPECT_TRUE(acc().recalc_mark().NeedsRecalc());
  // The unfiltered request with stale figures warns first and then recalculates. The recalculation
  // fails because account 1500 is missing, and the refusal carries an empty text.
  const auto refusal = prep.Prepare(request, now, out);
  // The debtors/creditors name a collective account 1500 that does not exist: the recalculation fails silently.
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->text, "");
  EXPECT_EQ(fx_->messages().Texts(RecordedMessages::Entry::kWarning), std::vector<std::string>{reports::kStaleWarning});
  // Once account 1500 exists and every debtor group names it, the same request recalculates and
  // clears the mark.
  fx_->AddAccount(1500, "Customers", true, 1);
  auto& groups = fx_->table("tblDebCrdGrp");
  for (groups.First(); !groups.Eof(); groups.Next()) {
    groups.Edit();
    groups.Set("BalanceAccount", std::int64_t{1500});
    groups.Post();
  }
  errors.lines.clear();
  ASSERT_FALSE(prep.Prepare(request, now, out)) << ::testing::PrintToString(errors.lines);
  EXPECT_FALSE(acc().recalc_mark().NeedsRecalc());
}

QV_ON_EVERY_BACKEND(ReportsTest);

TEST(FilterFileTest, WrittenListsReadBackAndBadFilesAreRefused) {
  // Four lists, each written under its own %% header, one entry per line. An empty list writes
  // only its header, and the text reads back to equal lists.
  const reports::FilterLists lists{{{"100 Administration", "200 Sales"}, {"[all]"}, {}, {"AB Widgets"}}};
  const std::string text = reports::FilterFileText(lists);
  EXPECT_EQ(text,
            "%%FiltDepts%%\n100 Administration\n200 Sales\n%%FiltDim1%%\n[all]\n%%FiltDim2%%\n"
            "%%FiltDim3%%\nAB Widgets\n");
  auto back = reports::ParseFilterFile(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, lists);
  struct Case {
    const char* text;
    const char* error;
  } bad[] = {
      {"100 Administration\n%%FiltDepts%%\n", "Listbox name token (%%) not found"},
      {"%%FiltDepts%%\n100\n%%FiltColours%%\nred\n", "Cannot find listbox FiltColours"},
      {"%%\n", "Cannot find listbox "},
  };
  for (const auto& c : bad) {
    auto r = reports::ParseFilterFile(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error);
  }
  // Windows line ends and blank lines read as well.
  auto crlf = reports::ParseFilterFile("%%FiltDim2%%\r\n\r\n7 Seven\r\n");
  ASSERT_TRUE(crlf.ok());
  EXPECT_EQ(crlf->at(2), std::vector<std::string>{"7 Seven"});
}

TEST(FilterFileTest, AFileThatCannotBeWrittenLeavesTheTargetAsItWas) {
  // The folder name carries the process id, so parallel test processes do not share files.
  const auto folder = std::filesystem::temp_directory_path() / ("qv-flt-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "mine.flt").string();
  ASSERT_TRUE(reports::WriteFilterFile(path, {{{"100 A"}, {}, {}, {}}}).ok());
  // A file that cannot be created fails, and the error names that file.
  auto missing_folder = reports::WriteFilterFile((folder / "no" / "such.flt").string(), {});
  ASSERT_FALSE(missing_folder.ok());
  EXPECT_NE(missing_folder.error().find("such.flt"), std::string::npos);
  // A folder standing where the file should be: the rename fails, nothing is left behind.
  std::filesystem::create_directories(folder / "taken.flt" / "x");
  EXPECT_FALSE(reports::WriteFilterFile((folder / "taken.flt").string(), {}).ok());
  // After the failed rename, the folder holds only mine.flt and the taken.flt directory, so no
  // temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
  // The earlier file is still whole and reads back. A file that does not exist fails to read.
  auto read = reports::ReadFilterFile(path);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->at(0), std::vector<std::string>{"100 A"});
  EXPECT_FALSE(reports::ReadFilterFile((folder / "none.flt").string()).ok());
  std::filesystem::remove_all(folder);
}

TEST(CsvFieldTest, QuotesOnlyWhatNeedsIt) {
  // Quotes are added only for a semicolon, a double quote or a line break, and inner quotes are
  // doubled. Spaces and the decimal comma of a formatted amount stay unquoted.
  const std::pair<const char*, const char*> cases[] = {{"Plain", "Plain"},
                                                       {"A;B", "\"A;B\""},
                                                       {"Say \"hi\"", "\"Say \"\"hi\"\"\""},
                                                       {"two\nlines", "\"two\nlines\""},
                                                       {"", ""},
                                                       {"1 234,50", "1 234,50"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(reports::CsvField(in), out) << in;
}

TEST(BudgetFilesTest, BudgetListAndCorporateFileHaveTheirLines) {
  test::OpenAccounting fx(test::BackendKind::Sqlite);
  fx.acc().state.acc_lang = 0;
  auto& masters = fx.table("tblBudgetM");
  masters.Append();
  masters.Set("No", std::int64_t{1});
  masters.Set("NativeName", "Admin; north");
  masters.Set("Responsible", "Kari");
  masters.Set("DeptNo", std::int64_t{100});
  masters.Set("Result", 1500.0);
  masters.Post();
  const std::string list = reports::BudgetListText(fx.acc());
  std::string header;
  // The header lists the captions from level 2 up to the last dimension level, each followed by a
  // semicolon, and then the fixed budget columns.
  for (int level = 2; level < fx.acc().dim_level_count(); ++level)
    header += fx.acc().codes().LevelCaption(0, level, false) + ";";
  // The row starts with department 100, and one empty field follows for each of the remaining
  // dimension levels.
  const std::string dims_after_dept(fx.acc().dim_level_count() - 3, ';');
  // The name is quoted because it contains a semicolon. The total is written with two decimals,
  // and the notes stay empty.
  EXPECT_EQ(list, header + "Budget Name;Responsible;Budget total;Notes\n100;" + dims_after_dept +
                      "\"Admin; north\";Kari;1500.00;\n");

  auto& corporate = fx.table("tblCorporate");
  for (auto [no, name, sum] : {std::tuple{20, "Revenue", 1234.5}, std::tuple{10, "Costs", 0.0}}) {
    corporate.Append();
    corporate.Set("No", std::int64_t{no});
    corporate.Set("NativeName", name);
    corporate.Set("NativeHeader", "H");
    corporate.Set("BudgetSum", sum);
    corporate.Post();
  }
  // Rows come out in number order, 10 before 20, even though 20 was added first. A zero sum is
  // left empty, and a nonzero one is formatted in the display currency and passed through
  // CsvField. The file ends with a spreadsheet sum line.
  EXPECT_EQ(reports::CorporateFileText(fx.acc()),
            "Kontonr.;Kontonavn;Budsjett\n10;Costs;\n20;Revenue;" +
                reports::CsvField(fx.acc().display_currency().FormatAmount(1234.5)) + "\n;;=Sum(C2:c130)\n");
}

}  // namespace
}  // namespace qv
