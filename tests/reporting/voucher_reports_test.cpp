// The voucher report and the single-voucher hardcopy over a small
// accounting, read back through the pages' display lists and a CSV export.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "accounting/amount_format.h"
#include "recalc_builders.h"
#include "reporting/engine/exports.h"
#include "reporting/reports/voucher_report.h"
#include "support/test_db.h"

namespace qv {
namespace {

using accounting::MakeDayMonth;
using test::LineSpec;

// The non-empty texts of each printed row after the page header, joined by " | ".
std::vector<std::string> Rows(report::PageSource& source) {
  std::vector<std::string> rows;
  while (auto page = source.NextPage()) {
    bool header = true;
    for (const auto& row : report::PageRows(*page)) {
      std::string line;
      for (const report::TextItem* t : row)
        if (!t->text.empty()) line += (line.empty() ? "" : " | ") + t->text;
      if (header) {  // the page header is one printed row
        header = false;
        continue;
      }
      rows.push_back(line);
    }
  }
  return rows;
}

class VoucherReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = std::make_unique<test::OpenAccounting>(test::BackendKind::Sqlite);
    books_ = std::make_unique<test::RecalcBooks>(*fx_);
    fx_->AddAccount(1000, "Cash", true);
    fx_->AddAccount(3000, "Sales");
    fx_->AddDimension(2, 10, "North");
  }

  // A voucher of period 3 with the header's currency word `curr_code`: cash
  // debited `debit`, sales credited `credit` in department 10.
  void Voucher(long long no, double debit, double credit, int curr_code = 0) {
    auto& vouchers = fx_->table("tblVoucher");
    vouchers.Append();
    vouchers.Set("No", std::int64_t{no});
    vouchers.Set("Period", std::int64_t{3});
    vouchers.Set("Date", std::int64_t{MakeDayMonth(10, 3)});
    vouchers.Set("CurrCode", std::int64_t{curr_code});
    vouchers.Post();
    LineSpec line;
    line.voucher = no;
    line.period = 3;
    line.date = MakeDayMonth(10, 3);
    line.sum = debit;
    books_->AddLine(line);
    line.acc_no = 3000;
    line.debit = false;
    line.sum = credit;
    line.dept = 10;
    books_->AddLine(line);
  }

  std::unique_ptr<report::PageSource> Report(long long from, long long to, bool hardcopy = false) {
    reports::VoucherReportOptions options;
    options.from_voucher = from;
    options.to_voucher = to;
    options.hardcopy = hardcopy;
    options.headings = hardcopy ? reports::HardcopyHeadings(acc()) : reports::ReportHeadings{};
    options.headings.info = hardcopy ? options.headings.info : "Voucher report";
    return reports::MakeVoucherReport(acc(), options);
  }

  std::vector<std::string> Errors() { return fx_->messages().Texts(RecordedMessages::Entry::kError); }
  accounting::Accounting& acc() { return fx_->acc(); }

  std::unique_ptr<test::OpenAccounting> fx_;
  std::unique_ptr<test::RecalcBooks> books_;
};

TEST_F(VoucherReportsTest, ListsVoucherByVoucherWithHeadingsAndTheCount) {
  Voucher(10, 100, 100);
  Voucher(11, 25.5, 25.5);
  Voucher(14, 1, 1);
  auto source = Report(10, 11);
  EXPECT_EQ(Rows(*source), (std::vector<std::string>{
                               "Voucher no.  -  Date  -  Period | Trans# | Accnt# | Department | Project | Product | "
                               "Region | Text | Debit | Credit",
                               "#10  -  10.03.2026  -  March",
                               "1 | 1000 | 100.00",
                               "2 | 3000 | 10 | 100.00",
                               "Total | 100.00 | 100.00",
                               "#11  -  10.03.2026  -  March",
                               "3 | 1000 | 25.50",
                               "4 | 3000 | 10 | 25.50",
                               "Total | 25.50 | 25.50",
                               "4 transaction(s) printed | 125.50 | 125.50",
                           }));
  EXPECT_TRUE(Errors().empty());
}

// The totals stand under the debit and credit columns as figures, and a line's
// text is cut at its column when painted instead of running into the amounts.
TEST_F(VoucherReportsTest, TotalsStandUnderTheirColumnsAndTextsAreCutAtTheirColumn) {
  Voucher(10, 100, 90);
  Voucher(11, 7, 17);
  auto source = Report(10, 11);
  const auto page = source->NextPage();
  ASSERT_TRUE(page);
  const auto column_of = [&](const std::string& title) {
    for (const auto& t : page->texts)
      if (t.role == report::TextRole::ColumnTitle && t.text == title) return t.x + t.width;
    return -1.0;
  };
  const double credit_edge = column_of("Credit");
  std::vector<double> credit_totals;
  for (const auto& t : page->texts) {
    if (t.role == report::TextRole::Body && t.x + t.width == credit_edge && t.value && t.bold) credit_totals.push_back(*t.value);
    if (t.role == report::TextRole::Body && t.x == 10 + 87 && t.align == report::Align::Left) EXPECT_TRUE(t.clip) << t.text;
  }
  EXPECT_EQ(credit_totals, std::vector<double>{107});
  const auto rows = Rows(*Report(10, 11));
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Total | 100.00 | 90.00"), 1);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Total | 7.00 | 17.00"), 1);
  EXPECT_EQ(rows.back(), "4 transaction(s) printed | 107.00 | 107.00");
}

// Each voucher's total is checked when the next one starts: more than one
// unit of the last decimal is told, naming the voucher now starting; the
// last voucher of the report is not checked.
TEST_F(VoucherReportsTest, AnUnbalancedVoucherIsToldWhenTheNextStarts) {
  struct Case {
    const char* what;
    double credit_of_11;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"balanced", 50, {}},
      {"one unit off", 49.99, {}},
      {"two units off",
       49.98,
       {"Error in the voucher before: #12\n (Deb-Cred difference = "
        "00000000000000000.020000000000001705"}},
      {"credit heavy",
       50.5,
       {"Error in the voucher before: #12\n (Deb-Cred difference = "
        "-00000000000000000.500000000000000000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Voucher(10, 10, 10);
    Voucher(11, 50, c.credit_of_11);
    Voucher(12, 5, 5);
    Voucher(13, 7, 1);  // the last: never checked
    auto source = Report(10, 13);
    Rows(*source);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), c.errors.size());
    for (size_t i = 0; i < errors.size(); ++i)
      EXPECT_EQ(errors[i].substr(0, c.errors[i].size() - 12), c.errors[i].substr(0, c.errors[i].size() - 12));
  }
}

TEST_F(VoucherReportsTest, AVoucherWithoutYearStampGetsItAndAMissingHeaderIsTold) {
  Voucher(10, 1, 1, /*curr_code=*/0);
  Voucher(11, 1, 1, /*curr_code=*/2 + 256 * 25);
  LineSpec orphan;
  orphan.voucher = 12;
  books_->AddLine(orphan);
  auto source = Report(10, 12);
  Rows(*source);
  EXPECT_EQ(books_->Read("tblVoucher", 10).AsInt("CurrCode"), 26 * 256);
  EXPECT_EQ(books_->Read("tblVoucher", 11).AsInt("CurrCode"), 2 + 256 * 25);
  const auto warnings = fx_->messages().Texts(RecordedMessages::Entry::kWarning);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Voucher #12 not found in voucher table!"), 1);
}

TEST_F(VoucherReportsTest, AnEmptyRangePrintsNothing) {
  Voucher(10, 1, 1);
  auto source = Report(20, 30);
  EXPECT_EQ(source->NextPage(), std::nullopt);
}

// The hardcopy of one voucher adds the names and the debit and credit
// totals; read back from its CSV export.
TEST_F(VoucherReportsTest, TheHardcopyAddsNamesTotalsAndSignatures) {
  Voucher(10, 1, 1);
  Voucher(11, 120, 120);
  LineSpec unknown;  // a line on an account the chart lacks, no department
  unknown.voucher = 11;
  unknown.period = 3;
  unknown.acc_no = 4711;
  unknown.sum = 30;
  books_->AddLine(unknown);
  LineSpec back = unknown;
  back.debit = false;
  books_->AddLine(back);
  const std::string path = test::TempDir() + "/hardcopy.csv";
  auto source = Report(11, 11, /*hardcopy=*/true);
  ASSERT_TRUE(report::ExportReport(*source, report::ExportFormat::Csv, path));
  std::ifstream in(path);
  std::stringstream csv;
  csv << in.rdbuf();
  const std::string text = csv.str();
  // Each line's names are a row of their own under the account and text columns.
  for (const char* expected :
       {"\r\nHardcopy voucher details,,,,,,#11  -  10.03.2026  -  March,,\r\n", "\n3,1000,,,,,,120,\r\n,1000 Cash,,,,,[none],,\r",
        "\n4,3000,10,,,,,,120\r\n,3000 Sales,,,,,10 North,,\r", "\n5,4711,,,,,,30,\r\n,[NOT FOUND],,,,,[none],,\r",
        "\n,,,,,,4 transaction(s) printed Accumulated totals,150,150\r\nThe accountant,,,,,,The manager,,\r\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(text.find("Single Voucher Report"), std::string::npos);  // no page heading
  EXPECT_EQ(text.find("#10  -"), std::string::npos);
}

}  // namespace
}  // namespace qv
