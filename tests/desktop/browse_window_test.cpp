// The lazy grid model over a table of a few thousand rows, and the browse
// window's buttons and headings on an open accounting.
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include "accounting/gate.h"
#include "accounting/recalc_mark.h"
#include "desktop/browse/browse_editors.h"
#include "desktop/browse/browse_window.h"
#include "desktop_fixture.h"
#include "profiles/profile_store.h"
#include "users/users.h"
#include "views/view_filters.h"
#include "vouchers/voucher_repair.h"

namespace qv::desktop::test {
namespace {

// Large enough that the grid needs several blocks of kBlockRows, so the step counts below show
// whether rows are read lazily.
constexpr int kLines = 3000;

// Each test starts with the demo accounting opened in the desktop shell; a failed open stops the
// test in SetUp.
class BrowseTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(OpenDemoAccounting());
  }

  // Transaction lines numbered 1..n, voucher number = line number / 2.
  void AddTransactions(int n) {
    auto& trans = shell_->acc().table("tblTrans");
    std::vector<db::Record> rows;
    for (int i = 1; i <= n; ++i) {
      db::Record r(&trans.def());
      r.Set("No", std::int64_t{i});
      r.Set("VoucherNo", std::int64_t{i / 2});
      r.Set("AccNo", std::int64_t{1900});
      r.Set("Date", std::int64_t{257 + (i % 28)});
      r.Set("Period", std::int64_t{1 + i % 12});
      r.Set("Sum", double{1.0 * i});
      r.Set("Options", std::int64_t{128});
      rows.push_back(std::move(r));
    }
    trans.AppendRecords(rows);
  }

  // Accounts are numbered from 1001 upward with Options 0 and posted one at a time.
  void AddAccounts(int n) {
    auto& accounts = shell_->acc().table("tblAccount");
    for (int i = 1; i <= n; ++i) {
      accounts.Append();
      accounts.Set("No", std::int64_t{1000 + i});
      accounts.Set("NativeName", "Account " + std::to_string(i));
      accounts.Set("Options", std::int64_t{0});
      accounts.Post();
    }
  }

  // Finds a button by its object name; a wrong name gives null.
  QPushButton* Button(TfrmBrowse& w, const char* name) { return w.findChild<QPushButton*>(name); }
};

TEST_P(BrowseTest, ModelReadsOnlyTheRowsItShows) {
  AddTransactions(kLines);
  auto& trans = shell_->acc().table("tblTrans");
  trans.SetIndex("idxVNo");
  // Under idxVNo the lines keep the order of their numbers, so row r holds line r + 1.
  LazyTableModel model(trans);
  model.SetColumns({{"No", "No", [](const db::Record& r) { return QString::number(r.AsInt("No")); }}});
  // The tester checks the model's consistency throughout and aborts the test on the first failure.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.Reload();
  // The row count comes from the engine, not from stepping; by now the model tester has read at
  // most one block.
  ASSERT_EQ(model.rowCount(), kLines);
  // The count comes from the engine; the tester has read the first block.
  EXPECT_LE(model.rows_stepped(), LazyTableModel::kBlockRows);

  // The last rows are reached from the end, a middle row from the nearest known row.
  auto before = model.rows_stepped();
  // The last row is reached by stepping from the end, within two blocks. Row 200 is then reached
  // from the nearest row already known, within four blocks.
  EXPECT_EQ(model.data(model.index(kLines - 1, 0), Qt::DisplayRole).toString(), QString::number(kLines));
  EXPECT_LE(model.rows_stepped() - before, 2 * LazyTableModel::kBlockRows);
  EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "1");
  before = model.rows_stepped();
  EXPECT_EQ(model.data(model.index(200, 0), Qt::DisplayRole).toString(), "201");
  EXPECT_LE(model.rows_stepped() - before, 4 * LazyTableModel::kBlockRows);

  // The row of a record the module's cursor found by key.
  trans.FindNearest({db::Value{std::int64_t{1000}}});
  EXPECT_EQ(model.RowOfSource(), 1999);  // voucher 1000 starts with line 2000
  // The row's bookmark equals the table cursor's, which ties the grid row to the record the cursor
  // found.
  ASSERT_TRUE(model.BookmarkAt(1999));
  EXPECT_EQ(*model.BookmarkAt(1999), trans.GetBookmark());
}

TEST_P(BrowseTest, ModelListsOnlyThePassingRowsOfAFilteredRegister) {
  auto& acc = shell_->acc();
  AddAccounts(5);
  auto& accounts = acc.table("tblAccount");
  accounts.SetIndex("idxNo");
  const std::int64_t all = accounts.RecordCount();
  ASSERT_GT(all, 2);
  // The first account in number order is given Options 128. With used_only, the filter lets one
  // row through; reloading without a filter lists every account again.
  accounts.First();
  accounts.Edit();
  accounts.Set("Options", std::int64_t{128});
  accounts.Post();
  accounting::ViewFilters filters;
  filters.used_only = true;
  LazyTableModel model(accounts);
  model.SetColumns({{"No", "No", [](const db::Record& r) { return QString::number(r.AsInt("No")); }}});
  model.Reload(accounting::FilterFor("tblAccount", filters));
  EXPECT_EQ(model.rowCount(), 1);
  model.Reload();
  EXPECT_EQ(model.rowCount(), all);
}

TEST_P(BrowseTest, RightsDecideTheButtonsPerPage) {
  AddTransactions(10);
  AddAccounts(3);
  // A customer numbered -10 gives the payables page a record.
  auto& deb_cred = shell_->acc().table("tblDebCrd");
  deb_cred.Append();
  deb_cred.Set("No", std::int64_t{-10});
  deb_cred.Set("Name", "Customer");
  deb_cred.Post();
  auto& acc = shell_->acc();
  struct Case {
    int level;
    accounting::BrowsePage page;
    bool add;
    const char* edit;
    bool groups;
  };
  // Each case gives a rights level, a page, whether Add is enabled, the Edit button's caption and
  // whether groups are allowed.
  const Case cases[] = {
      {accounting::kBrowseOnly, accounting::BrowsePage::kTransactions, false, "&View", false},
      {accounting::kBrowseOnly, accounting::BrowsePage::kAccounts, false, "&View", false},
      {accounting::kManageVouchers, accounting::BrowsePage::kTransactions, true, "&Edit", false},
      {accounting::kManageVouchers, accounting::BrowsePage::kAccounts, false, "&View", false},
      {accounting::kManageAccounts, accounting::BrowsePage::kAccounts, true, "&Edit", true},
      {accounting::kManageAccounts, accounting::BrowsePage::kPayables, true, "&Edit", true},
  };
  for (const auto& c : cases) {
    acc.login.rights_level = c.level;
    // A new window per case, so buttons set up for one rights level are not reused for the next.
    TfrmBrowse w(*shell_);
    w.FormShow();
    w.SetPage(c.page);
    SCOPED_TRACE(std::to_string(c.level) + " on page " + std::to_string(static_cast<int>(c.page)));
    EXPECT_EQ(Button(w, "btnAdd")->isEnabled(), c.add);
    EXPECT_EQ(Button(w, "btnEdit")->text().toStdString(), c.edit);
    // Delete must never be enabled below accounts rights; at or above that level, the test leaves
    // it unchecked.
    EXPECT_FALSE(Button(w, "btnDelete")->isEnabled() && c.level < accounting::kManageAccounts);
    EXPECT_EQ(Button(w, "btnGroup")->property("allowed").toBool(), c.groups);
    w.close();
  }
}

TEST_P(BrowseTest, LastSearchAndRecalculateHeadings) {
  AddTransactions(kLines);
  auto& acc = shell_->acc();
  TfrmBrowse w(*shell_);
  w.FormShow();
  EXPECT_EQ(w.current_row(), kLines - 1);  // transactions open on the last line
  EXPECT_TRUE(w.windowTitle().contains(QString::number(kLines)));
  EXPECT_FALSE(Button(w, "btnLast")->isEnabled());
  w.btnFirstClick();
  EXPECT_EQ(w.current_row(), 0);
  EXPECT_EQ(acc.table("tblTrans").AsInt("No"), 1);

  // Searching "1000" in voucher order lands on row 1999, the first line of voucher 1000. Text that
  // gives no key shows an information message and clears the search field.
  auto* search = w.findChild<QLineEdit*>("edSearch");
  search->setText("1000");
  w.SearchNow();
  EXPECT_EQ(w.current_row(), 1999);
  EXPECT_EQ(acc.table("tblTrans").AsInt("VoucherNo"), 1000);
  search->setText("abc");
  w.SearchNow();
  EXPECT_TRUE(Shown(RecordedMessages::Entry::Kind::kInformation, "Invalid value entered\nor - no match found!"));
  EXPECT_TRUE(search->text().isEmpty());

  // With the recalculation mark set, the accounts page's two balance headings read Recalculate!.
  // After the mark is cleared, switching away and back rebuilds the headings.
  acc.recalc_mark().MarkNeedRecalc();
  w.SetPage(accounting::BrowsePage::kAccounts);
  auto* model = w.model();
  int recalculate = 0;
  for (int c = 0; c < model->columnCount(); ++c)
    if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == "Recalculate!") ++recalculate;
  EXPECT_EQ(recalculate, 2);  // opening and closing balance
  acc.recalc_mark().ClearNeedRecalc();
  w.SetPage(accounting::BrowsePage::kDim1);
  w.SetPage(accounting::BrowsePage::kAccounts);
  for (int c = 0; c < w.model()->columnCount(); ++c)
    EXPECT_NE(w.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), "Recalculate!");

  // The currencies page, like the transactions, opens on its last record.
  w.SetPage(accounting::BrowsePage::kCurrencies);
  // More than one currency row is needed so that opening on the last row can be told apart from
  // opening on the first.
  ASSERT_GT(w.model()->rowCount(), 1);
  EXPECT_EQ(w.current_row(), w.model()->rowCount() - 1);
}

// A line saved in another period than its date's month (the month was
// locked) names that period beside its date; the others show the date alone.
TEST_P(BrowseTest, ALineMovedOutOfALockedMonthNamesItsPeriod) {
  // Both lines are dated 16 March, 3 * 256 + 16, and are read as the last two rows. The one saved
  // in period 4 shows the same date text with " (April)" appended.
  auto& trans = shell_->acc().table("tblTrans");
  for (int period : {3, 4}) {
    trans.Append();
    trans.Set("No", std::int64_t{900000 + period});
    trans.Set("VoucherNo", std::int64_t{65000 + period});
    trans.Set("AccNo", std::int64_t{1920});
    trans.Set("Date", std::int64_t{3 * 256 + 16});
    trans.Set("Period", std::int64_t{period});
    trans.Set("Sum", 10.0);
    trans.Set("Options", std::int64_t{128});
    trans.Post();
  }
  TfrmBrowse w(*shell_);
  w.FormShow();
  auto* model = w.model();
  int date = -1;
  // The date column is found by field name rather than by position.
  for (int c = 0; c < model->columnCount(); ++c)
    if (model->columns()[c].field == "Date") date = c;
  ASSERT_GE(date, 0);
  const int last = model->rowCount() - 1;
  const QString moved = model->data(model->index(last, date), Qt::DisplayRole).toString();
  const QString kept = model->data(model->index(last - 1, date), Qt::DisplayRole).toString();
  EXPECT_TRUE(moved.endsWith(" (April)")) << moved.toStdString();
  EXPECT_EQ(moved, kept + " (April)");
  w.show();
  // The window is shown so that SaveShot captures it as drawn.
  SaveShot(&w, "browse_moved_line");
}

TEST_P(BrowseTest, CurrenciesPageSaysWhoseRateEachRowIs) {
  TfrmBrowse w(*shell_);
  w.FormShow();
  w.SetPage(accounting::BrowsePage::kCurrencies);
  auto* model = w.model();
  // The currency column is found by its heading; the demo's rates must include rows for EUR and
  // ISK.
  int column = -1;
  for (int c = 0; c < model->columnCount(); ++c)
    if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == "Currency") column = c;
  ASSERT_GE(column, 0) << "no currency column";
  QStringList codes;
  for (int r = 0; r < model->rowCount(); ++r) codes << model->data(model->index(r, column), Qt::DisplayRole).toString();
  EXPECT_TRUE(codes.contains("EUR")) << codes.join(",").toStdString();
  EXPECT_TRUE(codes.contains("ISK")) << codes.join(",").toStdString();
}

TEST_P(BrowseTest, MissingEditorIsReportedNotFaked) {
  // Every page has its editor; the budget page's is taken away for the test.
  const BrowseEditor budget_editor = *FindBrowseEditor(accounting::BrowsePage::kBudget);
  // An empty editor registered for the budget page makes Edit report that no editor is available.
  // The saved editor is put back right after the click so that later tests find it.
  RegisterBrowseEditor(accounting::BrowsePage::kBudget, {});
  TfrmBrowse w(*shell_);
  w.FormShow();
  w.SetPage(accounting::BrowsePage::kBudget);
  w.btnEditClick();
  RegisterBrowseEditor(accounting::BrowsePage::kBudget, budget_editor);
  EXPECT_TRUE(Shown(RecordedMessages::Entry::Kind::kInformation, "The editor of this register is not available yet."));
}

TEST_P(BrowseTest, ModelJumpsToTheMiddleByPosition) {
  AddTransactions(kLines);
  auto& trans = shell_->acc().table("tblTrans");
  trans.SetIndex("idxVNo");
  LazyTableModel model(trans);
  model.SetColumns({{"No", "No", [](const db::Record& r) { return QString::number(r.AsInt("No")); }}});
  model.Reload();
  const auto before = model.rows_stepped();
  // Row 1500 of 3000 is reached by one positional read and one block instead of stepping from
  // either end, and the row before it is read correctly afterwards.
  EXPECT_EQ(model.data(model.index(kLines / 2, 0), Qt::DisplayRole).toString(), QString::number(kLines / 2 + 1));
  EXPECT_LE(model.rows_stepped() - before, LazyTableModel::kBlockRows) << "one positional read and one block";
  EXPECT_EQ(model.data(model.index(kLines / 2 - 1, 0), Qt::DisplayRole).toString(), QString::number(kLines / 2));
}

// The transactions page's buttons and the favourites page's for a user with
// browse rights only and for one with accounts rights.
TEST_P(BrowseTest, PageButtonsFollowRightsAndHooks) {
  AddTransactions(10);
  auto& acc = shell_->acc();
  // For both rights levels, the transactions page enables rate, audit and voucher print; on the
  // favourite texts page those are hidden or disabled. Copying favourites needs accounts rights,
  // and moving them also needs a non-empty favourites table.
  for (int level : {accounting::kBrowseOnly, accounting::kManageAccounts}) {
    SCOPED_TRACE(level);
    acc.login.rights_level = level;
    TfrmBrowse w(*shell_);
    w.FormShow();
    EXPECT_TRUE(Button(w, "btnExRate")->isEnabled());
    EXPECT_TRUE(Button(w, "btnAudit")->isEnabled());
    // The voucher hardcopy is registered at start-up and open to every user.
    EXPECT_TRUE(Button(w, "btnPrintVoucher")->isEnabled());
    EXPECT_EQ(Button(w, "btnPrintVoucher")->toolTip().toStdString(), "Print the current voucher");
    w.SetPage(accounting::BrowsePage::kFavTexts);
    EXPECT_FALSE(Button(w, "btnExRate")->isVisible());
    EXPECT_FALSE(Button(w, "btnAudit")->isEnabled());
    EXPECT_FALSE(Button(w, "btnPrintVoucher")->isVisible());
    const bool may = level >= accounting::kManageAccounts;
    EXPECT_EQ(Button(w, "btnFavCopy")->isEnabled(), may);
    EXPECT_EQ(Button(w, "btnFavUp")->isEnabled(), may && !acc.table("tblFavText").IsEmpty());
    w.close();
  }

  std::vector<int> printed;
  // The print hook is swapped for one that records the voucher number, and the hook it returns is
  // put back after the click.
  auto registered = SetVoucherPrintHook([&](Shell&, QWidget*, int voucher_no) { printed.push_back(voucher_no); });
  TfrmBrowse w(*shell_);
  w.FormShow();
  ASSERT_TRUE(Button(w, "btnPrintVoucher")->isEnabled());
  Button(w, "btnPrintVoucher")->click();
  SetVoucherPrintHook(std::move(registered));
  EXPECT_EQ(printed, std::vector<int>{5}) << "line 10 belongs to voucher 5";
  // With the demo's display currency, the rate shown is the native currency against itself, 1.
  Button(w, "btnExRate")->click();
  EXPECT_TRUE(
      Shown(RecordedMessages::Entry::Kind::kInformation, "Current transaction's exchange rate:\n\nNOK against NOK: 1"));
}

// "Voucher" previews the hardcopy of the current line's voucher.
TEST_P(BrowseTest, TheVoucherButtonPreviewsTheHardcopyOfTheCurrentVoucher) {
  AddTransactions(10);
  TfrmBrowse w(*shell_);
  w.FormShow();
  const auto pages = PreviewPagesOf([&] { Button(w, "btnPrintVoucher")->click(); }, messages_, "voucher-hardcopy");
  ASSERT_EQ(pages.size(), 1u);
  const std::string& first_page = pages[0];
  for (const char* text : {"Single Voucher Report   (Currency = ", "#5", "Hardcopy voucher details", "#5  -  ",
                           "1 transaction(s) printed", "Accumulated totals", "The accountant", "The manager"})
    EXPECT_NE(first_page.find(text), std::string::npos) << text << "\n" << first_page;
}

TEST_P(BrowseTest, AuditWindowLivesOnTheTransactionsPageOnly) {
  AddTransactions(10);
  TfrmBrowse w(*shell_);
  w.FormShow();
  // The audit button toggles a window that lives only while the transactions page is shown.
  Button(w, "btnAudit")->click();
  ASSERT_NE(w.audit_window(), nullptr);
  EXPECT_TRUE(w.audit_window()->isVisible());
  w.SetPage(accounting::BrowsePage::kAccounts);
  EXPECT_EQ(w.audit_window(), nullptr) << "another page closes it";
  w.SetPage(accounting::BrowsePage::kTransactions);
  Button(w, "btnAudit")->click();
  ASSERT_NE(w.audit_window(), nullptr);
  Button(w, "btnAudit")->click();
  EXPECT_EQ(w.audit_window(), nullptr) << "a second press closes it";
}

TEST_P(BrowseTest, MonthsBalancesOpenForTheCurrentLedgerRecord) {
  AddAccounts(2);
  TfrmBrowse w(*shell_);
  w.FormShow();
  // The monthly balances button is hidden on the transactions page and enabled on the accounts
  // page.
  EXPECT_FALSE(Button(w, "btnLedges")->isVisible()) << "only on the ledger pages";
  w.SetPage(accounting::BrowsePage::kAccounts);
  ASSERT_TRUE(Button(w, "btnLedges")->isEnabled());
  QString title;
  // The driver handles the next dialog that opens: it records the title and closes the dialog so
  // the click can return.
  driver_.Then([&](QWidget* dialog) {
    title = dialog->windowTitle();
    dialog->close();
  });
  Button(w, "btnLedges")->click();
  EXPECT_TRUE(driver_.done());
  EXPECT_EQ(title.toStdString(), "Monthly balances");
}

TEST_P(BrowseTest, FavouritesPageCopiesAndMovesTexts) {
  auto& acc = shell_->acc();
  auto& texts = acc.table("tblTransTxt");
  for (const char* text : {"Office rent", "Phone bill"}) {
    // Each text is numbered one past the current count of texts.
    const std::int64_t no = texts.RecordCount() + 1;
    texts.Append();
    texts.Set("No", no);
    texts.Set("Text", text);
    texts.Post();
  }
  auto& favs = acc.table("tblFavText");
  TfrmBrowse w(*shell_);
  w.FormShow();
  w.SetPage(accounting::BrowsePage::kFavTexts);
  const auto count = favs.RecordCount();
  ASSERT_EQ(w.texts_model()->rowCount(), texts.RecordCount());
  // The Phone bill row is made current in the texts grid, which is what Copy reads.
  for (int row = 0; row < w.texts_model()->rowCount(); ++row)
    if (w.texts_model()->RecordAt(row)->AsString("Text") == "Phone bill")
      w.texts_grid()->setCurrentIndex(w.texts_model()->index(row, 0));
  // Copy appends the favourite, leaves the table cursor on it and makes its row current in the
  // favourites grid.
  Button(w, "btnFavCopy")->click();
  EXPECT_EQ(favs.RecordCount(), count + 1);
  EXPECT_EQ(favs.AsString("Text"), "Phone bill");
  EXPECT_EQ(w.model()->rowCount(), count + 1);
  EXPECT_EQ(w.model()->RecordAt(w.current_row())->AsString("Text"), "Phone bill");

  // Up is tried only when the new favourite is not already first; it moves the favourite one row
  // and keeps it current.
  if (w.current_row() > 0) {
    const int row = w.current_row();
    Button(w, "btnFavUp")->click();
    EXPECT_EQ(favs.AsString("Text"), "Phone bill");
    EXPECT_EQ(w.current_row(), row - 1) << "the moved favourite stays current";
  }
  // With no text selected, Copy warns instead of copying.
  w.texts_grid()->setCurrentIndex({});
  Button(w, "btnFavCopy")->click();
  EXPECT_TRUE(Shown(RecordedMessages::Entry::Kind::kWarning, "Please select a voucher text to copy."));
}

TEST_P(BrowseTest, MissingVoucherHeaderIsRestoredInsteadOfEditing) {
  AddTransactions(10);
  auto& acc = shell_->acc();
  auto& vouchers = acc.table("tblVoucher");
  // A browse-only user pressing Edit on a line whose voucher has no header leaves tblVoucher
  // empty.
  acc.login.rights_level = accounting::kBrowseOnly;
  {
    TfrmBrowse w(*shell_);
    w.FormShow();
    w.btnEditClick();
    EXPECT_EQ(vouchers.RecordCount(), 0) << "a browse-only user writes nothing";
    w.close();
  }
  acc.login.rights_level = accounting::kManageAccounts;
  TfrmBrowse w(*shell_);
  w.FormShow();
  auto& trans = acc.table("tblTrans");
  const auto period = trans.AsInt("Period");
  const auto date = trans.AsInt("Date");
  w.btnEditClick();
  EXPECT_TRUE(Shown(RecordedMessages::Entry::Kind::kInformation, vouchers::kVoucherRefreshedText));
  // The restored header has voucher number 5, the line's period and date, the logged-in user and
  // an added date.
  ASSERT_EQ(vouchers.RecordCount(), 1);
  vouchers.First();
  EXPECT_EQ(vouchers.AsInt("No"), 5);
  EXPECT_EQ(vouchers.AsInt("Period"), period);
  EXPECT_EQ(vouchers.AsInt("Date"), date);
  EXPECT_EQ(vouchers.AsInt("AddedUser"), acc.login.user_no);
  EXPECT_FALSE(vouchers.IsNull("DateAdded"));
}

TEST_P(BrowseTest, VoucherEditorRoundTripKeepsOrderAndPlace) {
  AddTransactions(40);
  auto& acc = shell_->acc();
  auto& vouchers = acc.table("tblVoucher");
  // Headers 0 to 20 cover every voucher of the 40 lines (40 / 2 = 20), so Edit finds a header and
  // calls the editor.
  for (int no = 0; no <= 20; ++no) {
    vouchers.Append();
    vouchers.Set("No", std::int64_t{no});
    vouchers.Post();
  }
  auto& trans = acc.table("tblTrans");
  const BrowseEditor real = *FindBrowseEditor(accounting::BrowsePage::kTransactions);
  std::string index_seen;
  accounting::TableMode mode_seen = accounting::TableMode::tmBrowse;
  bool delete_current = false;
  // The substitute editor records the vouchers index and the mode it was called with, and can
  // delete the current line. It then moves both cursors elsewhere and returns false, so the window
  // must restore its own place.
  RegisterBrowseEditor(accounting::BrowsePage::kTransactions, [&](Shell&, QWidget*, accounting::TableMode mode) {
    index_seen = vouchers.index_name();
    mode_seen = mode;
    if (delete_current) trans.Delete();
    trans.SetIndex("idxSum");
    trans.Last();
    vouchers.SetIndex("");
    return false;
  });
  TfrmBrowse w(*shell_);
  w.FormShow();
  vouchers.SetIndex("");
  w.btnFirstClick();
  w.btnNextClick();
  w.btnNextClick();
  const auto mark = trans.GetBookmark();
  w.btnEditClick();
  // The window sets idxNo on the vouchers before calling the editor but afterwards leaves their
  // index as the editor set it. The transactions get back idxVNo, the saved bookmark and row 2.
  EXPECT_EQ(index_seen, "idxNo");
  EXPECT_EQ(mode_seen, accounting::TableMode::tmEdit);
  EXPECT_EQ(trans.index_name(), "idxVNo");
  EXPECT_EQ(trans.GetBookmark(), mark);
  EXPECT_EQ(w.current_row(), 2);
  EXPECT_EQ(vouchers.index_name(), "");

  delete_current = true;
  w.btnEditClick();
  EXPECT_EQ(trans.index_name(), "idxVNo");
  // After the editor deletes the current line, the stale bookmark is skipped and the grid reloads
  // with 39 rows.
  EXPECT_EQ(w.model()->rowCount(), 39) << "a bookmark that no longer exists is ignored";

  delete_current = false;
  // Add calls the editor in insert mode.
  w.btnAddClick();
  EXPECT_EQ(mode_seen, accounting::TableMode::tmInsert);
  EXPECT_EQ(w.current_row(), 38) << "after a new voucher the last line is current";
  // The real transactions editor is put back for later tests.
  RegisterBrowseEditor(accounting::BrowsePage::kTransactions, real);
}

QV_ON_EVERY_BACKEND(BrowseTest);

}  // namespace
}  // namespace qv::desktop::test
