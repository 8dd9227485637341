// The preview over the demo accounting's general ledger, as the report
// generator will show it. With QV_SHOT_DIR set, the window is also saved as
// a picture there for a person to look at.
#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QTest>
#include <cstdlib>

#include "demo/demo_data.h"
#include "desktop/reports/preview.h"
#include "desktop_fixture.h"
#include "reporting/reports/ledger_reports.h"
#include "reports/report_preparation.h"

namespace qv::desktop::test {
namespace {

// The fixture adds nothing of its own: the shell, the message log and the demo accounting come
// from DesktopTest, and QV_ON_EVERY_BACKEND at the end runs the test once per database backend.
class ReportPreviewDemoTest : public DesktopTest {};

TEST_P(ReportPreviewDemoTest, ShowsTheGeneralLedgerOfTheDemoYear) {
  ASSERT_TRUE(OpenDemoAccounting());
  auto& acc = shell_->acc();
  auto demo = demo::WriteDemoData(acc);
  ASSERT_TRUE(demo) << demo.error();
  reports::ReportRequest request;
  request.page = reports::ReportPage::kGeneralLedger;
  request.to_period = 12;
  CollectedErrors errors;
  reports::ReportPreparation preparation(acc, errors);
  reports::PreparedReport prepared;
  // An empty refusal means `prepared` was filled; otherwise the refusal's text is printed as the
  // failure reason.
  const auto refusal = preparation.Prepare(request, db::Now(), prepared);
  ASSERT_FALSE(refusal) << refusal->text;

  // The window gets the ledger page source made from the prepared tables; with a null parent it is
  // a top-level window.
  TQuorPreview preview(nullptr, reports::MakeLedgerReport(acc, prepared, preparation.tables()));
  preview.SetMessages(&messages_);
  preview.resize(1100, 900);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  // Runs the remaining generation to the end, so the page count and the last page checked below
  // are final.
  preview.FinishGenerating();
  EXPECT_GT(preview.page_count(), 20);
  EXPECT_EQ(preview.windowTitle(), "General ledger");
  const auto first = preview.pages().At(0).PlainText();
  EXPECT_NE(first.find("Demo Trading AS, Main office - 2026"), std::string::npos);
  EXPECT_NE(first.find("Current item:"), std::string::npos);
  const auto last = preview.pages().At(preview.page_count() - 1).PlainText();
  EXPECT_NE(last.find("Total number of transactions: "), std::string::npos);
  if (const char* dir = std::getenv("QV_SHOT_DIR")) {
    preview.grab().save(QString(dir) + "/preview-first.png");
    // Ctrl+End goes to the last page, so the second picture shows the end of the ledger.
    QTest::keyClick(&preview, Qt::Key_End, Qt::ControlModifier);
    preview.grab().save(QString(dir) + "/preview-last.png");
  }
}

QV_ON_EVERY_BACKEND(ReportPreviewDemoTest);

}  // namespace
}  // namespace qv::desktop::test
