// The voucher editor driven from the keyboard, as a person enters vouchers.
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "accounting/accounting.h"
#include "accounting/display_currency.h"
#include "accounting/text_register.h"
#include "desktop/aids/lookup_list.h"
#include "desktop/vouchers/voucher_editor.h"
#include "desktop/vouchers/voucher_lines_model.h"
#include "desktop/vouchers/voucher_registration.h"
#include "desktop_fixture.h"
#include "support/accounting_fixture.h"
#include "users/users.h"
#include "vouchers/cost_sharing.h"
#include "vouchers/entry_aids.h"
#include "vouchers/voucher_model.h"

namespace qv::desktop::test {
namespace {

using Kind = RecordedMessages::Entry::Kind;
using vouchers::LineEditState;

// Fixture that builds a bare accounting per backend with three accounts: 1920 and 1500 on the
// balance sheet and 3000 as a result account. Setting Options to 64 on 1500 is what makes the
// editor refuse it for direct use, as the refusal test shows.
class VoucherEditorTest : public ::testing::TestWithParam<qv::test::BackendKind> {
 protected:
  void SetUp() override {
    fx_ = std::make_unique<qv::test::OpenAccounting>(GetParam());
    fx_->AddAccount(1920, "Bank", true);
    fx_->AddAccount(1500, "Customers collective", true);
    fx_->AddAccount(3000, "Sales", false, 3);
    auto& accounts = fx_->table("tblAccount");
    accounts.SetIndex("idxNo");
    ASSERT_TRUE(accounts.FindKey({std::int64_t{1500}}));
    accounts.Edit();
    accounts.Set("Options", std::int64_t{64});
    accounts.Post();
    // The comment above explains the clearing, so Warnings() starts empty.
    fx_->messages().log.clear();  // the warnings of creating the accounting
  }
  void TearDown() override {
    // The editor is hidden before it is destroyed, while it is still a complete window.
    if (editor_) editor_->hide();
    editor_.reset();
  }

  // Edits the first record of a table holding a single record, such as the option or save table.
  // Called before OpenNew, so the editor reads the new value.
  void SetSingle(const std::string& component, const std::string& field, db::Value value) {
    auto& t = fx_->table(component);
    t.First();
    t.Edit();
    t.Set(field, std::move(value));
    t.Post();
  }

  // A new voucher in a shown, active editor; the focus is on the date.
  void OpenNew() {
    // The editor shares the fixture's accounting, the test's posting session and its recorded
    // messages, so warnings and confirmations land in the fixture's log and are answered from it.
    editor_ = std::make_unique<TfrmEditVoucher>(fx_->acc(), session_, fx_->messages());
    ASSERT_TRUE(editor_->Start(accounting::TableMode::tmInsert, 0));
    editor_->show();
    // Keyboard shortcuts and QApplication::focusWidget only work for the active window, so the
    // test waits until the editor is active.
    QApplication::setActiveWindow(editor_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor_.get()));
    // Every test relies on a new voucher starting with the focus on the date.
    ASSERT_EQ(Focused(), Field<QLineEdit>("edVoucherDate"));
  }

  QWidget* Focused() const { return QApplication::focusWidget(); }
  template <class W>
  W* Field(const char* name) const {
    W* w = editor_->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Keys go to whatever widget has the focus, so every step depends on the focus the previous key
  // left behind, as it would for a person.
  void Type(const QString& text) { QTest::keyClicks(Focused(), text); }
  void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(Focused(), key, mods); }

  // Types one line into the open line fields and keeps it with Enter: text,
  // account, then Alt+B to the amount (a trailing "c" makes it a credit).
  void TypeLine(const QString& text, const QString& account, const QString& amount) {
    Type(text);
    Press(Qt::Key_Tab);
    Type(account);
    // Alt+B jumps from the account straight to the amount, passing over the department and
    // dimension fields.
    Press(Qt::Key_B, Qt::AltModifier);
    Type(amount);
    Press(Qt::Key_Return);
  }

  // Saves with F2 and answers the registration dialog; returns the number it showed.
  QString SaveWithF2() {
    QString shown;
    driver_.Then([&shown](QWidget* dialog) {
      ASSERT_NE(qobject_cast<TfrmVoucherNo*>(dialog), nullptr);
      shown = dialog->findChild<QLabel*>("lblVoucherNo")->text();
      EXPECT_EQ(dialog->findChild<QLabel*>("lblClosing")->text(), "Press <enter> or click on OK to close.");
      QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    Press(Qt::Key_F2);
    EXPECT_TRUE(driver_.done());
    // The dialog has closed: the editor is the active window again.
    QApplication::setActiveWindow(editor_.get());
    return shown;
  }

  std::vector<std::string> Warnings() const { return fx_->messages().Texts(Kind::kWarning); }
  long long StoredVouchers() { return fx_->table("tblVoucher").RecordCount(); }
  vouchers::VoucherModel& model() { return editor_->model(); }

  std::unique_ptr<qv::test::OpenAccounting> fx_;
  vouchers::PostingSession session_;
  std::unique_ptr<TfrmEditVoucher> editor_;
  ModalDriver driver_;
};

// "1503" is read as day 15 and month 3 and stored as month*256+day, so 3*256+15 = 783.
TEST_P(VoucherEditorTest, BalancedVouchersTypedWithTheKeyboardAreNumberedOneThenTwo) {
  OpenNew();
  EXPECT_EQ(Field<QLabel>("lblVoucherNo")->text(), "New");
  Type("1503");
  Press(Qt::Key_Tab);
  EXPECT_EQ(model().header().date, 3 * 256 + 15);
  // Ctrl+A selects the period text already there, so the typed digit replaces it.
  Press(Qt::Key_A, Qt::ControlModifier);
  Type("3");
  Press(Qt::Key_Tab);
  EXPECT_EQ(model().header().period, 3);
  EXPECT_EQ(Field<QComboBox>("cmbMonth")->currentText(), "March");
  Press(Qt::Key_Tab);
  ASSERT_EQ(Focused(), Field<QLineEdit>("edText"));
  TypeLine("Goods sold", "1920", "250");
  // After one debit of 250, the label shows the amount still missing.
  EXPECT_EQ(Field<QLabel>("lblBalance")->text(), "Missing amount: 250");
  Press(Qt::Key_F4);
  ASSERT_EQ(Focused(), Field<QLineEdit>("edText"));
  // The trailing "c" makes the line a credit of 250, which balances the voucher and empties the
  // label.
  TypeLine("Goods sold", "3000", "250c");
  EXPECT_EQ(Field<QLabel>("lblBalance")->text(), "");
  ASSERT_EQ(model().lines().size(), 2u);
  EXPECT_TRUE(model().lines()[0].debit);
  EXPECT_FALSE(model().lines()[1].debit);
  EXPECT_EQ(model().lines()[1].account_text, "3000");
  EXPECT_EQ(SaveWithF2(), "1");
  EXPECT_TRUE(Warnings().empty()) << Warnings().front();

  // The editor continues with a new voucher on the same date and period.
  EXPECT_EQ(Field<QLabel>("lblVoucherNo")->text(), "New");
  EXPECT_EQ(Field<QLineEdit>("edVoucherDate")->text(), "1503");
  // These three Tabs take the focus from the date through the period to the line text, as in the
  // first voucher above.
  Press(Qt::Key_Tab);
  Press(Qt::Key_Tab);
  Press(Qt::Key_Tab);
  TypeLine("Cash sale", "3000", "40c");
  Press(Qt::Key_F4);
  TypeLine("Cash sale", "1920", "40");
  EXPECT_EQ(SaveWithF2(), "2");
  EXPECT_EQ(StoredVouchers(), 2);
  EXPECT_TRUE(session_.data_written);
  // The session's running total covers both vouchers: 250 + 40 = 290.
  EXPECT_DOUBLE_EQ(session_.run_voucher_total, 290.0);
}

TEST_P(VoucherEditorTest, AmountsAreRoundedBeforeTheyAreSummed) {
  OpenNew();
  Press(Qt::Key_F4);  // the first line is open and empty: F4 goes to it
  ASSERT_EQ(model().lines().size(), 1u);
  EXPECT_TRUE(Warnings().empty()) << Warnings().front();
  EXPECT_EQ(Focused(), Field<QLineEdit>("edText"));
  TypeLine("Rounding", "1920", "100.00");
  Press(Qt::Key_F4);
  // 100.004 is rounded to 100.00 before it is added, so the balance is exactly 0.0. An unrounded
  // sum would leave 0.004 and block the save.
  TypeLine("Rounding", "3000", "100.004c");
  EXPECT_EQ(model().totals().balance, 0.0);
  EXPECT_EQ(Field<QLabel>("lblBalance")->text(), "");
  EXPECT_EQ(SaveWithF2(), "1");
}

TEST_P(VoucherEditorTest, RefusedLinesKeepTheirDataAndTheFocusGoesToTheField) {
  // With a department required, a result account line cannot be kept without one.
  SetSingle("tblOption", "ReqDept", true);
  OpenNew();
  // Alt+X puts the focus on the line text.
  Press(Qt::Key_X, Qt::AltModifier);
  // The account field takes digits and "*" only.
  TypeLine("Invoice", "15x00", "80");
  // The refusal comes from the options that SetUp set on account 1500, not from the letter: the
  // "x" was never taken, so the field holds "1500".
  EXPECT_EQ(Warnings().back(), "Do not use account #1500 directly,\nuse a debitor or creditor account.");
  EXPECT_EQ(Focused(), Field<QLineEdit>("edAccount"));
  EXPECT_EQ(Field<QLineEdit>("edAccount")->text(), "1500");
  // The refused line stays open in kAdding with its amount of 80, so nothing typed is lost.
  EXPECT_EQ(model().current().state, LineEditState::kAdding);
  EXPECT_DOUBLE_EQ(model().current().fields.amount, 80.0);

  // A result account needs the department.
  Field<QLineEdit>("edAccount")->selectAll();
  Type("3000");
  Press(Qt::Key_Return);
  // The department's label is read from the checker's level 0, so the expected message follows
  // whatever name that level has.
  const std::string department = model().checker().LevelName(0);
  EXPECT_EQ(Warnings().back(), department + " field is required with result accounts.");
  EXPECT_EQ(Focused(), Field<QLineEdit>("edDept"));
  Type("100");
  Press(Qt::Key_Return);
  ASSERT_EQ(model().current().state, LineEditState::kNone);
  EXPECT_EQ(model().lines()[0].dim_codes[0], "100");

  // The same line on a balance-sheet account needs no department.
  Press(Qt::Key_F4);
  TypeLine("Invoice", "1920", "80c");
  EXPECT_EQ(model().current().state, LineEditState::kNone);
  EXPECT_EQ(model().totals().balance, 0.0);
}

// The header and the grid from the keyboard: F12 to the date's text, Return
// on through date and period to the open line, Tab out of the grid.
TEST_P(VoucherEditorTest, TheKeyboardMovesThroughTheHeaderAndOutOfTheGrid) {
  OpenNew();
  Press(Qt::Key_X, Qt::AltModifier);
  ASSERT_EQ(Focused(), Field<QLineEdit>("edText"));
  // F12 returns from the lines to the voucher date.
  Press(Qt::Key_F12);
  ASSERT_EQ(Focused(), Field<QLineEdit>("edVoucherDate"));
  Press(Qt::Key_A, Qt::ControlModifier);
  Type("1503");
  Press(Qt::Key_Return);
  auto* period = Field<QComboBox>("cmbMonth");
  // The period combo box may pass its focus to a child editor, so any widget inside it counts.
  EXPECT_TRUE(Focused() == period || period->isAncestorOf(Focused()));
  Press(Qt::Key_Return);
  EXPECT_EQ(Focused(), Field<QLineEdit>("edText"));
  EXPECT_TRUE(Warnings().empty()) << Warnings().front();
  EXPECT_EQ(model().header().date, 3 * 256 + 15);
  // Return from the period opens the first line, which already exists even though it is still
  // empty.
  EXPECT_EQ(model().lines().size(), 1u);

  TypeLine("Rent", "1920", "75");
  ASSERT_EQ(model().current().state, LineEditState::kNone);
  auto* grid = Field<QTableView>("DBGTrans");
  // F6 moves into the grid, and Tab then leaves it instead of stepping between cells.
  Press(Qt::Key_F6);
  ASSERT_EQ(Focused(), grid);
  Press(Qt::Key_Tab);
  EXPECT_NE(Focused(), grid);
}

// A date in a locked month: the person reads where the voucher goes while
// that is the date, and the hint goes when the date does.
TEST_P(VoucherEditorTest, TheHintFollowsTheDateIntoAndOutOfALockedMonth) {
  // Months 1 to 3 are locked.
  SetSingle("tblSave", "LockedUntil", std::int64_t{3});
  OpenNew();
  const std::string notice = "The month of March is locked: this voucher will be saved in period April.";
  Press(Qt::Key_A, Qt::ControlModifier);
  // "1603" is 16 March, inside the locked months. One warning is given, shown in lblWhatNow, and
  // the period moves to April.
  Type("1603");
  EXPECT_EQ(Warnings(), std::vector<std::string>{notice});
  EXPECT_EQ(Field<QLabel>("lblWhatNow")->text().toStdString(), notice);
  EXPECT_EQ(model().header().period, 4);
  EXPECT_EQ(Field<QComboBox>("cmbMonth")->currentText(), "April");
  editor_->resize(TfrmEditVoucher::kDefaultSize);
  SaveShot(editor_.get(), "voucher_locked_month");
  Press(Qt::Key_A, Qt::ControlModifier);
  // "1605" is 16 May, an open month, so the label returns to the model's ordinary hint.
  Type("1605");
  EXPECT_EQ(Field<QLabel>("lblWhatNow")->text().toStdString(), model().header().hint);
  EXPECT_EQ(model().header().hint.find("locked"), std::string::npos) << model().header().hint;
}

TEST_P(VoucherEditorTest, PeriodTypedAsADigitAndLockedPeriodsAreReplaced) {
  SetSingle("tblSave", "LockedUntil", std::int64_t{2});
  OpenNew();
  // From the date, Tab goes to the period.
  Press(Qt::Key_Tab);
  Press(Qt::Key_A, Qt::ControlModifier);
  // The "x" is refused, so the period reads 3.
  Type("3x");  // letters are not taken
  Press(Qt::Key_Tab);
  EXPECT_EQ(model().header().period, 3);
  Press(Qt::Key_Backtab);
  Press(Qt::Key_A, Qt::ControlModifier);
  // Period 1 is locked (locked until 2), so the first unlocked period, 3, is used.
  Type("1");
  Press(Qt::Key_Tab);
  EXPECT_EQ(model().header().period, 3) << "a locked period gives the first unlocked one";
  EXPECT_EQ(Field<QComboBox>("cmbMonth")->currentText(), "March");
}

TEST_P(VoucherEditorTest, TypedDatesAreCheckedAgainstTheAccountingYear) {
  struct Case {
    int year;
    const char* typed;
    bool valid;
  };
  // Day 29 of month 2 exists only in a leap year, so it is valid in 2028 but not in 2026. Month 13
  // takes day 30 but not 31.
  const Case cases[] = {{2028, "2902", true}, {2026, "2902", false}, {2026, "3013", true}, {2026, "3113", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + std::to_string(c.year));
    // The year is set before OpenNew, so the new editor checks dates against it.
    fx_->acc().state.year = c.year;
    fx_->messages().log.clear();
    OpenNew();
    const auto before = model().header().date;
    // No Tab is pressed: the date is checked while it is being typed.
    Type(c.typed);
    if (c.valid) {
      EXPECT_TRUE(Warnings().empty()) << Warnings().front();
      EXPECT_EQ(Field<QLineEdit>("edVoucherDate")->text(), c.typed);
      EXPECT_NE(model().header().date, before);
    } else {
      ASSERT_EQ(Warnings().size(), 1u);
      EXPECT_EQ(Warnings().back().rfind("Error in voucher date: ", 0), 0u) << Warnings().back();
      EXPECT_EQ(Focused(), Field<QLineEdit>("edVoucherDate"));
      EXPECT_EQ(model().header().date, before);
      // Leaving the field tells the same reason again, each time, and stays.
      for (size_t told = 2; told <= 3; ++told) {
        Press(Qt::Key_Tab);
        ASSERT_EQ(Warnings().size(), told);
        EXPECT_EQ(Warnings().back(), Warnings().front());
        EXPECT_EQ(Focused(), Field<QLineEdit>("edVoucherDate"));
      }
    }
    // Each case gets its own fresh editor.
    editor_->hide();
    editor_.reset();
  }
}

TEST_P(VoucherEditorTest, ClosingWithChangesAsksAndNoKeepsEverything) {
  OpenNew();
  Press(Qt::Key_X, Qt::AltModifier);
  TypeLine("Rent", "1920", "75");
  Press(Qt::Key_F4);
  Type("Rent");
  Press(Qt::Key_Tab);
  Type("3000");
  Press(Qt::Key_B, Qt::AltModifier);
  Type("75c");

  // The single answer is No, so the editor stays open.
  fx_->messages().answers = {false};
  // Ctrl+W asks to close while the second line is still open and unkept.
  Press(Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(fx_->messages().Texts(Kind::kConfirm).back(),
            "Voucher / transactions data has been modified\ndo you really want to cancel the changes??");
  EXPECT_TRUE(editor_->isVisible());
  ASSERT_EQ(model().lines().size(), 2u);
  EXPECT_EQ(model().lines()[1].account_text, "3000");
  EXPECT_DOUBLE_EQ(model().lines()[1].amount, 75.0);
  // The open second line already counts in the lines and totals, so the voucher balances even
  // though nothing has been stored.
  EXPECT_EQ(model().totals().balance, 0.0);
  EXPECT_EQ(StoredVouchers(), 0);

  // Yes closes without writing anything.
  fx_->messages().answers.push_back(true);
  Press(Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(editor_->isVisible());
  EXPECT_EQ(StoredVouchers(), 0);
}

TEST_P(VoucherEditorTest, TheLookupListFollowsTheTypedAccountAndEnterTakesItsEntry) {
  fx_->AddAccount(1150, "Petty cash", true);
  fx_->AddAccount(1250, "Stock", true);
  fx_->AddDebCred(11000, "Early customer");
  fx_->AddDebCred(12500, "Main customer");
  OpenNew();
  auto* list = Field<LookupList>("lstLookup");
  struct Case {
    const char* typed;
    const char* current;
  };
  // The nearest entry to the digits padded to 4 (accounts) or 5 digits (debtors/creditors).
  for (const Case& c : {Case{"12", "1250"}, Case{"1920", "1920"}, Case{"*12", "*12500"}, Case{"*1", "*11000"}}) {
    SCOPED_TRACE(c.typed);
    // Alt+A goes to the account, and Ctrl+A selects its text so each case replaces the last.
    Press(Qt::Key_A, Qt::AltModifier);
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(c.typed);
    ASSERT_NE(list->CurrentEntry(), nullptr);
    EXPECT_EQ(list->CurrentEntry()->value, c.current);
  }

  // F5 moves into the list; Enter takes its entry and moves on.
  Press(Qt::Key_A, Qt::AltModifier);
  Press(Qt::Key_A, Qt::ControlModifier);
  // "15" pads to 1500, which becomes the list's current entry, but no account is numbered 15, so
  // the name label says not found. F5 then Down moves from 1500 to 1920.
  Type("15");
  EXPECT_EQ(Field<QLabel>("lblAccName")->text(), "[NOT FOUND]");
  Press(Qt::Key_F5);
  ASSERT_EQ(Focused(), list);
  Press(Qt::Key_Down);
  Press(Qt::Key_Return);
  EXPECT_EQ(Field<QLineEdit>("edAccount")->text(), "1920");
  EXPECT_NE(Field<QLabel>("lblAccName")->text(), "[NOT FOUND]") << "the name label follows the pick";
  EXPECT_EQ(model().current().state, LineEditState::kAdding) << "a pick does not keep the line";
  EXPECT_NE(Focused(), list);
  EXPECT_NE(Focused(), Field<QLineEdit>("edAccount"));
}

TEST_P(VoucherEditorTest, FavouriteHotkeysApplyOnlyWithFavoritesTicked) {
  auto& favourites = fx_->table("tblFavText");
  // Shortcut codes for Ctrl+F1 and Ctrl+F2, in the form stored in the ShortCut column.
  const int ctrl_f1 = vouchers::MakeShortCut(vouchers::kVirtualKeyF1, false, true, false);
  const int ctrl_f2 = vouchers::MakeShortCut(vouchers::kVirtualKeyF1 + 1, false, true, false);
  for (const auto& [no, text, shortcut, stay] :
       {std::tuple{1, "Office rent", ctrl_f1, false}, std::tuple{2, "Postage", ctrl_f2, true}}) {
    favourites.Append();
    favourites.Set("No", std::int64_t{no});
    favourites.Set("SortNo", std::int64_t{no});
    favourites.Set("Text", std::string(text));
    favourites.Set("ShortCut", std::int64_t{shortcut});
    favourites.Set("DontJump", stay);
    favourites.Post();
  }
  OpenNew();
  auto* text = Field<QLineEdit>("edText");
  Press(Qt::Key_X, Qt::AltModifier);
  // While Favorites is unticked, Ctrl+F1 neither fills the text nor moves the focus.
  Press(Qt::Key_F1, Qt::ControlModifier);
  EXPECT_EQ(text->text(), "") << "without Favorites the hotkey is no favourite";
  EXPECT_EQ(Focused(), text);

  // Ticking Favorites puts the focus into the list of favourites.
  auto* tick = Field<QCheckBox>("chkFavorites");
  Press(Qt::Key_V, Qt::AltModifier);
  // Waits for the tick because a button's Alt letter acts a moment later, not during the key
  // press.
  ASSERT_TRUE(QTest::qWaitFor([tick] { return tick->isChecked(); }));
  auto* list = Field<LookupList>("lstLookup");
  EXPECT_EQ(Focused(), list);
  // Both favourites are listed in SortNo order, so "Postage" is the second entry.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), "Postage");

  Press(Qt::Key_X, Qt::AltModifier);
  Press(Qt::Key_F1, Qt::ControlModifier);
  EXPECT_EQ(text->text(), "Office rent");
  EXPECT_EQ(Focused(), Field<QLineEdit>("edAccount")) << "the favourite jumps to the next field";
  Press(Qt::Key_X, Qt::AltModifier);
  Press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(text->text(), "Postage");
  EXPECT_EQ(Focused(), text) << "DontJump keeps the focus";
  // The cursor sits at the end with nothing selected, so further typing extends the favourite
  // instead of replacing it.
  EXPECT_EQ(text->cursorPosition(), text->text().size());
  EXPECT_FALSE(text->hasSelectedText());
  EXPECT_EQ(model().current().fields.text, "Postage");
}

TEST_P(VoucherEditorTest, BudgetCheckModesRefuseOnceOrAlways) {
  for (const int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    // Mode 1 refuses a line only once and mode 2 every time. The warning text from WarnTransBudget
    // is appended to the message.
    SetSingle("tblOption", "CheckTransBudget", std::int64_t{mode});
    SetSingle("tblOption", "WarnTransBudget", std::string("Ask the controller."));
    fx_->messages().log.clear();
    OpenNew();
    Press(Qt::Key_X, Qt::AltModifier);
    TypeLine("Sales", "3000", "50c");
    ASSERT_FALSE(Warnings().empty());
    EXPECT_EQ(Warnings().back(),
              "This account and dimension combination does not have a budget!!\n\nAsk the controller.");
    // The warning sends the focus to the department, where a budget could be matched.
    EXPECT_EQ(Focused(), Field<QLineEdit>("edDept"));
    Press(Qt::Key_Return);
    // In mode 1, a second Return keeps the line. In mode 2, the line stays open in kAdding.
    EXPECT_EQ(model().current().state, mode == 1 ? LineEditState::kNone : LineEditState::kAdding);
    EXPECT_EQ(Warnings().size(), 1u) << "the warning is given once per line";
    // A balance-sheet line is never checked.
    if (mode == 2) {
      // Switching the same line to balance-sheet account 1920 lets mode 2 keep it without any
      // budget check.
      Press(Qt::Key_A, Qt::AltModifier);
      Type("1920");
      Press(Qt::Key_Return);
      EXPECT_EQ(model().current().state, LineEditState::kNone);
    }
    editor_->hide();
    editor_.reset();
  }
}

TEST_P(VoucherEditorTest, AutobalanceReplacesItsOwnLine) {
  // Balancing button 1 posts to account 1920 under the caption "Bank".
  SetSingle("tblOption", "AutoBal1", std::int64_t{1920});
  SetSingle("tblOption", "AutoName1", std::string("Bank"));
  OpenNew();
  EXPECT_EQ(Field<QPushButton>("btnAuto1")->text(), "Bank");
  Press(Qt::Key_X, Qt::AltModifier);
  TypeLine("Sale", "3000", "100c");
  // F9 opens a balancing line on 1920 for the 100 still missing, and Return keeps it.
  Press(Qt::Key_F9);
  ASSERT_EQ(model().lines().size(), 2u);
  Press(Qt::Key_Return);
  Press(Qt::Key_F4);
  TypeLine("Sale", "3000", "20c");
  // The second F9 replaces the earlier 1920 line with a single debit of 120 instead of adding 20,
  // so the voucher has three lines.
  Press(Qt::Key_F9);
  Press(Qt::Key_Return);
  int bank_lines = 0;
  for (const auto& line : model().lines()) {
    if (line.account_text != "1920") continue;
    ++bank_lines;
    EXPECT_DOUBLE_EQ(line.amount, 120.0);
    EXPECT_TRUE(line.debit);
  }
  EXPECT_EQ(bank_lines, 1);
  EXPECT_EQ(model().lines().size(), 3u);
  EXPECT_EQ(model().totals().balance, 0.0);
}

TEST_P(VoucherEditorTest, TheLookupListReadsOnPastItsWindow) {
  std::vector<db::Record> records;
  const auto& def = fx_->table("tblAccount").def();
  // Three hundred extra accounts, 4000 to 4299, more than the list's window holds.
  for (int no = 4000; no < 4300; ++no) {
    db::Record r(&def);
    r.Set("No", std::int64_t{no});
    r.Set("NativeName", "Account " + std::to_string(no));
    records.push_back(std::move(r));
  }
  fx_->table("tblAccount").AppendRecords(records);
  OpenNew();
  Press(Qt::Key_A, Qt::AltModifier);
  Type("4");
  auto* list = Field<LookupList>("lstLookup");
  // The list only holds a window of rows around the typed position, not every account.
  EXPECT_LT(list->count(), 100) << "a window of rows, never the register";
  Press(Qt::Key_F5);
  // Three times the window length forces the list to read on. Starting from 4000, each Down moves
  // one account, so a window of 30 would end on 4090.
  const int steps = 3 * list->count();
  for (int i = 0; i < steps; ++i) Press(Qt::Key_Down);
  ASSERT_NE(list->CurrentEntry(), nullptr);
  EXPECT_EQ(list->CurrentEntry()->value, std::to_string(4000 + steps));
}

TEST_P(VoucherEditorTest, TheDatePickerAndEditAutosWorkFromTheEditor) {
  OpenNew();
  // "0101" sets 1 January, and the period is then set to 5 separately, so the picker's result must
  // overwrite both.
  Type("0101");
  model().SetPeriod(5);
  QDate shown;
  driver_.Then([&shown](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Select a date...");
    auto* calendar = dialog->findChild<QCalendarWidget*>();
    QWidget* days = calendar->focusProxy() ? calendar->focusProxy() : calendar;
    QTest::keyClick(days, Qt::Key_Left);  // 31 December goes back into the year
    shown = calendar->selectedDate();
    QTest::keyClick(days, Qt::Key_Return);
  });
  Press(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(driver_.done());
  // The date picked is 31 January of the accounting year.
  EXPECT_EQ(shown, QDate(fx_->acc().state.year, 1, 31));
  QApplication::setActiveWindow(editor_.get());
  EXPECT_EQ(Field<QLineEdit>("edVoucherDate")->text(), "3101");
  // 1*256+31 = 287, and the period follows the picked date's month.
  EXPECT_EQ(model().header().date, 1 * 256 + 31);
  EXPECT_EQ(model().header().period, 1) << "the picked date's month becomes the period";

  // A balancing button stays hidden until it has a caption.
  EXPECT_FALSE(Field<QPushButton>("btnAuto1")->isVisibleTo(editor_.get())) << "no caption yet";
  driver_.Then([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Edit voucher entry shortcuts");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("edAutoName1"), "Bank");
    // The account field for balancing button 1 sits inside its own frame, which tells it apart
    // from the other account fields.
    auto* account = dialog->findChild<QWidget*>("fraAutoAcc1")->findChild<QLineEdit*>("edAccount");
    QTest::keyClicks(account, "1920");
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  QTest::mouseClick(Field<QPushButton>("btnEditAutos"), Qt::LeftButton);
  ASSERT_TRUE(driver_.done());
  EXPECT_TRUE(Field<QPushButton>("btnAuto1")->isVisibleTo(editor_.get()));
  EXPECT_EQ(Field<QPushButton>("btnAuto1")->text(), "Bank");
  // The dialog's choice reaches the model's settings as well as the button.
  EXPECT_EQ(model().settings().auto_bal[0], 1920);
}

TEST_P(VoucherEditorTest, SaveAndCloseGivesTheCallerItsDisplayCurrencyBack) {
  ASSERT_EQ(fx_->acc().display_currency().DisplayCurrency(), 0);
  OpenNew();
  // Index 2 of the currency list maps to display currency 1 in the accounting.
  emit Field<QComboBox>("cmbCurrTrans")->activated(2);  // only the first foreign currency
  ASSERT_EQ(fx_->acc().display_currency().DisplayCurrency(), 1);
  Press(Qt::Key_X, Qt::AltModifier);
  TypeLine("Fee", "1920", "10");
  Press(Qt::Key_F4);
  TypeLine("Fee", "3000", "10c");
  driver_.Then([](QWidget* dialog) {
    ASSERT_NE(qobject_cast<TfrmVoucherNo*>(dialog), nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  // Ctrl+Return saves, answers the registration dialog and closes the editor.
  Press(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(driver_.done());
  EXPECT_FALSE(editor_->isVisible());
  EXPECT_EQ(StoredVouchers(), 1);
  // Closing puts the accounting's display currency back to 0, the value it had before the editor
  // opened.
  EXPECT_EQ(fx_->acc().display_currency().DisplayCurrency(), 0)
      << "the browse window lists amounts in the currency its list shows";
}

TEST_P(VoucherEditorTest, TheDateHintAndTypedDatesAreDayFirstOnAnyLocale) {
  // The US locale is active only while the editor is built, which is when its labels and date
  // input are set up, and is restored straight after.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // writes the month first
  OpenNew();
  QLocale::setDefault(before);
  EXPECT_EQ(Field<QLabel>("lblDate")->text(), "Date: (DDMM)");
  // Read day first, "0503" is 5 March: 3*256+5 = 773.
  Type("0503");
  EXPECT_EQ(model().header().date, 3 * 256 + 5) << "5 March";
}

TEST_P(VoucherEditorTest, AltLettersReachTheLineFieldsBeforeTheButtons) {
  OpenNew();
  const struct {
    Qt::Key key;
    const char* field;
  } letters[] = {{Qt::Key_E, "edDept"}, {Qt::Key_A, "edAccount"}, {Qt::Key_P, "edDim1"}, {Qt::Key_Y, "edDim2"},
                 {Qt::Key_G, "edDim3"}, {Qt::Key_B, "edSum"},     {Qt::Key_X, "edText"}};
  // Each Alt letter reaches its line field while a line is open.
  for (const auto& l : letters) {
    Press(l.key, Qt::AltModifier);
    EXPECT_EQ(Focused(), Field<QLineEdit>(l.field)) << l.field;
  }
  // A button's letter clicks it a moment later: none may fire for a field's letter.
  Press(Qt::Key_E, Qt::AltModifier);
  // Waits long enough for any delayed button click to fire before checking that nothing changed.
  QTest::qWait(300);
  EXPECT_EQ(Focused(), Field<QLineEdit>("edDept"));
  EXPECT_EQ(model().current().state, LineEditState::kAdding);

  // With no line open, Alt+E is "&Edit transact." again.
  Press(Qt::Key_X, Qt::AltModifier);
  TypeLine("Rent", "1920", "75");
  ASSERT_EQ(model().current().state, LineEditState::kNone);
  Press(Qt::Key_E, Qt::AltModifier);
  // Polls because the button's click arrives a moment after the key, which opens the kept line for
  // editing.
  EXPECT_TRUE(QTest::qWaitFor([this] { return model().current().state == LineEditState::kEditing; }, 1000));
  EXPECT_EQ(Focused(), Field<QLineEdit>("edText"));
}

TEST_P(VoucherEditorTest, AViewedVoucherStoresNoTextsAndNoPresets) {
  OpenNew();
  Press(Qt::Key_X, Qt::AltModifier);
  TypeLine("Rent", "1920", "75");
  Press(Qt::Key_F4);
  TypeLine("Rent", "3000", "75c");
  ASSERT_EQ(SaveWithF2(), "1");
  editor_->hide();
  auto& texts = fx_->table("tblTransTxt");
  auto text_count = [&texts] {
    // Refreshes before counting so that rows written through other handles are seen.
    texts.Refresh();
    return texts.RecordCount();
  };
  auto stored_presets = [this] {
    auto& options = fx_->table("tblOption");
    options.Refresh();
    options.First();
    return options.Get("ShareCosts");
  };
  const auto texts_before = text_count();
  const db::Value presets_before = stored_presets();

  // Voucher 1 is opened for browsing only.
  editor_ = std::make_unique<TfrmEditVoucher>(fx_->acc(), session_, fx_->messages());
  ASSERT_TRUE(editor_->Start(accounting::TableMode::tmBrowse, 1));
  editor_->show();
  QApplication::setActiveWindow(editor_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor_.get()));
  EXPECT_EQ(Field<QPushButton>("btnCancel")->text(), "Close");
  for (const char* name : {"btnAdd", "btnDelete", "btnSave", "btnSaveClose", "btnImport"})
    EXPECT_FALSE(Field<QPushButton>(name)->isEnabled()) << name;

  // A line opens to show its details; nothing typed into it is kept or stored.
  Press(Qt::Key_Return);
  ASSERT_EQ(model().current().state, LineEditState::kEditing);
  EXPECT_TRUE(Field<QLineEdit>("edText")->isReadOnly());
  for (const char* name : {"btnKeep", "btnSharingA", "btnSharingB", "btnDebCred"})
    EXPECT_FALSE(Field<QPushButton>(name)->isEnabled()) << name;
  // Writes straight into the model, past the read-only field, to show that even a changed line is
  // not stored.
  model().SetField(vouchers::Field::kText, "A text nobody stored");
  // In browse mode F4 adds no line.
  Press(Qt::Key_F4);
  EXPECT_EQ(model().lines().size(), 2u) << "no line is added";
  Press(Qt::Key_Return);
  EXPECT_EQ(model().current().state, LineEditState::kNone);
  EXPECT_EQ(model().lines()[0].text, "Rent");
  EXPECT_EQ(text_count(), texts_before);

  // Whatever window asks, a browse-only user adds no text and no presets.
  fx_->acc().login.rights_level = accounting::kBrowseOnly;
  // A browse-only user gets 0 for an unknown text instead of a new stored number. "rent" still
  // finds "Rent", which the saved voucher stored, ignoring case.
  EXPECT_EQ(fx_->acc().text_register().TextNumberFor("Another new text"), 0);
  EXPECT_GT(fx_->acc().text_register().TextNumberFor("rent"), 0) << "a stored text is still found";
  // Presets are refused for the browse-only user and stored again once voucher rights are
  // restored.
  EXPECT_FALSE(vouchers::StorePresets(fx_->acc(), vouchers::PresetTable{}));
  EXPECT_EQ(text_count(), texts_before);
  EXPECT_EQ(stored_presets(), presets_before);
  fx_->acc().login.rights_level = accounting::kManageVouchers;
  EXPECT_TRUE(vouchers::StorePresets(fx_->acc(), vouchers::PresetTable{}));
}

TEST_P(VoucherEditorTest, EveryColumnShowsAtTheDefaultSizeAndTheWindowKeepsItsSize) {
  OpenNew();
  editor_->resize(TfrmEditVoucher::kDefaultSize);
  // Lets the resize reach the layout before the columns are measured.
  QApplication::processEvents();
  auto* grid = Field<QTableView>("DBGTrans");
  const int visible_width = grid->viewport()->width();
  for (int column : {VoucherLinesModel::kText, VoucherLinesModel::kDebit, VoucherLinesModel::kCredit}) {
    SCOPED_TRACE(column);
    EXPECT_FALSE(grid->isColumnHidden(column));
    // Each checked column must lie wholly inside the viewport's visible width.
    EXPECT_GE(grid->columnViewportPosition(column), 0);
    EXPECT_LE(grid->columnViewportPosition(column) + grid->columnWidth(column), visible_width);
  }
  EXPECT_GE(grid->columnWidth(VoucherLinesModel::kText), 200) << "the text column takes the spare width";

  const QSize size = editor_->size();
  const int row_height = grid->verticalHeader()->defaultSectionSize();
  Press(Qt::Key_X, Qt::AltModifier);
  // A long text and a seven-digit amount test that the columns and the window do not grow to fit
  // them.
  TypeLine("Consulting fees for the whole of the first quarter", "1920", "1234567.5");
  Press(Qt::Key_F4);
  Type("Fees");
  Press(Qt::Key_B, Qt::AltModifier);
  auto* panel = editor_->findChild<QWidget*>("panExchange");
  ASSERT_TRUE(panel->isVisible()) << "the amount of a normal voucher brings the exchange panel";
  // The exchange panel must not squeeze the grid below four rows.
  EXPECT_GE(grid->viewport()->height(), 4 * row_height) << "the panel leaves the grid its rows";
  // A new line's panel starts empty, not with the last line's amount.
  EXPECT_EQ(panel->findChild<QLineEdit*>("edNative")->text(), "");
  Press(Qt::Key_A, Qt::AltModifier);
  Type("3000");
  // Neither the panel nor the typed account changes the window's size.
  EXPECT_EQ(editor_->size(), size);
}

TEST(VoucherRegistrationTest, AutoClosesAfterTheDelayOrWaitsForOk) {
  // A delay of 1 makes the dialog close by itself, after at least 900 ms as measured here.
  const auto timed = vouchers::RegistrationFor(7, 1);
  TfrmVoucherNo closing(timed, 7, nullptr);
  EXPECT_EQ(closing.findChild<QLabel*>("lblVoucherNo")->text(), "7");
  EXPECT_EQ(closing.findChild<QLabel*>("lblDoublecheck")->text(), "Doublecheck: 7");
  EXPECT_FALSE(closing.findChild<QPushButton*>("btnVoucher")->isEnabled()) << "no print hook";
  QElapsedTimer clock;
  clock.start();
  closing.exec();  // returns by itself
  EXPECT_GE(clock.elapsed(), 900);

  std::int64_t printed = 0;
  // A delay of 0 makes the dialog wait for OK. The print hook receives the voucher number when P
  // is pressed.
  TfrmVoucherNo waiting(vouchers::RegistrationFor(8, 0), 8, [&printed](std::int64_t no) { printed = no; });
  // The timer fires inside the dialog's exec loop, which is the only place the keys can reach it.
  QTimer::singleShot(1500, &waiting, [&waiting] {
    EXPECT_TRUE(waiting.isVisible()) << "without a delay the dialog waits";
    QTest::keyClick(&waiting, Qt::Key_P);
    QTest::keyClick(&waiting, Qt::Key_Return);
  });
  waiting.exec();
  EXPECT_EQ(printed, 8);
}

QV_ON_EVERY_BACKEND(VoucherEditorTest);

}  // namespace
}  // namespace qv::desktop::test
