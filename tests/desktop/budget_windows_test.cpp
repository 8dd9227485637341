// The budget editor, its monthly split and the reveal window, driven with the
// keyboard on the offscreen platform.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "accounting/accounting.h"
#include "accounting/recalc_mark.h"
#include "desktop/budgets/budget_window.h"
#include "desktop/budgets/month_budget_window.h"
#include "desktop/budgets/reveal_budget_window.h"
#include "desktop_fixture.h"
#include "support/accounting_fixture.h"

namespace qv::desktop {
namespace {

using accounting::TableMode;

// Fixture run once for each backend kind it is instantiated with. Every test opens at most one
// budget window through Open, and the fixture owns that window in window_. The split and reveal
// tests build their windows on the stack instead, so window_ can still be null at TearDown.
class BudgetWindowTest : public ::testing::TestWithParam<qv::test::BackendKind> {
 protected:
  // Seeds accounts 1920, 3000 and 4000 and two entries of dimension 2, numbered 10 and 20. The
  // budget tests choose between these as departments.
  void SetUp() override {
    fx_ = std::make_unique<qv::test::OpenAccounting>(GetParam());
    fx_->AddAccount(1920, "Bank", true);
    fx_->AddAccount(3000, "Sales");
    fx_->AddAccount(4000, "Goods");
    fx_->AddDimension(2, 10, "Sales office");
    fx_->AddDimension(2, 20, "Workshop");
    // The log is emptied so that assertions comparing the whole error or confirm list see only
    // messages raised by the test itself, not by this setup.
    fx_->messages().log.clear();
  }
  void TearDown() override {
    // The window is hidden before it is destroyed. The null check covers tests that never called
    // Open.
    if (window_) window_->hide();
    window_.reset();
  }

  // Rewrites the first tblSave record. BudDept gets the given department, or a default db::Value
  // when dept is empty. BudDim1 to BudDim3 are always cleared, so no earlier test's choice is
  // carried over.
  void SetSaveDept(std::optional<std::int64_t> dept) {
    auto& save = fx_->table("tblSave");
    save.First();
    save.Edit();
    db::Value v;
    if (dept) v = *dept;
    save.Set("BudDept", v);
    for (const char* f : {"BudDim1", "BudDim2", "BudDim3"}) save.Set(f, db::Value{});
    save.Post();
  }

  // The save record must be written before the window is built and started, because Open runs
  // SetSaveDept first. The wait for activation makes QApplication::focusWidget(), which Key and
  // TypeCell use, point into this window. The returned reference is only valid until the next Open
  // replaces window_.
  TfrmEditBudget& Open(TableMode mode, std::optional<std::int64_t> dept = std::nullopt) {
    SetSaveDept(dept);
    window_ = std::make_unique<TfrmEditBudget>(fx_->acc(), fx_->messages());
    window_->Start(mode);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    return *window_;
  }

  // A stored budget of department `dept` with 3000 = `amount` in version 1.
  void StoreBudget(std::int64_t dept, double amount) {
    // The editor here starts with no saved department. The dimension is then set directly in
    // dims[0], and Continue must report kShown before any amount can be set.
    SetSaveDept(std::nullopt);
    masterdata::BudgetEditor editor(fx_->acc(), fx_->messages());
    editor.Open(TableMode::tmInsert);
    editor.dims[0] = dept;
    ASSERT_EQ(editor.Continue(), masterdata::ContinueOutcome::kShown);
    editor.native_name = editor.foreign_name = "Budget " + std::to_string(dept);
    // Writes the amount into version column 1 of account 3000's row. With dept 10 and amount 700,
    // the stored budget is named "Budget 10" in both names.
    ASSERT_TRUE(editor.SetAmount(*editor.RowOf(3000), 1, amount));
    ASSERT_TRUE(editor.Save().ok());
  }

  template <typename T>
  T* Child(const char* name) const {
    // Lookup by object name; a mistyped name gives a null pointer, not a failure.
    return window_->findChild<T*>(name);
  }
  QTableWidget* Grid() const { return Child<QTableWidget>("grdBudget"); }
  // Goes to whatever holds focus, so each test moves focus before sending keys.
  void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
  // Types into the grid's current cell and commits it with Enter.
  void TypeCell(const QString& text) {
    // The first character, sent to the grid, opens the cell editor. The remaining characters go to
    // that editor, which now has focus. The text must not be empty, since at(0) is read.
    QTest::keyClick(Grid(), text.at(0).toLatin1());
    QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    Key(Qt::Key_Return);
    QApplication::processEvents();  // the cell editor closes on the next turn of the event loop
  }

  std::unique_ptr<qv::test::OpenAccounting> fx_;
  std::unique_ptr<TfrmEditBudget> window_;
};

TEST_P(BudgetWindowTest, ANewBudgetIsChosenTypedAndSavedWithTheKeyboard) {
  auto& window = Open(TableMode::tmInsert);
  EXPECT_EQ(window.findChild<QLabel*>("lblTitle")->text(), "Insert new budget record");
  EXPECT_FALSE(Grid()->isVisible());
  // Enter presses "Continue and enter Budget Amounts": nothing is chosen yet.
  Key(Qt::Key_Return);
  EXPECT_EQ(fx_->messages().Texts(RecordedMessages::Entry::kError),
            std::vector<std::string>{"You cannot continue with NO budget dimensions selected!"});
  EXPECT_FALSE(Grid()->isVisible());

  auto* department = Child<QComboBox>("cmbDim0");
  ASSERT_EQ(QApplication::focusWidget(), department);
  Key(Qt::Key_Down);  // "10 Sales office"
  QTest::keyClicks(Child<QLineEdit>("edNativeName"), "Sales");
  QTest::keyClicks(Child<QLineEdit>("edForeignName"), "Salg");
  // Focus is put back on the department box so that Enter again presses Continue, now with
  // department 10 chosen.
  department->setFocus();
  Key(Qt::Key_Return);
  ASSERT_TRUE(Grid()->isVisible());
  // Once amounts are being entered, the department can no longer be changed.
  EXPECT_FALSE(department->isEnabled());
  ASSERT_EQ(QApplication::focusWidget(), Grid());
  EXPECT_EQ(Grid()->currentRow(), 0);  // account 3000
  EXPECT_EQ(Grid()->currentColumn(), 3);

  // Column 3 is the center (current version) column. "1500" is shown as "1,500.00", and the total
  // label follows at once.
  TypeCell("1500");
  EXPECT_EQ(Grid()->item(0, 3)->text(), "1,500.00");
  EXPECT_EQ(window.findChild<QLabel*>("lblTotals")->text(), "Total budget (in NOK)   1,500.00");
  // Without a left version the left and difference columns are not shown; they take no typing.
  EXPECT_TRUE(Grid()->isColumnHidden(2));
  EXPECT_TRUE(Grid()->isColumnHidden(4));
  // No header, hidden or shown, carries the "[disabled]" text.
  for (int c = 0; c < Grid()->columnCount(); ++c)
    EXPECT_NE(Grid()->horizontalHeaderItem(c)->text(), "[disabled]") << c;
  EXPECT_FALSE(Grid()->item(0, 2)->flags() & Qt::ItemIsEditable);
  ASSERT_TRUE(Child<QPushButton>("btnSave")->isEnabled());
  // Focus is still on the grid, so Enter reaches the enabled Save button and accepts the dialog.
  Key(Qt::Key_Return);
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_TRUE(window.data_written());
  auto& items = fx_->table("tblBudgetD");
  // Refresh is needed so the table sees the record the window wrote.
  items.Refresh();
  ASSERT_EQ(items.RecordCount(), 1);
  items.First();
  EXPECT_EQ(items.AsFloat("Bud1"), 1500);
  EXPECT_EQ(items.AsInt("DeptNo"), 10);
}

TEST_P(BudgetWindowTest, TheLeftAndDifferenceColumnsShowOnlyWithALeftVersion) {
  StoreBudget(10, 700);
  Open(TableMode::tmBrowse, 10);
  ASSERT_TRUE(Grid()->isVisible());
  EXPECT_TRUE(Grid()->isColumnHidden(2));
  EXPECT_TRUE(Grid()->isColumnHidden(4));
  auto* left = Child<QComboBox>("cmbLeft");
  left->setCurrentIndex(1);
  // setCurrentIndex alone does not emit activated, so the signal is raised by hand to run the
  // window's handler for a left-version choice.
  emit left->activated(1);
  EXPECT_FALSE(Grid()->isColumnHidden(2));
  EXPECT_FALSE(Grid()->isColumnHidden(4));
  EXPECT_EQ(Grid()->horizontalHeaderItem(2)->text(), "Temp. Budget #1");
  EXPECT_EQ(Grid()->horizontalHeaderItem(4)->text(), "Left - Center column");
  // The totals now list left, center and difference: 700, 700 and 700 - 700 = 0.
  EXPECT_EQ(Child<QLabel>("lblTotals")->text(), "Total budget (in NOK)   700.00   700.00   0.00");
}

TEST_P(BudgetWindowTest, AViewShowsTheBudgetReadOnly) {
  StoreBudget(10, 700);
  auto& window = Open(TableMode::tmBrowse, 10);
  EXPECT_EQ(window.findChild<QLabel*>("lblTitle")->text(), "Edit current budget record");
  ASSERT_TRUE(Grid()->isVisible());
  EXPECT_EQ(Grid()->item(0, 3)->text(), "700.00");
  EXPECT_FALSE(Grid()->item(0, 3)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(Child<QLineEdit>("edNativeName")->isReadOnly());
  EXPECT_FALSE(Child<QPushButton>("btnSave")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>("btnCopyLeft")->isEnabled());
  Key(Qt::Key_Escape);  // no question: nothing can have changed
  EXPECT_TRUE(fx_->messages().Texts(RecordedMessages::Entry::kConfirm).empty());
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.data_written());
}

TEST_P(BudgetWindowTest, AForeignEntryCurrencyIsShownInBlue) {
  StoreBudget(10, 800);
  auto& window = Open(TableMode::tmEdit, 10);
  auto* rate = Child<QLineEdit>("edExRate");
  EXPECT_FALSE(rate->isVisible());
  auto* currency = Child<QComboBox>("cmbEntryCurrency");
  currency->setFocus();
  // Down moves to the next entry currency, which makes the rate field appear.
  Key(Qt::Key_Down);
  ASSERT_TRUE(rate->isVisible());
  rate->setFocus();
  rate->selectAll();
  QTest::keyClicks(rate, "0.125");
  Key(Qt::Key_Return);
  EXPECT_TRUE(window.isVisible());  // Enter applies the rate, it does not save
  // The stored 800 is shown as 800 * 0.125 = 100.00, in blue. The editor's sums keep the
  // unconverted 800.
  EXPECT_EQ(Grid()->item(0, 3)->text(), "100.00");
  EXPECT_EQ(Grid()->item(0, 3)->foreground().color(), QColor(Qt::blue));
  EXPECT_EQ(window.editor().rows()[0].sums[0], 800);
}

TEST_P(BudgetWindowTest, TheMonthlySplitKeepsItsWindowOpenUntilEveryCellIsANumber) {
  masterdata::BudgetMonths months{};
  // Months are zero-based, so index 2 is March. It is shown as "50", without decimals.
  months[2] = 50;
  TfrmEditMonthBudget split(fx_->messages(), months, false);
  split.show();
  auto* grid = split.grid();
  EXPECT_EQ(grid->item(0, 0)->text(), "January");
  EXPECT_EQ(grid->item(2, 1)->text(), "50");
  grid->item(0, 1)->setText("100");
  grid->item(5, 1)->setText("2x0");
  // Cancel runs the same check as OK. The bad June cell keeps the window open and reports one
  // error.
  split.reject();  // Cancel converts too, and stays open on a bad cell
  EXPECT_TRUE(split.isVisible());
  EXPECT_EQ(fx_->messages().Texts(RecordedMessages::Entry::kError),
            std::vector<std::string>{"'2x0' is not a valid floating point value"});
  grid->item(5, 1)->setText("");
  split.accept();
  // An emptied cell is also refused: the window stays open.
  EXPECT_TRUE(split.isVisible());
  grid->item(5, 1)->setText("200");
  split.accept();
  EXPECT_FALSE(split.isVisible());
  masterdata::BudgetMonths expected{};
  expected[0] = 100;
  expected[2] = 50;
  expected[5] = 200;
  // Only January, March and June hold values; every other month stays zero.
  EXPECT_EQ(split.months(), expected);
}

TEST_P(BudgetWindowTest, TheRevealListsEachCombinationsShare) {
  StoreBudget(10, 300);
  StoreBudget(20, 100);
  // Clears the recalculation mark, writes `calced` as account 3000's CalcedBudget, and builds a
  // reveal window. It returns the share column (5) and the total label.
  auto share_column = [&](double calced) {
    fx_->acc().recalc_mark().ClearNeedRecalc();
    auto& accounts = fx_->table("tblAccount");
    accounts.SetIndex("idxNo");
    EXPECT_TRUE(accounts.FindKey({std::int64_t{3000}}));
    accounts.Edit();
    accounts.Set("CalcedBudget", calced);
    accounts.Post();
    TfrmRevealBudget reveal(fx_->acc(), 3000);
    EXPECT_EQ(reveal.windowTitle(), "Budget posts for account:   3000 Sales");
    std::vector<QString> shares;
    for (int r = 0; r < reveal.grid()->rowCount(); ++r) shares.push_back(reveal.grid()->item(r, 5)->text());
    // Row 0 is department 10's amount in column 4.
    EXPECT_EQ(reveal.grid()->item(0, 4)->text(), "300.00");
    return std::make_pair(shares, reveal.total()->text());
  };
  EXPECT_EQ(share_column(400),
            std::make_pair(std::vector<QString>{"75", "25"}, QString("Total budget this account 400.00")));
  // A zero total gives "**" in every share cell.
  EXPECT_EQ(share_column(0).first, (std::vector<QString>{"**", "**"}));

  // A budget saved since the last recalculation (the browse window marks the
  // accounting): the old total gives no shares.
  fx_->acc().recalc_mark().MarkNeedRecalc();
  {
    TfrmRevealBudget stale(fx_->acc(), 3000);
    ASSERT_EQ(stale.grid()->rowCount(), 2);
    EXPECT_EQ(stale.total()->text(), "Total budget this account: Recalculate!");
    // Both rows are still listed, but their share cells stay empty.
    for (int r = 0; r < 2; ++r) EXPECT_EQ(stale.grid()->item(r, 5)->text(), "") << r;
    stale.show();
    // The window is shown before the capture, so the shot has its laid-out look.
    test::SaveShot(&stale, "reveal_stale");
  }

  // For an account that cannot be found, the title has no number and the grid has no rows.
  TfrmRevealBudget missing(fx_->acc(), 5555);
  EXPECT_EQ(missing.windowTitle(), "Budget posts for account no:");
  EXPECT_EQ(missing.grid()->rowCount(), 0);
}

QV_ON_EVERY_BACKEND(BudgetWindowTest);

}  // namespace
}  // namespace qv::desktop
