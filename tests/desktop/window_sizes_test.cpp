// Windows open on screen at a size that shows their content and come back
// where they were left; the browse grid's columns fit their headings and
// contents and show dates in the user's locale, the "Ck" marks and the
// language list in the program's language; the master-data editors tell
// what their number fields expect.
#include <functional>
#include <memory>

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QTabBar>
#include <QTableView>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "desktop/aids/auto_voucher_aid.h"
#include "desktop/aids/calendar.h"
#include "desktop/aids/fav_text_editor.h"
#include "desktop/aids/table_lookup.h"
#include "desktop/browse/browse_window.h"
#include "desktop/costsharing/cost_sharing_editor.h"
#include "desktop/currency/rate_editor.h"
#include "desktop/ledger/audit_window.h"
#include "desktop/masterdata/account_window.h"
#include "desktop/masterdata/debcred_window.h"
#include "desktop/masterdata/dim_window.h"
#include "desktop/masterdata/group_dialog.h"
#include "desktop/masterdata/group_tree_window.h"
#include "desktop_fixture.h"
#include "views/browse_rules.h"

namespace qv::desktop::test {
namespace {

// Each test begins on the demo accounting opened in SetUp. The helpers write rows straight into
// its tables, so windows built afterwards find those rows on their first read.
class WindowSizesTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(OpenDemoAccounting());
  }

  // Appends and posts one account row. Both name fields get the same text, so the row shows that
  // name whichever field the grid reads.
  void AddAccount(std::int64_t no, const std::string& name, std::int64_t group, std::int64_t options) {
    auto& accounts = shell_->acc().table("tblAccount");
    accounts.Append();
    accounts.Set("No", no);
    accounts.Set("NativeName", name);
    accounts.Set("ForeignName", name);
    accounts.Set("GroupNo", group);
    accounts.Set("Options", options);
    accounts.Post();
  }

  // Adds one transaction on account 1920 for 10.0 with options 128. Period is the date shifted
  // right by 8, so 3 * 256 + 15 = 783 gives period 3 and leaves the day, 15, in the low byte; 13 *
  // 256 + 30 gives period 13.
  void AddTransaction(std::int64_t no, std::int64_t date) {
    auto& trans = shell_->acc().table("tblTrans");
    trans.Append();
    trans.Set("No", no);
    trans.Set("VoucherNo", no);
    trans.Set("AccNo", std::int64_t{1920});
    trans.Set("Date", date);
    trans.Set("Period", std::int64_t{date >> 8});
    trans.Set("Sum", 10.0);
    trans.Set("Options", std::int64_t{128});
    trans.Post();
  }

  // The texts of a column of the browse grid, found by its field.
  static int Column(TfrmBrowse& w, const char* field) {
    // Returns the index of the first column whose field matches exactly. When no column matches,
    // it adds a non-fatal failure and returns -1, so the test goes on.
    const auto& columns = w.model()->columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
      if (columns[i].field == field) return i;
    ADD_FAILURE() << "no column " << field;
    return -1;
  }
};

TEST_P(WindowSizesTest, WindowsOpenOnScreenAndComeBackWhereTheyWereLeft) {
  auto& acc = shell_->acc();
  auto& messages = shell_->messages();
  // key is both the trace label and the suffix of the settings key Windows/<key>. make builds a
  // new window on each call, so the second window reads what the first one left.
  struct Case {
    const char* key;
    std::function<std::unique_ptr<QWidget>()> make;
  };
  const Case cases[] = {
      {"Browse", [&] { return std::make_unique<TfrmBrowse>(*shell_); }},
      {"AccountEditor", [&] { return std::make_unique<TfrmEditAccount>(acc, messages); }},
      {"DebCredEditor", [&] { return std::make_unique<TfrmEditDebCred>(acc, messages); }},
      {"DimEditor", [&] { return std::make_unique<TfrmEditDim>(acc, messages, 2); }},
      {"GroupTree", [&] { return std::make_unique<TfrmDCTree>(acc, messages, masterdata::GroupKind::kAccounts); }},
      {"GroupDialog", [&] { return std::make_unique<TfrmEdGroup>(acc, messages, true); }},
      {"RateEditor", [&] { return std::make_unique<TfrmEditCurrency>(acc, messages); }},
      {"CostSharing", [&] { return std::make_unique<TfrmEditCostSharing>(acc, messages); }},
      {"FavTextEditor", [&] { return std::make_unique<TfrmEditFavText>(acc, messages); }},
      {"EntryShortcuts", [&] { return std::make_unique<TfrmAutoVoucherAid>(acc, messages); }},
      {"TableLookup", [&] { return std::make_unique<TfrmLookUp>(acc); }},
      {"Calendar", [&] { return std::make_unique<TfrmCalendar>(QDate(2026, 3, 15), 2026); }},
  };
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    QRect left;
    {
      auto window = c.make();
      window->show();
      // geometry() is the client area without the frame, which is why the top must leave 32 pixels
      // above it for the title bar.
      const QRect shown = window->geometry();
      EXPECT_TRUE(screen.contains(shown)) << "on screen";
      EXPECT_GE(shown.top(), screen.top() + 32) << "room for the title bar";
      // The content's minimum size is capped at the screen less 32 pixels of height, so a window
      // that wants more than fits need only fill the screen: a 1920x1040 area and a hint of
      // 800x1200 give 800x1008.
      const QSize needed = window->minimumSizeHint().boundedTo(screen.size() - QSize(0, 32));
      EXPECT_GE(shown.width(), needed.width());
      EXPECT_GE(shown.height(), needed.height());
      // Smaller and a little down and right stays on screen.
      window->setGeometry(QRect(shown.topLeft() + QPoint(7, 5), shown.size() - QSize(40, 30)));
      // The geometry is read back rather than taken from the rectangle asked for, since Qt may
      // adjust it to the window's limits; this is what must come back.
      left = window->geometry();
      window->hide();
    }
    // A new Settings object on settings_path_ must find the entry, so the geometry is stored by
    // the time the window has been hidden and destroyed.
    EXPECT_TRUE(Settings(settings_path_).Get(std::string("Windows/") + c.key)) << "remembered";
    auto again = c.make();
    EXPECT_EQ(again->geometry(), left);
  }
}

// Only the audit window's size comes back. Its place is fixed against the whole screen, panels
// included: the frame's right edge is one pixel left of the screen's right edge, and the client
// area sits at y = 1.
TEST_P(WindowSizesTest, AuditWindowKeepsItsSizeAtTheTopRightCorner) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QSize left;
  {
    TfrmAudit audit(*shell_, true);
    audit.show();
    audit.resize(audit.width() + 40, audit.height() + 10);
    left = audit.size();
    audit.hide();
  }
  TfrmAudit audit(*shell_, true);
  EXPECT_EQ(audit.size(), left);
  EXPECT_EQ(audit.frameGeometry().right(), screen.right() - 1);
  EXPECT_EQ(audit.y(), 1);
}

// Every heading is shown whole (both lines of a two-line one), a long group
// name is not cut, and the name column takes the spare width.
TEST_P(WindowSizesTest, BrowseColumnsFitHeadingsAndContents) {
  // Row 0's group cell must contain this name. The ASSERT below stops the test if it does not, so
  // the width check never runs on other text.
  const std::string long_group = "Equity and liabilities";
  AddAccount(1920, "Bank", 2, 0);
  AddAccount(3000, "Sales", 3, 0);
  TfrmBrowse w(*shell_);
  w.FormShow();
  w.SetPage(accounting::BrowsePage::kAccounts);
  QCoreApplication::processEvents();
  auto* grid = w.findChild<QTableView*>("grid");
  ASSERT_NE(grid, nullptr);
  const QHeaderView* header = grid->horizontalHeader();
  const int name = Column(w, "_Name");
  int total = 0;
  for (int i = 0; i < w.model()->columnCount(); ++i) {
    const QString heading = w.model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    SCOPED_TRACE(heading.toStdString());
    EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << "heading cut";
    total += header->sectionSize(i);
  }
  const int close_balance = Column(w, "_CloseBal");
  EXPECT_TRUE(w.model()->headerData(close_balance, Qt::Horizontal, Qt::DisplayRole).toString().contains('\n'))
      << "the balance headings take two lines";

  const int group = Column(w, "_Group");
  const QString group_text = w.model()->data(w.model()->index(0, group), Qt::DisplayRole).toString();
  ASSERT_TRUE(group_text.contains(QString::fromStdString(long_group))) << group_text.toStdString();
  // horizontalAdvance measures the whole cell text in the grid's font, and the group section must
  // be at least that wide.
  EXPECT_GE(header->sectionSize(group), grid->fontMetrics().horizontalAdvance(group_text)) << "group name cut";

  // The name column takes what the others leave, less the 22-pixel margin.
  const int spare = grid->viewport()->width() - (total - header->sectionSize(name)) - 22;
  // The name column takes exactly the spare width only when that beats its own hint. With a
  // viewport of 900 and other columns summing 600, spare is 900 - 600 - 22 = 278, and a hint of
  // 150 makes the column 278; a larger hint keeps the column at its hint.
  if (spare > header->sectionSizeHint(name)) {
    EXPECT_EQ(header->sectionSize(name), spare);
  }
  const int viewport_before = grid->viewport()->width();
  w.resize(w.width() + 120, w.height());
  QCoreApplication::processEvents();
  // Growth is measured on the viewport, not taken as the 120 pixels added to the window, since the
  // frame and layout need not pass all of it on.
  const int grown = grid->viewport()->width() - viewport_before;
  EXPECT_GT(grown, 0);
  // After the resize the name column must be the spare width plus the growth, never below its
  // hint: a spare of 278 and a growth of 120 give 398.
  EXPECT_EQ(header->sectionSize(name), std::max(spare + grown, header->sectionSizeHint(name)))
      << "the name column follows the window's width";
}

TEST_P(WindowSizesTest, DatesShowInTheUserLocale) {
  // The default locale is saved here and put back after the date checks, so the German default set
  // next does not reach the search or later tests.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const int year = shell_->acc().state.year;
  // Period 3, day 15 must show as a calendar date, 15 March of the accounting's year. Period 13,
  // day 30 has no calendar date and is named as the closing period.
  AddTransaction(1, 3 * 256 + 15);
  AddTransaction(2, 13 * 256 + 30);
  TfrmBrowse w(*shell_);
  w.FormShow();
  const int date = Column(w, "Date");
  EXPECT_EQ(w.model()->data(w.model()->index(0, date), Qt::DisplayRole).toString(),
            QLocale().toString(QDate(year, 3, 15), QLocale::ShortFormat));
  EXPECT_EQ(w.model()->data(w.model()->index(0, date), Qt::DisplayRole).toString(),
            QString("15.03.%1").arg(year % 100, 2, 10, QChar('0')));
  EXPECT_EQ(w.model()->data(w.model()->index(1, date), Qt::DisplayRole).toString().toStdString(),
            "Closing period, day 30")
      << "a date of the closing period has no calendar date";
  QLocale::setDefault(before);

  // Searching by date still takes the four digits the user types.
  w.findChild<QComboBox*>("cmbSorting")->setCurrentIndex(1);
  w.findChild<QComboBox*>("cmbSorting")->activated(1);
  w.findChild<QLineEdit*>("edSearch")->setText("3013");
  w.SearchNow();
  EXPECT_EQ(w.current_row(), 1);
}

// The cases walk the bits. 128 is the check mark for in use. On accounts 64 is C for a collective
// account, so 192 = 128 + 64 shows both. On payables 64 has no name and shows as +64, and on Dim1
// the 1 bit shows as +1. Options 0 gives no text and no tooltip.
TEST_P(WindowSizesTest, CkColumnShowsWhatTheBitsMean) {
  struct Case {
    accounting::BrowsePage page;
    int options;
    const char* text;
    std::vector<const char*> meanings;
  };
  const Case cases[] = {
      {accounting::BrowsePage::kAccounts, 0, "", {}},
      {accounting::BrowsePage::kAccounts, 128, "\u2713", {"In use"}},
      {accounting::BrowsePage::kAccounts, 192, "\u2713 C", {"In use", "Collective account"}},
      {accounting::BrowsePage::kAccounts, 64, "C", {"Collective account"}},
      {accounting::BrowsePage::kPayables, 192, "\u2713 +64", {"In use", "Other flags"}},
      {accounting::BrowsePage::kDim1, 129, "\u2713 +1", {"In use", "Other flags"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const auto mark = accounting::CkMark(c.page, c.options);
    EXPECT_EQ(mark.text, c.text);
    for (const char* meaning : c.meanings) EXPECT_NE(mark.tooltip.find(meaning), std::string::npos) << meaning;
    EXPECT_EQ(mark.tooltip.empty(), c.meanings.empty());
  }

  AddAccount(1920, "Bank", 1, 192);
  TfrmBrowse w(*shell_);
  w.FormShow();
  w.SetPage(accounting::BrowsePage::kAccounts);
  const int ck = Column(w, "Options");
  const QModelIndex cell = w.model()->index(0, ck);
  EXPECT_EQ(w.model()->data(cell, Qt::DisplayRole).toString(), QString::fromUtf8("\u2713 C"));
  EXPECT_TRUE(w.model()->data(cell, Qt::ToolTipRole).toString().contains("Collective account"));
}

// Painting asks every cell for its colours and tooltip, also on the pages
// whose records have no flags.
TEST_P(WindowSizesTest, EveryPageGivesItsCellsColoursAndTexts) {
  AddAccount(1920, "Bank", 1, 192);
  AddTransaction(1, 3 * 256 + 15);
  TfrmBrowse w(*shell_);
  w.FormShow();
  for (int page = 0; page < accounting::kBrowsePageCount; ++page) {
    SCOPED_TRACE(page);
    w.SetPage(static_cast<accounting::BrowsePage>(page));
    if (w.model()->rowCount() == 0) continue;
    for (int c = 0; c < w.model()->columnCount(); ++c)
      for (int role : {Qt::DisplayRole, Qt::ForegroundRole, Qt::BackgroundRole, Qt::ToolTipRole})
        EXPECT_NO_THROW(w.model()->data(w.model()->index(0, c), role)) << c << " " << role;
  }
}

// The program's texts are English: the language list names both languages
// in English, English names are chosen, and the department's heading in the
// grid is the caption of its page.
TEST_P(WindowSizesTest, LanguageListAndHeadingsFollowTheProgramLanguage) {
  TfrmBrowse w(*shell_);
  w.FormShow();
  auto* languages = w.findChild<QComboBox*>("cmbAccLang");
  ASSERT_EQ(languages->count(), 2);
  EXPECT_EQ(languages->itemText(0), "English");
  EXPECT_EQ(languages->itemText(1), "Norwegian (bokmal)");
  EXPECT_EQ(languages->currentIndex(), 0);
  const int dept = Column(w, "_DeptCode");
  auto* tabs = w.findChild<QTabBar*>();
  EXPECT_EQ(w.model()->headerData(dept, Qt::Horizontal, Qt::DisplayRole).toString(),
            tabs->tabText(static_cast<int>(accounting::BrowsePage::kDim0)));
}

// Each master editor is started in insert mode. Its key field's placeholder must then state the
// expected length, and lblKeyHint must show the same words in parentheses, such as (4 digits). The
// dimension editor built with 2 expects 3 digits; built with 4 it expects 4 characters.
TEST_P(WindowSizesTest, NumberFieldsTellTheirLength) {
  auto& acc = shell_->acc();
  auto& messages = shell_->messages();
  struct Case {
    const char* component;
    const char* field;
    std::function<std::unique_ptr<MasterEditWindow>()> make;
    const char* hint;
  };
  const Case cases[] = {
      {"tblAccount", "edAccNo", [&] { return std::make_unique<TfrmEditAccount>(acc, messages); }, "4 digits"},
      {"tblDebCrd", "edLedgNo", [&] { return std::make_unique<TfrmEditDebCred>(acc, messages); }, "4 digits"},
      {"tblDept", "edNo", [&] { return std::make_unique<TfrmEditDim>(acc, messages, 2); }, "3 digits"},
      {"tblDim2", "edNo", [&] { return std::make_unique<TfrmEditDim>(acc, messages, 4); }, "4 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.component);
    auto window = c.make();
    window->Start(accounting::TableMode::tmInsert);
    auto* edit = window->findChild<QLineEdit*>(c.field);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->placeholderText().toStdString(), c.hint);
    EXPECT_EQ(window->findChild<QLabel*>("lblKeyHint")->text().toStdString(), std::string("(") + c.hint + ")");
  }
}

QV_ON_EVERY_BACKEND(WindowSizesTest);

}  // namespace
}  // namespace qv::desktop::test
