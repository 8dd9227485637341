// The entry aid windows and the small entry widgets, typed into as a person
// would: the favourite text editor with its hotkey field, the voucher entry
// shortcuts, the date picker's stay-in-year rule, the period and account
// entries, the integer list box and the table lookup list.
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "accounting/accounting.h"
#include "accounting/codes.h"
#include "accounting/display_texts.h"
#include "desktop/aids/account_entry.h"
#include "desktop/aids/auto_voucher_aid.h"
#include "desktop/aids/calendar.h"
#include "desktop/aids/fav_text_editor.h"
#include "desktop/aids/int_combo_box.h"
#include "desktop/aids/month_entry.h"
#include "desktop/aids/shortcut_keys.h"
#include "desktop/aids/table_lookup.h"
#include "support/accounting_fixture.h"
#include "vouchers/entry_aids.h"

namespace qv::desktop {
namespace {

using Kind = RecordedMessages::Entry::Kind;

// Windows must be shown and active before key clicks, so the keys reach their focus widget.
void Activate(QWidget* window) {
  window->show();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

class EntryAidWindowsTest : public ::testing::TestWithParam<qv::test::BackendKind> {
 protected:
  void SetUp() override {
    // The tests below rely on four levels being in use: department and Dim1 offered, Dim2 and Dim3
    // hidden.
    fx_ = std::make_unique<qv::test::OpenAccounting>(GetParam(), 4);
    fx_->messages().log.clear();  // the warnings of creating the accounting
  }
  // Collects the favourite numbers in idxNo order, so renumbering can be compared as a list.
  std::vector<std::int64_t> FavouriteNumbers() {
    std::vector<std::int64_t> numbers;
    auto& t = fx_->table("tblFavText");
    t.SetIndex("idxNo");
    for (t.First(); !t.Eof(); t.Next()) numbers.push_back(t.AsInt("No"));
    return numbers;
  }
  std::unique_ptr<qv::test::OpenAccounting> fx_;
};

TEST_P(EntryAidWindowsTest, TheFavouriteEditorRefusesAnEmptyTextAndNumbersAboveTheHighest) {
  TfrmEditFavText editor(fx_->acc(), fx_->messages());
  ASSERT_TRUE(editor.Start(accounting::TableMode::tmInsert));
  Activate(&editor);
  auto* text = editor.findChild<QLineEdit*>("edText");
  auto* hotkey = editor.findChild<HotkeyEdit*>("edHotkey");
  ASSERT_EQ(QApplication::focusWidget(), text);

  // An empty text: "&Save" does nothing and the window stays.
  QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
  QTest::mouseClick(editor.findChild<QPushButton*>("btnSaveClose"), Qt::LeftButton);
  EXPECT_TRUE(editor.isVisible());
  EXPECT_TRUE(FavouriteNumbers().empty());
  EXPECT_TRUE(fx_->messages().log.empty()) << fx_->messages().log.front().text;

  // The hotkey field takes the key with its modifiers, never typed text.
  QTest::keyClicks(text, "Office rent");
  QTest::keyClick(text, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), hotkey);
  // The hotkey field turns the key with its modifiers into a shortcut, shown as portable text.
  QTest::keyClick(hotkey, Qt::Key_F1, Qt::ControlModifier);
  EXPECT_EQ(hotkey->text(), QKeySequence("Ctrl+F1").toString(QKeySequence::PortableText));
  EXPECT_EQ(hotkey->shortcut(), 0x4070);
  QTest::keyClick(hotkey, Qt::Key_Escape);  // a key like any other here: the window stays
  EXPECT_TRUE(editor.isVisible());
  // A new key replaces the held one; the stored value equals the one MakeShortCut builds from the
  // same key and modifiers.
  QTest::keyClick(hotkey, Qt::Key_R, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(hotkey->shortcut(), vouchers::MakeShortCut('R', true, false, true));
  EXPECT_EQ(KeySequenceOf(hotkey->shortcut()), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_R));
  // Shift+Tab goes back to the text field, and F2 saves the record as number 1 and starts a new,
  // empty one.
  QTest::keyClick(hotkey, Qt::Key_Tab, Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
  EXPECT_EQ(FavouriteNumbers(), std::vector<std::int64_t>{1});
  EXPECT_TRUE(text->text().isEmpty()) << "Save continues with a new record";

  QTest::keyClicks(text, "Postage");
  QTest::keyClick(text, Qt::Key_Tab);
  QTest::keyClick(hotkey, Qt::Key_Tab);
  // Space on the check box sets DontJump before Ctrl+Return saves as number 2 and closes the
  // window.
  QTest::keyClick(editor.findChild<QCheckBox*>("chkDontJump"), Qt::Key_Space);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(FavouriteNumbers(), (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(editor.written());
  auto& table = fx_->table("tblFavText");
  ASSERT_TRUE(table.FindKey({std::int64_t{2}}));
  EXPECT_EQ(table.AsString("Text"), "Postage");
  EXPECT_TRUE(table.AsBool("DontJump"));

  // Changing the first one numbers it again, above the highest.
  ASSERT_TRUE(table.FindKey({std::int64_t{1}}));
  TfrmEditFavText again(fx_->acc(), fx_->messages());
  ASSERT_TRUE(again.Start(accounting::TableMode::tmEdit));
  Activate(&again);
  auto* again_text = again.findChild<QLineEdit*>("edText");
  EXPECT_EQ(again_text->text(), "Office rent");
  EXPECT_EQ(again.findChild<HotkeyEdit*>("edHotkey")->shortcut(), vouchers::MakeShortCut('R', true, false, true));
  again_text->selectAll();
  QTest::keyClicks(again_text, "Rent");

  // The close check with the window's title; No keeps the window.
  fx_->messages().answers = {false};
  // Escape on a changed record asks first; the answer No keeps the window open.
  QTest::keyClick(again_text, Qt::Key_Escape);
  EXPECT_EQ(fx_->messages().Texts(Kind::kConfirm).back(),
            "Fav. text data has been modified\ndo you really want to cancel the changes??");
  EXPECT_TRUE(again.isVisible());
  QTest::keyClick(again_text, Qt::Key_Return, Qt::ControlModifier);
  // Saving the changed record gives it the number after the highest, 3, so numbers 2 and 3 remain.
  EXPECT_EQ(FavouriteNumbers(), (std::vector<std::int64_t>{2, 3}));
}

TEST_P(EntryAidWindowsTest, EntryShortcutsAreTypedAndStoredOnlyWithOk) {
  fx_->AddAccount(1920, "Bank", true);
  fx_->AddDimension(3, 10, "Project ten");
  const auto before = vouchers::ReadEntryShortcuts(fx_->acc());
  TfrmAutoVoucherAid window(fx_->acc(), fx_->messages());
  Activate(&window);
  // Four levels in use: department and Dim1 are offered, Dim2 and Dim3 hidden.
  EXPECT_TRUE(window.findChild<TfraAccount*>("fraDefDim1")->isVisibleTo(&window));
  EXPECT_FALSE(window.findChild<TfraAccount*>("fraDefDim2")->isVisibleTo(&window));

  auto* name = window.findChild<QLineEdit*>("edAutoName1");
  QTest::keyClicks(name, "Bank account and more");  // the caption takes 15 characters
  EXPECT_EQ(name->text(), "Bank account an");
  QTest::keyClicks(window.findChild<TfraAccount*>("fraAutoAcc1")->field(), "1920");
  auto* project = window.findChild<TfraAccount*>("fraDefDim1")->field();
  // Project 11 is not in the register, so OK warns, keeps the window and stores nothing.
  QTest::keyClicks(project, "11");
  QTest::mouseClick(window.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  EXPECT_EQ(fx_->messages().Texts(Kind::kWarning).back(), "Error in Project");
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(vouchers::ReadEntryShortcuts(fx_->acc()), before);

  project->clear();
  // Project 10 exists, so OK stores the shortcuts and closes the window.
  QTest::keyClicks(project, "10");
  QTest::mouseClick(window.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  const auto stored = vouchers::ReadEntryShortcuts(fx_->acc());
  EXPECT_EQ(stored.auto_name[0], "Bank account an");
  EXPECT_EQ(stored.auto_bal[0], 1920);
  EXPECT_EQ(stored.def_dims[1], 10);
}

TEST_P(EntryAidWindowsTest, TheAccountEntryStepsThroughItsRegisterAndTakesAPick) {
  for (long long no : {1000, 1100, 1200}) fx_->AddAccount(no, "Account " + std::to_string(no));
  TfraAccount entry;
  entry.Setup("Account", fx_->table("tblAccount"), false, {}, [this](const db::Record& r) {
    return QString::fromStdString(fx_->acc().display_texts().NoNameText("tblAccount", r));
  });
  entry.SetText("1100");
  auto* stepper = entry.findChild<QAbstractSpinBox*>("udAccount");
  // Stepping up moves to the next account in the register, 1100 to 1200; past the last record the
  // step is ignored.
  stepper->stepBy(1);
  EXPECT_EQ(entry.text(), "1200");
  stepper->stepBy(1);  // past the last record: ignored
  EXPECT_EQ(entry.text(), "1200");
  stepper->stepBy(-1);
  EXPECT_EQ(entry.number(), 1100);
  ASSERT_EQ(entry.list()->count(), 3);
  EXPECT_EQ(entry.list()->currentText(), "1100");
  // Activating list entry 0 puts its account, 1000, into the field.
  entry.list()->activated(0);
  EXPECT_EQ(entry.text(), "1000");

  // A register keyed by packed codes reads and shows the code.
  fx_->AddDimension(2, accounting::PackCode("AB"), "Code AB", "AB");
  TfraAccount code;
  code.Setup("Department", fx_->table("tblDept"), true, {}, {});
  // Typed in lower case, "ab" is read as the code AB, and its number is the packed code.
  QTest::keyClicks(code.field(), "ab");
  EXPECT_EQ(code.text(), "AB");
  EXPECT_EQ(code.number(), accounting::PackCode("AB"));
}

TEST_P(EntryAidWindowsTest, TheTableLookupListOffersTheLevelsInUseAndHandsOutThePickedRecord) {
  fx_->AddDimension(3, 10, "Project ten");
  fx_->AddDimension(3, 20, "Project twenty");
  TfrmLookUp lookup(fx_->acc());
  Activate(&lookup);
  EXPECT_EQ(lookup.windowTitle(), "Table lookup list");
  auto* levels = lookup.findChild<QComboBox*>("cmbLevel");
  ASSERT_EQ(levels->count(), 2) << "department and Dim1 of four levels";
  // Level 1 selects the Dim1 list, which holds projects 10 and 20.
  lookup.SetLevel(1);
  QSignalSpy picked(&lookup, &TfrmLookUp::recordPicked);
  auto* grid = lookup.grid();
  grid->setFocus();
  // Down moves from project 10 to 20, and Insert hands out the record as level, number and text.
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Insert);
  ASSERT_EQ(picked.count(), 1);
  EXPECT_EQ(picked[0][0].toInt(), 1);
  EXPECT_EQ(picked[0][1].toLongLong(), 20);
  EXPECT_EQ(picked[0][2].toString(), "20");

  // Dragging a row carries the same record.
  auto* rows = grid->model();
  EXPECT_TRUE(rows->flags(rows->index(0, 0)) & Qt::ItemIsDragEnabled);
  std::unique_ptr<QMimeData> drag(rows->mimeData({rows->index(0, 1)}));
  ASSERT_NE(drag, nullptr);
  // The drag data of row 0 carries the same three parts, separated by semicolons.
  EXPECT_EQ(QString::fromUtf8(drag->data(kLookupRecordMime)), "1;10;10");
}

QV_ON_EVERY_BACKEND(EntryAidWindowsTest);

// With year 2026 given, a key that would leave the year wraps within the month and emits putBack;
// 1 March back to 28 February stays in the year and emits nothing.
TEST(DatePickerTest, StaysInTheAccountingYearWithABeep) {
  struct Case {
    QDate start;
    Qt::Key key;
    QDate expected;
    bool put_back;
  };
  const Case cases[] = {
      {QDate(2026, 1, 1), Qt::Key_Left, QDate(2026, 1, 31), true},     // back from 1 January
      {QDate(2026, 12, 31), Qt::Key_Right, QDate(2026, 12, 1), true},  // on from 31 December
      {QDate(2026, 3, 1), Qt::Key_Left, QDate(2026, 2, 28), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.toString().toStdString());
    TfrmCalendar picker(c.start, 2026);
    QSignalSpy put_back(&picker, &TfrmCalendar::putBack);
    Activate(&picker);
    QTest::keyClick(picker.calendar()->focusProxy(), c.key);
    EXPECT_EQ(picker.date(), c.expected);
    EXPECT_EQ(put_back.count(), c.put_back ? 1 : 0);
  }

  // Enter and Space pick, Esc picks nothing; unrestricted, years may change.
  for (const auto& [key, accepted] :
       {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Space, true}, std::pair{Qt::Key_Escape, false}}) {
    // With no year given the picker may leave the year: Left from 1 January 2026 reaches 31
    // December 2025. Return and Space accept, Escape rejects, and each closes the picker.
    TfrmCalendar picker(QDate(2026, 1, 1), std::nullopt);
    Activate(&picker);
    QTest::keyClick(picker.calendar()->focusProxy(), Qt::Key_Left);
    EXPECT_EQ(picker.date(), QDate(2025, 12, 31));
    QTest::keyClick(picker.calendar()->focusProxy(), key);
    EXPECT_EQ(picker.result() == QDialog::Accepted, accepted);
    EXPECT_FALSE(picker.isVisible());
  }
}

TEST(PeriodEntryTest, TypedNumbersSelectPeriodsAndOthersResetToTheFirst) {
  TfraMonth entry;
  // Thirteen entries make 1 to 13 valid periods; 14 and 0 reset to period 1 with an empty field,
  // and a non-digit is dropped, so "x7" leaves 7.
  entry.SetDropDownCount(13);
  entry.SetPeriod(5);
  Activate(&entry);
  auto* number = entry.number_field();
  struct Case {
    const char* typed;
    int period;
    const char* left_in_field;
  };
  const Case cases[] = {{"3", 3, "3"}, {"12", 12, "12"}, {"14", 1, ""}, {"0", 1, ""}, {"x7", 7, "7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    number->clear();
    QTest::keyClicks(number, c.typed);
    EXPECT_EQ(entry.period(), c.period);
    EXPECT_EQ(number->text(), c.left_in_field);
  }
  // The last case left period 7, whose name is July.
  EXPECT_EQ(entry.period_name(), "July");
  entry.list()->setCurrentIndex(9);
  // Choosing list index 9 sets period 10, one more than the index, and writes it into the number
  // field.
  emit entry.list()->activated(9);
  EXPECT_EQ(number->text(), "10");
  EXPECT_EQ(entry.period(), 10);
}

class IntComboBoxTest : public ::testing::TestWithParam<qv::test::BackendKind> {};

TEST_P(IntComboBoxTest, TheStoredValueIsTheIndexOfTheChosenItem) {
  qv::test::OpenAccounting fx(GetParam());
  auto& option = fx.table("tblOption");
  option.First();
  TDBIntComboBox box;
  box.addItems({"No check", "Warn once", "Always refuse"});
  box.Bind(&option, "CheckTransBudget");
  struct Case {
    db::Value stored;
    int selected;
  };
  // A stored 2 or 0 selects that index; 7, outside the three items, and a null select nothing.
  const Case cases[] = {{std::int64_t{2}, 2}, {std::int64_t{0}, 0}, {std::int64_t{7}, -1}, {db::Value{}, -1}};
  for (const Case& c : cases) {
    option.Edit();
    option.Set("CheckTransBudget", c.stored);
    option.Post();
    box.ReadField();
    EXPECT_EQ(box.currentIndex(), c.selected);
  }
  box.setCurrentIndex(1);
  option.Edit();
  box.WriteField();
  option.Post();
  EXPECT_EQ(option.AsInt("CheckTransBudget"), 1);
  // Writing with nothing selected stores a null, not an index.
  box.setCurrentIndex(-1);
  option.Edit();
  box.WriteField();
  option.Post();
  EXPECT_TRUE(option.IsNull("CheckTransBudget"));

  // A list one may type into stores the text itself.
  TDBIntComboBox typed;
  // An editable box stores and reads back the typed text itself, not an index.
  typed.setEditable(true);
  typed.addItems({"Warn", "Refuse"});
  typed.Bind(&option, "WarnTransBudget");
  typed.setEditText("Ask the controller");
  option.Edit();
  typed.WriteField();
  option.Post();
  EXPECT_EQ(option.AsString("WarnTransBudget"), "Ask the controller");
  typed.ReadField();
  EXPECT_EQ(typed.currentText(), "Ask the controller");
}

QV_ON_EVERY_BACKEND(IntComboBoxTest);

}  // namespace
}  // namespace qv::desktop
