// The report generator's balance, status, result, budget, accounting plan and
// export-group pages over the demo year: each previews its report, and the
// "All offices" check box asks for the consolidated balance list and result
// report. With QV_SHOT_DIR set, each page and its preview are saved there as
// pictures for a person to look at.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>

#include "demo/demo_data.h"
#include "desktop/reports/generator.h"
#include "desktop/reports/preview.h"
#include "desktop_fixture.h"

namespace qv::desktop::test {
namespace {

using reports::ReportPage;

class FigurePreviewsTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(OpenDemoAccounting());
    auto demo = demo::WriteDemoData(shell_->acc());
    ASSERT_TRUE(demo) << demo.error();
    shell_->acc().state.acc_lang = 0;
    window_ = std::make_unique<TfrmReports>(*shell_);
  }
  void TearDown() override {
    window_.reset();
    DesktopTest::TearDown();
  }

  // Presses "&Preview report" on the page; once the preview is up, makes its
  // pages, keeps the first page's text (and pictures) and closes it.
  std::string FirstPageOf(ReportPage page) {
    window_->page_control()->setCurrentIndex(static_cast<int>(page));
    const char* dir = std::getenv("QV_SHOT_DIR");
    const QString name = QString(reports::PageCaption(page)).replace(' ', '-');
    if (dir) {
      window_->show();
      window_->grab().save(QString("%1/generator-%2.png").arg(dir, name));
    }
    const std::string shot = "preview-" + name.toStdString();
    auto pages = PreviewPagesOf([&] { window_->btnPreviewClick(); }, messages_, shot.c_str());
    return pages.empty() ? std::string() : pages.front();
  }

  std::unique_ptr<TfrmReports> window_;
};

TEST_P(FigurePreviewsTest, EachPagePreviewsItsReport) {
  window_->findChild<QLineEdit*>("edExpCode")->setText("3");
  struct Case {
    ReportPage page;
    const char* text;
  } cases[] = {
      {ReportPage::kBalances, "account(s) printed"},
      {ReportPage::kStatus, "Assets - Debts:"},
      {ReportPage::kResult, "% used"},
      {ReportPage::kBudget, "Total this account"},
      {ReportPage::kAccountingPlan, "Accounts plan"},
      {ReportPage::kExportGroups, "Accumulated total:"},
  };
  for (const auto& c : cases) {
    if (c.page == ReportPage::kExportGroups) {
      // Showing the page resets the filter lists; the entry goes in after.
      window_->page_control()->setCurrentIndex(static_cast<int>(c.page));
      window_->AddFilterEntry(0, "200 Sales");
    }
    const std::string first = FirstPageOf(c.page);
    EXPECT_NE(first.find(c.text), std::string::npos) << reports::PageCaption(c.page) << "\n" << first;
  }
  EXPECT_FALSE(Shown(RecordedMessages::Entry::Kind::kInformation, kReportNotAvailable));
}

TEST_P(FigurePreviewsTest, AllOfficesIsAskedOnTheBalanceAndResultPagesOnly) {
  for (auto [page, name] :
       {std::pair{ReportPage::kBalances, "ckAllOfficesBalances"}, {ReportPage::kResult, "ckAllOfficesResult"}}) {
    window_->page_control()->setCurrentIndex(static_cast<int>(page));
    auto* box = window_->findChild<QCheckBox*>(name);
    ASSERT_NE(box, nullptr) << name;
    box->setChecked(true);
    EXPECT_TRUE(window_->BuildRequest().all_offices) << name;
    EXPECT_NE(FirstPageOf(page).find("All offices: Main office"), std::string::npos) << name;
  }
  window_->page_control()->setCurrentIndex(static_cast<int>(ReportPage::kStatus));
  EXPECT_FALSE(window_->BuildRequest().all_offices);
}

INSTANTIATE_TEST_SUITE_P(Backends, FigurePreviewsTest, ::testing::Values(qv::test::BackendKind::Sqlite), qv::test::BackendParamName);

}  // namespace
}  // namespace qv::desktop::test
