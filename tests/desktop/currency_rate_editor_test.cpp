// The exchange-rate editor driven from the keyboard.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/recalc_mark.h"
#include "desktop/browse/browse_editors.h"
#include "desktop/currency/rate_editor.h"
#include "desktop_fixture.h"
#include "support/accounting_fixture.h"
#include "users/users.h"

namespace qv::desktop::test {
namespace {

using Kind = RecordedMessages::Entry::Kind;

// Answers input boxes with a prepared text.
class AnsweringMessages : public RecordedMessages {
 public:
  // The base call records the input box, so Texts(kInput) shows its prompt; the initial text is
  // kept for checking and the prepared reply is returned.
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& initial) override {
    RecordedMessages::Input(caption, prompt, initial);
    asked_initial = initial;
    return reply;
  }
  // Set by the test before each click that opens an input box; the same reply is given to every
  // box until changed.
  std::optional<std::string> reply;
  std::string asked_initial;
};

class RateEditorTest : public ::testing::TestWithParam<qv::test::BackendKind> {
 protected:
  void SetUp() override {
    fx_ = std::make_unique<qv::test::OpenAccounting>(GetParam());
    fx_->messages().log.clear();  // the opening-rate warnings
  }
  void TearDown() override {
    if (editor_) editor_->hide();
    editor_.reset();
  }

  // The editor reports to messages_, not to the fixture's messages, so Errors and confirm texts
  // see only its output. In edit mode the tests first place tblCurrency on the wanted record with
  // FindKey. A failed ASSERT here ends only this helper, not the calling test.
  void Open(accounting::TableMode mode, const RatePreset& preset = {}) {
    editor_ = std::make_unique<TfrmEditCurrency>(fx_->acc(), messages_);
    ASSERT_TRUE(editor_->Start(mode, preset));
    editor_->show();
    QApplication::setActiveWindow(editor_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor_.get()));
  }
  template <class W>
  W* Field(const char* name) const {
    W* w = editor_->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Replaces a field's text as a person would: select all, type.
  void TypeInto(const char* name, const QString& text) {
    auto* edit = Field<QLineEdit>(name);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    if (!text.isEmpty()) QTest::keyClicks(edit, text);
  }
  void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, mods);
  }
  // Fills a complete new EUR rate.
  void FillRate(const QString& date, const QString& rate, const QString& sum) {
    // Index 0 of the list is EUR, currency index 1; the native currency has no list entry, which
    // shows as index -1 further on.
    Field<QComboBox>("cmbCurrency")->setCurrentIndex(0);  // EUR, Idx 1
    TypeInto("edDate", date);
    TypeInto("edRate", rate);
    TypeInto("edSum", sum);
  }
  // Counting tblCurrency rows shows whether a save attempt added a record.
  long long RateRecords() { return fx_->table("tblCurrency").RecordCount(); }
  std::vector<std::string> Errors() const { return messages_.Texts(Kind::kError); }

  std::unique_ptr<qv::test::OpenAccounting> fx_;
  AnsweringMessages messages_;
  std::unique_ptr<TfrmEditCurrency> editor_;
  ModalDriver driver_;
};

TEST_P(RateEditorTest, RefusedRecordsShowTheirMessageAndFocusTheField) {
  // Locking the accounting with the value 2 yields the refusal "locked until March" for a February
  // date.
  auto& save = fx_->table("tblSave");
  save.First();
  save.Edit();
  save.Set("LockedUntil", std::int64_t{2});
  save.Post();
  // An existing EUR rate on 1 April makes "0104" a duplicate date.
  fx_->AddRate(1, accounting::MakeDayMonth(1, 4), 0.1);
  const long long before = RateRecords();
  struct Case {
    QString date, rate, sum;
    std::string message;
    const char* focus;
  };
  // Dates are typed as day and month: 3102 is no valid date, 1502 lies in the locked period, 0104
  // is the duplicate; 0103 is valid, with the rate or sum left empty or the rate given as "1/8",
  // which is not a decimal.
  const Case cases[] = {
      {"3102", "0.125", "800", "Error in Exchange Rate Date!", "edDate"},
      {"1502", "0.125", "800", "The acccounting is locked until March", "edDate"},
      {"0104", "0.125", "800",
       "You have already another EUR exchange record for this date.\nPlease discard or select another date!", "edDate"},
      {"0103", "", "800", "No Exchange rate entered!", "edRate"},
      {"0103", "0.125", "", "No Exchange transfer amount entered!", "edSum"},
      {"0103", "1/8", "800", "Conversion error.  Please enter a decimal value!", "edRate"},
  };
  Open(accounting::TableMode::tmInsert);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Clearing the log for each case lets each save attempt be checked for exactly its one error
    // message.
    messages_.log.clear();
    FillRate(c.date, c.rate, c.sum);
    // F2 saves; every case must be refused with its message and put focus on the field at fault.
    Press(Qt::Key_F2);
    ASSERT_EQ(Errors(), std::vector<std::string>{c.message});
    EXPECT_EQ(QApplication::focusWidget(), Field<QLineEdit>(c.focus));
  }
  EXPECT_EQ(RateRecords(), before);
  EXPECT_FALSE(editor_->written());
}

TEST_P(RateEditorTest, StoredRateEntersTheRateListAndEditingKeepsItsDate) {
  // EUR becomes the display currency, so RateAt reads the EUR rate list.
  fx_->acc().display_currency().SetDisplayCurrency(1, false);
  const long long before = RateRecords();
  Open(accounting::TableMode::tmInsert);
  FillRate("0103", "0.125", "800");
  // The rate line shows the inverse: 1 / 0.125 = 8 NOK for one EUR.
  EXPECT_EQ(Field<QLabel>("lblRateLine")->text(), "1 EUR = 8 NOK");
  Press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_TRUE(editor_->written());
  EXPECT_EQ(RateRecords(), before + 1);
  // Before 1 March the rate is still 1.0; from 1 March 0.125 holds up to the end of the year.
  EXPECT_DOUBLE_EQ(fx_->acc().display_currency().RateAt(accounting::MakeDayMonth(15, 2)), 1.0);
  EXPECT_DOUBLE_EQ(fx_->acc().display_currency().RateAt(accounting::MakeDayMonth(1, 3)), 0.125);
  EXPECT_DOUBLE_EQ(fx_->acc().display_currency().RateAt(accounting::MakeDayMonth(31, 12)), 0.125);
  // Storing a rate marks the accounting as needing recalculation.
  EXPECT_TRUE(fx_->acc().recalc_mark().NeedsRecalc());
  // Saving continues with a new record of the same currency.
  EXPECT_EQ(Field<QComboBox>("cmbCurrency")->currentText(), "EUR");
  EXPECT_EQ(Field<QLineEdit>("edSum")->text(), "");

  // Editing the stored record keeps its own date without a duplicate complaint.
  editor_->hide();
  auto& rates = fx_->table("tblCurrency");
  rates.SetIndex("idxCurr_Date");
  ASSERT_TRUE(rates.FindKey({std::int64_t{1}, std::int64_t{accounting::MakeDayMonth(1, 3)}}));
  Open(accounting::TableMode::tmEdit);
  EXPECT_EQ(Field<QLineEdit>("edDate")->text(), "0103");
  TypeInto("edRate", "0.11");
  Press(Qt::Key_F2);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(RateRecords(), before + 1);
  // Editing the 1 March record changes its rate in place: no record is added and 0.11 now holds on
  // 1 April.
  EXPECT_DOUBLE_EQ(fx_->acc().display_currency().RateAt(accounting::MakeDayMonth(1, 4)), 0.11);
}

TEST_P(RateEditorTest, BrowseOnlyUserCannotSave) {
  // With browse-only rights the editor opens with saving disabled, so neither F2 nor Ctrl+Return
  // may write a record.
  fx_->acc().login.rights_level = accounting::kBrowseOnly;
  const long long before = RateRecords();
  Open(accounting::TableMode::tmInsert);
  EXPECT_FALSE(Field<QPushButton>("btnSave")->isEnabled());
  EXPECT_FALSE(Field<QPushButton>("btnSaveClose")->isEnabled());
  EXPECT_EQ(Field<QPushButton>("btnCancel")->text(), "Close");
  EXPECT_EQ(Field<QLabel>("lblHint")->text(), "User restricted from saving changes");
  FillRate("0103", "0.125", "800");
  Press(Qt::Key_F2);
  Press(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(RateRecords(), before);
  EXPECT_FALSE(editor_->written());
}

TEST_P(RateEditorTest, InverseRateIsAskedAndChecked) {
  // The preset gives date, currency index, rate, voucher number and sum; here EUR at 0.125 from 1
  // March with no voucher and no sum.
  Open(accounting::TableMode::tmInsert, RatePreset{accounting::MakeDayMonth(1, 3), 1, 0.125, 0, 0.0});
  messages_.reply = "10";
  QTest::mouseClick(Field<QPushButton>("btnInverse"), Qt::LeftButton);
  EXPECT_EQ(messages_.Texts(Kind::kInput), std::vector<std::string>{"One EUR is equal to how many NOK"});
  // The input box offers the current inverse 1 / 0.125 = 8; the reply 10 sets the rate to 1 / 10 =
  // 0.1.
  EXPECT_EQ(messages_.asked_initial, "8");
  EXPECT_EQ(Field<QLineEdit>("edRate")->text(), "0.1");
  EXPECT_EQ(Field<QLabel>("lblRateLine")->text(), "1 EUR = 10 NOK");
  messages_.reply = "ten";
  QTest::mouseClick(Field<QPushButton>("btnInverse"), Qt::LeftButton);
  // A reply that is not a decimal gives the conversion error and leaves the rate as it was.
  EXPECT_EQ(Errors(), std::vector<std::string>{"Conversion error.  Please enter a decimal value!"});
  EXPECT_EQ(Field<QLineEdit>("edRate")->text(), "0.1");
}

TEST_P(RateEditorTest, ModalEditorReportsSuccessOnlyWhenNotCancelled) {
  ASSERT_NE(FindBrowseEditor(accounting::BrowsePage::kCurrencies), nullptr);
  const RatePreset preset{accounting::MakeDayMonth(1, 3), 1, 0.125, 7, 800.0};
  // The editor runs modally, so the driver clicks Save & Close inside it; success is reported both
  // by the return value and through written.
  driver_.Then(
      [](QWidget* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>("btnSaveClose"), Qt::LeftButton); });
  bool written = false;
  EXPECT_TRUE(OpenRateEditor(fx_->acc(), messages_, nullptr, accounting::TableMode::tmInsert, preset, &written));
  EXPECT_TRUE(written);
  auto& rates = fx_->table("tblCurrency");
  rates.SetIndex("idxCurr_Date");
  ASSERT_TRUE(rates.FindKey({std::int64_t{1}, std::int64_t{accounting::MakeDayMonth(1, 3)}}));
  EXPECT_EQ(rates.AsInt("VoucherNo"), 7);
  EXPECT_DOUBLE_EQ(rates.AsFloat("ExchangedSum"), 800.0);

  // A changed record asks before cancelling; "No" keeps the editor open.
  messages_.answers = {false, true};
  driver_.Then([](QWidget* dialog) {
    auto* rate = dialog->findChild<QLineEdit*>("edRate");
    rate->setText("0.2");
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
  });
  EXPECT_FALSE(OpenRateEditor(fx_->acc(), messages_, nullptr, accounting::TableMode::tmInsert, {}, &written));
  EXPECT_FALSE(written);
  EXPECT_EQ(messages_.Texts(Kind::kConfirm).size(), 2u);
}

TEST_P(RateEditorTest, PageKeysWalkTheRatesAndTheNativeRateCannotBeSaved) {
  // Opening the accounting gave every currency a rate dated 1 January.
  auto& rates = fx_->table("tblCurrency");
  rates.SetIndex("idxCurr_Date");
  // The editor in edit mode starts on the EUR record of 1 January found here.
  ASSERT_TRUE(rates.FindKey({std::int64_t{1}, std::int64_t{accounting::kFirstOfJanuaryWord}}));
  Open(accounting::TableMode::tmEdit);
  EXPECT_EQ(Field<QComboBox>("cmbCurrency")->currentText(), "EUR");
  // PageDown moves to the next record in the index and loads its currency, here ISK.
  Press(Qt::Key_PageDown);
  EXPECT_EQ(Field<QComboBox>("cmbCurrency")->currentText(), "ISK");
  EXPECT_TRUE(Field<QPushButton>("btnSave")->isEnabled());
  Press(Qt::Key_PageUp);
  // Two PageUp go back past EUR to the native currency's record, which has no list entry and
  // cannot be saved.
  Press(Qt::Key_PageUp);
  EXPECT_EQ(Field<QComboBox>("cmbCurrency")->currentIndex(), -1);  // the native currency
  EXPECT_FALSE(Field<QPushButton>("btnSave")->isEnabled());
  // A changed record asks before the page keys leave it.
  Press(Qt::Key_PageDown);
  TypeInto("edRate", "0.2");
  messages_.answers = {false};
  // The changed rate makes PageDown ask first; answering No keeps the EUR record.
  Press(Qt::Key_PageDown);
  EXPECT_EQ(Field<QComboBox>("cmbCurrency")->currentText(), "EUR");
  EXPECT_EQ(
      messages_.Texts(Kind::kConfirm),
      std::vector<std::string>{"Exchange rates data has been modified\ndo you really want to cancel the changes??"});
}

QV_ON_EVERY_BACKEND(RateEditorTest);

}  // namespace
}  // namespace qv::desktop::test
