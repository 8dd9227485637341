// The words a person reads on the main, browse and tools windows and in the
// help pages, and where the main window first appears.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTableView>

#include "accounting/amount_format.h"
#include "desktop/browse/browse_window.h"
#include "desktop/tools/tools_window.h"
#include "desktop_fixture.h"

namespace qv::desktop::test {
namespace {

class WordsTest : public DesktopTest {};

TEST_P(WordsTest, TheMainWindowIsNamedWithItsVersionAndFirstPlacedWithItsFrameOnTheScreen) {
  TfrmAccMenu window(*shell_);
  EXPECT_TRUE(QRegularExpression(R"(^Quorvant Accounts \d+\.\d+)").match(window.windowTitle()).hasMatch())
      << window.windowTitle().toStdString();
  // Placed before it is shown, so the window manager puts the frame there.
  const QPoint corner = QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(2, 2);
  EXPECT_TRUE(window.testAttribute(Qt::WA_Moved));
  EXPECT_EQ(window.pos(), corner);
  window.show();
  EXPECT_EQ(window.pos(), corner);
}

TEST_P(WordsTest, BrowseWindowNamesTheDebtorPageTheClosingPeriodAndAForeignDisplayCurrency) {
  ASSERT_TRUE(OpenDemoAccounting());
  auto& acc = shell_->acc();
  auto& trans = acc.table("tblTrans");
  db::Record line(&trans.def());
  line.Set("No", std::int64_t{1});
  line.Set("VoucherNo", std::int64_t{1});
  line.Set("AccNo", std::int64_t{1900});
  line.Set("Date", std::int64_t{accounting::MakeDayMonth(30, accounting::kClosingPeriod)});
  line.Set("Period", std::int64_t{accounting::kClosingPeriod});
  line.Set("Sum", 10.0);
  line.Set("Options", std::int64_t{128});
  trans.AppendRecords({line});

  TfrmBrowse browse(*shell_);
  browse.show();
  browse.FormShow();
  auto* tabs = browse.findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(static_cast<int>(accounting::BrowsePage::kPayables)), "Debto&rs/Creditors");

  browse.SetPage(accounting::BrowsePage::kTransactions);
  const QAbstractItemModel* model = browse.findChild<QTableView*>("grid")->model();
  ASSERT_GE(model->rowCount(), 1);
  QStringList row;
  for (int c = 0; c < model->columnCount(); ++c) row << model->index(0, c).data().toString();
  EXPECT_TRUE(row.contains("Closing period, day 30")) << row.join(" | ").toStdString();

  // The native currency shows no note; a foreign one, kept from an earlier session, is named.
  auto* note = browse.findChild<QLabel*>("lblForeignCurrency");
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isVisible());
  acc.display_currency().SetDisplayCurrency(1, false);
  const std::string foreign = acc.display_currency().DisplayCurrencyCode();
  ASSERT_NE(foreign, acc.display_currency().CurrencyCode(0));
  TfrmBrowse next_session(*shell_);
  next_session.show();
  next_session.FormShow();
  note = next_session.findChild<QLabel*>("lblForeignCurrency");
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text().toStdString(), "Amounts in " + foreign + ", not " + acc.display_currency().CurrencyCode(0));
  acc.display_currency().SetDisplayCurrency(0, false);
}

TEST_P(WordsTest, ToolsWindowSpeaksOfFoldersAndFiles) {
  ASSERT_TRUE(OpenDemoAccounting());
  TfrmTools tools(*shell_, window_.get());
  QStringList texts;
  for (const QLabel* label : tools.findChildren<QLabel*>()) texts << label->text();
  const QString all = texts.join("\n");
  EXPECT_FALSE(all.contains("diskette", Qt::CaseInsensitive)) << all.toStdString();
  EXPECT_TRUE(all.contains("asks for the folder of a backup file")) << all.toStdString();
}

TEST(HelpWordsTest, NoPageUsesAWordTheProgramDropped) {
  const char* const dropped[] = {"13di", "Veviz", "Accnt.", "Debet", "diskette", "creteria", "Payables"};
  QDirIterator it(":/help", {"*.html"});
  int pages = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString html = QString::fromUtf8(file.readAll());
    for (const char* word : dropped)
      EXPECT_FALSE(html.contains(word, Qt::CaseInsensitive)) << path.toStdString() << " says " << word;
    ++pages;
  }
  EXPECT_GT(pages, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, WordsTest, ::testing::Values(qv::test::BackendKind::Sqlite),
                         [](const auto& info) { return qv::test::BackendName(info.param); });

}  // namespace
}  // namespace qv::desktop::test
