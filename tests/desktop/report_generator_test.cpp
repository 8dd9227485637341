// The report generator window on the demo accounting: pages and their moving
// controls, the filter lists, the files and the hand-over to a preview.
#include <filesystem>
#include <fstream>
#include <tuple>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include "desktop/aids/table_lookup.h"
#include "desktop/app/data_windows.h"
#include "desktop/reports/generator.h"
#include "desktop/reports/ledger_previews.h"
#include "desktop/reports/preview.h"
#include "desktop_fixture.h"

namespace qv::desktop::test {
namespace {

using Kind = RecordedMessages::Entry::Kind;
using reports::ReportPage;

// Every test starts from the demo accounting plus one balanced voucher: two lines of 250 on
// accounts 1920 and 3000 in department 100, period 2. The report and filter tests below rely on
// exactly these records.
class ReportGeneratorTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(OpenDemoAccounting());
    // Two accounts and a sale in department 100 (seeded with the accounting).
    auto& acc = shell_->acc();
    auto& accounts = acc.table("tblAccount");
    // Account 1920 is marked as a balance account and 3000 is not. Both join group 1.
    for (auto [no, name, balance] : {std::tuple{1920, "Bank", true}, std::tuple{3000, "Sales", false}}) {
      accounts.Append();
      accounts.Set("No", std::int64_t{no});
      accounts.Set("NativeName", name);
      accounts.Set("Balance", balance);
      accounts.Set("GroupNo", std::int64_t{1});
      accounts.Post();
    }
    auto& header = acc.table("tblVoucher");
    header.Append();
    header.Set("No", std::int64_t{1});
    header.Set("Period", std::int64_t{2});
    // 257 + 256 equals 513, which is 2 * 256 + 1. The transaction lines below carry the same
    // value, so header and lines agree on the date.
    header.Set("Date", std::int64_t{257 + 256});
    header.Set("CurrCode", std::int64_t{26 * 256});
    header.Post();
    auto& lines = acc.table("tblTrans");
    // Options 128 marks the debit side and 0 the credit side. With equal sums of 250 the voucher
    // balances, which the ledger and voucher previews print as "250.00".
    for (auto [no, acc_no, debit] : {std::tuple{1, 1920, true}, std::tuple{2, 3000, false}}) {
      lines.Append();
      lines.Set("No", std::int64_t{no});
      lines.Set("VoucherNo", std::int64_t{1});
      lines.Set("AccNo", std::int64_t{acc_no});
      lines.Set("DeptNo", std::int64_t{100});
      lines.Set("Date", std::int64_t{257 + 256});
      lines.Set("Period", std::int64_t{2});
      lines.Set("Sum", 250.0);
      lines.Set("Options", std::int64_t{debit ? 128 : 0});
      lines.Post();
    }
    acc.state.acc_lang = 0;
    messages_.log.clear();
    // The window is built only after the seeding, and the recorded messages are cleared first, so
    // each test sees only its own messages.
    window_ = std::make_unique<TfrmReports>(*shell_);
  }
  void TearDown() override {
    // The preview test registers a null preview and then a lambda that captures its locals by
    // reference. Re-registering the ledger previews here keeps that lambda from outliving those
    // locals, and it happens before the window is destroyed.
    RegisterLedgerPreviews();
    window_.reset();
    DesktopTest::TearDown();
  }

  // Returns null when no child has that name. PageOf dereferences the result, so it may only be
  // given panels that exist.
  QWidget* Panel(const char* name) { return window_->findChild<QWidget*>(name); }
  // The page a shared panel stands on; -1 while it is hidden.
  int PageOf(const char* panel) {
    QWidget* w = Panel(panel);
    // A panel not visible relative to the window gives -1. A visible panel that no tab page
    // contains falls through to -2, which no case expects.
    if (!w->isVisibleTo(window_.get())) return -1;
    for (int p = 0; p < reports::kReportPages; ++p)
      if (window_->page_control()->widget(p)->isAncestorOf(w)) return p;
    return -2;
  }

  std::unique_ptr<TfrmReports> window_;
};

TEST_P(ReportGeneratorTest, SharedControlsMoveOntoThePageShown) {
  auto* tabs = window_->page_control();
  ASSERT_EQ(tabs->count(), 10);
  EXPECT_EQ(tabs->tabText(9), "Export groups");
  // Each number is the page index where the panel should stand, or -1 for hidden. Every
  // non-negative value equals the row's own page index, because a shared panel moves onto
  // whichever page is shown. For example, on kBalances the table, number and period panels are all
  // on page 2.
  struct Case {
    ReportPage page;
    int table, numbers, periods, vouchers, detail;
    bool filter;
  } cases[] = {
      {ReportPage::kStatement, 0, 0, 0, -1, -1, true},      {ReportPage::kBalances, 2, 2, 2, -1, -1, true},
      {ReportPage::kStatus, -1, -1, 3, -1, 3, false},       {ReportPage::kResult, -1, -1, 4, -1, 4, true},
      {ReportPage::kVouchers, -1, -1, -1, 5, -1, false},    {ReportPage::kTransactions, -1, -1, -1, 6, -1, true},
      {ReportPage::kBudget, -1, 7, -1, -1, -1, true},       {ReportPage::kAccountingPlan, 8, -1, -1, -1, -1, false},
      {ReportPage::kExportGroups, -1, -1, 9, -1, -1, true},
  };
  // The window must be shown for the isVisible checks on pnlFilter and fraToAcc to mean anything.
  window_->show();
  for (const auto& c : cases) {
    tabs->setCurrentIndex(static_cast<int>(c.page));
    const char* caption = reports::PageCaption(c.page);
    EXPECT_EQ(PageOf("pnlTable"), c.table) << caption;
    EXPECT_EQ(PageOf("pnlNumbers"), c.numbers) << caption;
    EXPECT_EQ(PageOf("pnlPeriods"), c.periods) << caption;
    EXPECT_EQ(PageOf("pnlVouchers"), c.vouchers) << caption;
    EXPECT_EQ(PageOf("pnlDetail"), c.detail) << caption;
    EXPECT_EQ(Panel("pnlFilter")->isVisible(), c.filter) << caption;
  }
  // The statement covers one account until "Enable &Multiple accounts" is down.
  tabs->setCurrentIndex(0);
  EXPECT_FALSE(Panel("fraToAcc")->isVisible());
  window_->findChild<QPushButton*>("btnMultiAcc")->click();
  EXPECT_TRUE(Panel("fraToAcc")->isVisible());
  // Screenshots of all pages are saved only when QV_SHOT_DIR is set. The window is enlarged to at
  // least 760 by 560 first.
  if (const char* dir = std::getenv("QV_SHOT_DIR")) {
    window_->resize(window_->sizeHint().expandedTo(QSize(760, 560)));
    for (int p = 0; p < tabs->count(); ++p) {
      tabs->setCurrentIndex(p);
      window_->grab().save(QString("%1/generator-%2.png").arg(dir).arg(p));
    }
  }
}

TEST_P(ReportGeneratorTest, PreviewHandsThePreparedRequestToTheRegisteredPreview) {
  // With no preview registered for the page, pressing Preview shows kReportNotAvailable as an
  // information message.
  RegisterReportPreview(ReportPage::kGeneralLedger, nullptr);
  window_->page_control()->setCurrentIndex(static_cast<int>(ReportPage::kGeneralLedger));
  window_->btnPreviewClick();
  EXPECT_TRUE(Shown(Kind::kInformation, kReportNotAvailable));

  reports::PreparedReport seen;
  size_t lines = 0;
  RegisterReportPreview(ReportPage::kGeneralLedger,
                        [&](QWidget*, const reports::PreparedReport& report, recalc::ReportTables& tables) {
                          seen = report;
                          lines = tables.transactions.size();
                        });
  // Filter list 0 holds departments. Its entry "100 Administration" should become the number 100
  // in dims.lists[0] and appear as ": 100 " in the filter heading.
  window_->AddFilterEntry(0, "100 Administration");
  messages_.log.clear();
  window_->btnPreviewClick();
  // googletest builds the streamed text only when the expectation fails, so front() is reached
  // only when the log is non-empty.
  EXPECT_TRUE(messages_.log.empty()) << messages_.log.front().text;
  EXPECT_TRUE(seen.filtered);
  EXPECT_EQ(seen.filter.dims.lists[0], std::vector<std::int64_t>{100});
  EXPECT_GT(lines, 0u);
  EXPECT_NE(seen.headings.info.find("General ledger for "), std::string::npos);
  EXPECT_NE(seen.headings.filter.find(": 100 "), std::string::npos);
}

// Presses "Preview" and returns the pages of the preview it opens.
std::vector<std::string> PreviewPages(TfrmReports& window, Messages& messages, const char* shot = nullptr) {
  // The optional shot name is passed through to PreviewPagesOf along with the press of Preview.
  return PreviewPagesOf([&] { window.btnPreviewClick(); }, messages, shot);
}

TEST_P(ReportGeneratorTest, PreviewShowsTheReportOfTheLedgerAndVoucherPages) {
  struct Case {
    ReportPage page;
    std::vector<std::string> expected;  // texts of the first page, in order
  } cases[] = {
      {ReportPage::kGeneralLedger,
       {"General ledger for 1920 Bank - 3000 Sales", "Period: ", "1920", "Bank", "250.00", "3000", "Sales"}},
      {ReportPage::kTransactions, {"Transaction report from #1 to #1", "1920", "3000", "250.00"}},
      {ReportPage::kVouchers,
       {"Voucher report from #1 to #1", "#1  -  ", "February", "1920", "250.00", "3000", "250.00",
        "2 transaction(s) printed"}},
  };
  for (const auto& c : cases) {
    const char* caption = reports::PageCaption(c.page);
    window_->page_control()->setCurrentIndex(static_cast<int>(c.page));
    // Setting both voucher bounds to 1 limits every page to the seeded voucher, which the headings
    // echo as "from #1 to #1".
    for (const char* edit : {"edFromVoucher", "edToVoucher"}) window_->findChild<QLineEdit*>(edit)->setText("1");
    const auto pages = PreviewPages(*window_, messages_, caption);
    ASSERT_FALSE(pages.empty()) << caption;
    EXPECT_TRUE(messages_.log.empty()) << caption << ": " << messages_.log.front().text;
    // The texts must appear in order. Each search starts just past the previous match, so the
    // voucher case needs two separate "250.00" occurrences after "1920" and "3000" respectively.
    std::size_t at = 0;
    for (const auto& text : c.expected) {
      const auto found = pages[0].find(text, at);
      ASSERT_NE(found, std::string::npos) << caption << ": " << text << "\n" << pages[0];
      at = found + text.size();
    }
  }
}

TEST_P(ReportGeneratorTest, RefusedRequestsShowTheirMessage) {
  auto* tabs = window_->page_control();
  tabs->setCurrentIndex(static_cast<int>(ReportPage::kBalances));
  auto* to_period = Panel("fraToPeriod")->findChild<QComboBox*>();
  auto* from_period = Panel("fraFromPeriod")->findChild<QComboBox*>();
  ASSERT_TRUE(to_period && from_period);
  // A from-period after the to-period, 5 against 2, is refused with "Check report periods!".
  from_period->setCurrentIndex(5);
  to_period->setCurrentIndex(2);
  window_->btnPreviewClick();
  EXPECT_TRUE(Shown(Kind::kError, "Check report periods!"));
  // The from-period is reset so that the export groups page is refused only for its missing
  // filter, since the department list still reads "[all]".
  from_period->setCurrentIndex(0);
  tabs->setCurrentIndex(static_cast<int>(ReportPage::kExportGroups));
  window_->btnPreviewClick();
  EXPECT_TRUE(Shown(Kind::kError, "This report makes no sense\nif there is no filter applied!"));
}

TEST_P(ReportGeneratorTest, FilterListsTakeEntriesAndLoseThemAgain) {
  auto* depts = window_->filter_list(0);
  // An empty filter list shows the single placeholder "[all]" rather than no rows.
  ASSERT_EQ(depts->count(), 1);
  EXPECT_EQ(depts->item(0)->text(), "[all]");
  // Insert in the lookup list hands the record over.
  window_->findChild<QPushButton*>("btnSelDepts")->click();
  ASSERT_NE(window_->lookup(), nullptr);
  // Pressing Insert on row 1 of the lookup grid hands over that record. "200 Sales" then replaces
  // the placeholder, so the count stays 1.
  window_->lookup()->grid()->setCurrentIndex(window_->lookup()->grid()->model()->index(1, 0));
  QTest::keyClick(window_->lookup()->grid(), Qt::Key_Insert);
  ASSERT_EQ(depts->count(), 1);
  EXPECT_EQ(depts->item(0)->text(), "200 Sales");
  window_->AddFilterEntry(0, "300 Warehouse");
  depts->setCurrentRow(0);
  QTest::keyClick(depts, Qt::Key_Delete);
  ASSERT_EQ(depts->count(), 1);
  EXPECT_EQ(depts->item(0)->text(), "300 Warehouse");
  // Deleting the last real entry brings the "[all]" placeholder back.
  QTest::keyClick(depts, Qt::Key_Delete);
  EXPECT_EQ(depts->item(0)->text(), "[all]");

  // A filter file round trip, and a damaged one that changes nothing.
  const auto folder = std::filesystem::temp_directory_path() / ("qv-gen-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  window_->AddFilterEntry(0, "100 Administration");
  ASSERT_TRUE(window_->SaveFilterTo(QString::fromStdString((folder / "a.flt").string())));
  window_->AddFilterEntry(0, "400 Workshop");
  // This file lacks the listbox name token. Loading it fails with an error and leaves both current
  // entries, 100 and 400, in place.
  std::ofstream(folder / "bad.flt") << "100 Administration\n";
  EXPECT_FALSE(window_->LoadFilterFrom(QString::fromStdString((folder / "bad.flt").string())));
  EXPECT_TRUE(Shown(Kind::kError, "Listbox name token (%%) not found"));
  EXPECT_EQ(depts->count(), 2);
  // Loading a.flt replaces the list rather than adding to it, so only the saved entry remains.
  ASSERT_TRUE(window_->LoadFilterFrom(QString::fromStdString((folder / "a.flt").string())));
  ASSERT_EQ(depts->count(), 1);
  EXPECT_EQ(depts->item(0)->text(), "100 Administration");
  // Saving into a folder that does not exist returns false.
  EXPECT_FALSE(window_->SaveFilterTo(QString::fromStdString((folder / "none" / "x.flt").string())));
  std::filesystem::remove_all(folder);
}

TEST_P(ReportGeneratorTest, TheReportsButtonHasItsWindow) { EXPECT_NE(FindDataWindow(DataWindow::kReports), nullptr); }

QV_ON_EVERY_BACKEND(ReportGeneratorTest);

}  // namespace
}  // namespace qv::desktop::test
