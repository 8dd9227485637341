// The words a person reads on the main, browse and tools windows and in the
// help pages, and where the main window first appears.
#include <cstdlib>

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
#include "accounting/display_currency.h"
#include "db/table.h"
#include "desktop/browse/browse_window.h"
#include "desktop/reports/generator.h"
#include "desktop/tools/tools_window.h"
#include "desktop_fixture.h"

namespace qv::desktop::test {
namespace {

// Adds nothing to DesktopTest. Each test that needs data opens the demo accounting itself, and the
// main-window test runs without it.
class WordsTest : public DesktopTest {};

// With QV_SHOT_DIR set, the window as it is drawn, saved as <name>.png there.
void Shot(QWidget& window, const char* name) {
  // Without QV_SHOT_DIR nothing is drawn or saved. The result of save is not checked, so a picture
  // that cannot be written fails no test.
  if (const char* dir = std::getenv("QV_SHOT_DIR"))
    window.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

TEST_P(WordsTest, TheMainWindowIsNamedWithItsVersionAndFirstPlacedWithItsFrameOnTheScreen) {
  TfrmAccMenu window(*shell_);
  // The title must begin with Quorvant Accounts, a space and a version of at least two
  // dot-separated numbers.
  EXPECT_TRUE(QRegularExpression(R"(^Quorvant Accounts \d+\.\d+)").match(window.windowTitle()).hasMatch())
      << window.windowTitle().toStdString();
  // Placed before it is shown, so the window manager puts the frame there.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Qt sets WA_Moved once a position is given explicitly, so the window was placed when it was
  // built, before its first show.
  EXPECT_TRUE(window.testAttribute(Qt::WA_Moved));
  EXPECT_TRUE(screen.contains(window.frameGeometry().topLeft())) << window.frameGeometry().y();
  window.show();
  EXPECT_TRUE(screen.contains(window.frameGeometry().topLeft())) << window.frameGeometry().y();
  // The frame's top must also lie within 40 pixels of the top of the usable area.
  EXPECT_LE(window.frameGeometry().top(), screen.top() + 40);
  Shot(window, "main_window");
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
  // The ampersand marks the next letter as the tab's keyboard mnemonic, so the tab text holds the
  // ampersand even though the tab reads Debtors/Creditors.
  EXPECT_EQ(tabs->tabText(static_cast<int>(accounting::BrowsePage::kPayables)), "Debtor&s/Creditors");

  browse.SetPage(accounting::BrowsePage::kTransactions);
  const QAbstractItemModel* model = browse.findChild<QTableView*>("grid")->model();
  ASSERT_GE(model->rowCount(), 1);
  QStringList row;
  // Gathers the display texts of row 0, so whichever column holds the date can carry the
  // closing-period text.
  for (int c = 0; c < model->columnCount(); ++c) row << model->index(0, c).data().toString();
  EXPECT_TRUE(row.contains("Closing period, day 30")) << row.join(" | ").toStdString();

  // The native currency shows no note; a foreign one, kept from an earlier session, is named.
  auto* note = browse.findChild<QLabel*>("lblForeignCurrency");
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isVisible());
  acc.display_currency().SetDisplayCurrency(1, false);
  const std::string foreign = acc.display_currency().DisplayCurrencyCode();
  // Currency 1 must differ from the native currency 0, or the note's text would prove nothing.
  ASSERT_NE(foreign, acc.display_currency().CurrencyCode(0));
  TfrmBrowse next_session(*shell_);
  next_session.show();
  next_session.FormShow();
  note = next_session.findChild<QLabel*>("lblForeignCurrency");
  EXPECT_TRUE(note->isVisible());
  Shot(next_session, "browse_foreign_currency");
  EXPECT_EQ(note->text().toStdString(), "Amounts in " + foreign + ", not " + acc.display_currency().CurrencyCode(0));
  // Put back to the native currency so the setting does not outlast the test.
  acc.display_currency().SetDisplayCurrency(0, false);
}

QString LabelTexts(const QWidget& window) {
  QStringList texts;
  // findChildren searches the whole widget tree, so labels inside nested panels count too. Joining
  // them with newlines lets one contains() search them all.
  for (const QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
  return texts.join("\n");
}

TEST_P(WordsTest, ToolsWindowSpeaksOfFoldersAndTheReportGeneratorSpellsCriteria) {
  ASSERT_TRUE(OpenDemoAccounting());
  TfrmTools tools(*shell_, window_.get());
  const QString tools_texts = LabelTexts(tools);
  EXPECT_FALSE(tools_texts.contains("diskette", Qt::CaseInsensitive)) << tools_texts.toStdString();
  EXPECT_TRUE(tools_texts.contains("asks for the folder of a backup file")) << tools_texts.toStdString();
  tools.show();
  Shot(tools, "tools");

  TfrmReports generator(*shell_);
  const QString generator_texts = LabelTexts(generator);
  EXPECT_TRUE(generator_texts.contains("Selection criteria:")) << generator_texts.toStdString();
  EXPECT_FALSE(generator_texts.contains("creteria")) << generator_texts.toStdString();
}

// Not parameterised. It reads every *.html directly under the :/help resource folder and fails on
// any dropped word in any letter case. Requiring pages > 0 keeps an empty folder from passing.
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

// WordsTest runs on the SQLite backend only.
INSTANTIATE_TEST_SUITE_P(Backends, WordsTest, ::testing::Values(qv::test::BackendKind::Sqlite), qv::test::BackendParamName);

}  // namespace
}  // namespace qv::desktop::test
