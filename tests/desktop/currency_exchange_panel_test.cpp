// The exchange panel of the voucher editor, typed as a person would.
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
#include "desktop/currency/exchange_panel.h"
#include "desktop/currency/rate_editor.h"
#include "desktop/vouchers/voucher_editor.h"
#include "desktop_fixture.h"
#include "support/accounting_fixture.h"
#include "vouchers/voucher_model.h"

namespace qv::desktop::test {
namespace {

// Each test opens a fresh accounting on the backend given as parameter, adds bank account 1920 and
// an EUR rate, and starts the voucher editor in insert mode as the active window, so keys typed
// into the focus widget follow the editor's own tab order.
class ExchangePanelTest : public ::testing::TestWithParam<qv::test::BackendKind> {
 protected:
  void SetUp() override {
    fx_ = std::make_unique<qv::test::OpenAccounting>(GetParam());
    fx_->AddAccount(1920, "Bank", true);
    // The rate 0.125 from 1 March is shown by the panel as "0.125 (8)", the rate with its inverse
    // 1 / 0.125 = 8.
    fx_->AddRate(1, accounting::MakeDayMonth(1, 3), 0.125);
    fx_->acc().state.updated_currency = 1;  // EUR
    // Messages logged while the fixture was built are dropped, so the later check finds the copy
    // question as the only confirm.
    fx_->messages().log.clear();
    editor_ = std::make_unique<TfrmEditVoucher>(fx_->acc(), session_, fx_->messages());
    ASSERT_TRUE(editor_->Start(accounting::TableMode::tmInsert, 0));
    editor_->show();
    QApplication::setActiveWindow(editor_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor_.get()));
  }
  void TearDown() override {
    if (editor_) editor_->hide();
    editor_.reset();
  }

  // A missing child records a failure naming the field but still returns null, so a call on the
  // result that follows can still crash the test.
  template <class W>
  W* Field(const char* name) const {
    W* w = editor_->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QWidget* Focused() const { return QApplication::focusWidget(); }
  void Type(const QString& text) { QTest::keyClicks(Focused(), text); }
  void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(Focused(), key, mods); }
  // Clicking, focusing and pressing Ctrl+A before typing makes the new text replace the old one,
  // so the editor's change handling sees only the typed value.
  void Retype(const char* name, const QString& text) {
    auto* edit = Field<QLineEdit>(name);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->setFocus();
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(text);
  }

  std::unique_ptr<qv::test::OpenAccounting> fx_;
  // Members are destroyed in reverse order of declaration, so the session, which the editor is
  // given, outlives the editor.
  vouchers::PostingSession session_;
  std::unique_ptr<TfrmEditVoucher> editor_;
  // The driver answers the rate editor that the copy button opens as a modal dialog.
  ModalDriver driver_;
};

TEST_P(ExchangePanelTest, WorkedExampleConvertsBothWaysAndStoresTheCorrectedRate) {
  auto* panel = Field<ExchangePanelWidget>("panExchange");
  // "1503" is the date typed as day and month, 15 March, the same date the stored rate is later
  // looked up by.
  Type("1503");
  Press(Qt::Key_Tab);
  Press(Qt::Key_Tab);
  Press(Qt::Key_Tab);
  ASSERT_EQ(Focused(), Field<QLineEdit>("edText"));
  // The panel stays hidden until an account has been entered.
  EXPECT_FALSE(panel->isVisible());
  Type("Sale abroad");
  Press(Qt::Key_Tab);
  Type("1920");
  // With bank account 1920 entered, Alt+B moves to the amount field and the panel opens with EUR
  // and the rate of the day.
  Press(Qt::Key_B, Qt::AltModifier);
  ASSERT_EQ(Focused(), Field<QLineEdit>("edSum"));
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(Field<QComboBox>("cmbExchCurrency")->currentText(), "EUR");
  EXPECT_EQ(Field<QLabel>("lblRateOfDay")->text(), "0.125 (8)");

  Type("800");
  // 800 in the native amount at rate 0.125 gives 800 × 0.125 = 100.00 in the foreign field.
  EXPECT_EQ(Field<QLineEdit>("edForeign")->text(), "100.00");
  Retype("edForeign", "110");
  EXPECT_TRUE(panel->isVisible());
  // A foreign 110 converts back at the day's rate: 110 / 0.125 = 880.00; the pair still matches
  // that rate, so no new rate is shown.
  EXPECT_EQ(Field<QLineEdit>("edNative")->text(), "880.00");
  EXPECT_EQ(Field<QLabel>("lblNewRate")->text(), "");
  Retype("edNative", "1000");
  // A native 1000 against foreign 110 gives 110 / 1000 = 0.11 as the corrected rate.
  EXPECT_EQ(Field<QLabel>("lblNewRate")->text(), "0.11");

  // Yes to the question opens the rate editor preset from the panel; saving there copies the amount.
  fx_->messages().answers = {true};
  fx_->messages().next_answer = 0;
  // The step runs on the rate editor opened by the copy click; it checks that the panel's date,
  // currency, corrected rate, voucher number and amount were passed in, then saves and closes.
  driver_.Then([](QWidget* dialog) {
    ASSERT_NE(qobject_cast<TfrmEditCurrency*>(dialog), nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("edDate")->text(), "1503");
    EXPECT_EQ(dialog->findChild<QComboBox*>("cmbCurrency")->currentText(), "EUR");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("edRate")->text(), "0.11");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("edVoucherNo")->text(), "1");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("edSum")->text(), "1000");
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnSaveClose"), Qt::LeftButton);
  });
  QTest::mouseClick(Field<QPushButton>("btnCopyAmount"), Qt::LeftButton);
  EXPECT_TRUE(driver_.done());
  EXPECT_EQ(fx_->messages().Texts(RecordedMessages::Entry::kConfirm),
            std::vector<std::string>{vouchers::RateCorrectedQuestion()});
  EXPECT_DOUBLE_EQ(editor_->model().current().fields.amount, 1000.0);
  // After the modal editor closes, the voucher editor is made active again so the focus check sees
  // its fields.
  QApplication::setActiveWindow(editor_.get());
  EXPECT_EQ(Focused(), Field<QLineEdit>("edSum"));
  // The saved rate applies from the voucher's date, 15 March, and its record keeps the voucher
  // number and the exchanged sum.
  EXPECT_DOUBLE_EQ(fx_->acc().display_currency().RateOf(1, accounting::MakeDayMonth(15, 3)), 0.11);
  auto& rates = fx_->table("tblCurrency");
  rates.SetIndex("idxCurr_Date");
  ASSERT_TRUE(rates.FindKey({std::int64_t{1}, std::int64_t{accounting::MakeDayMonth(15, 3)}}));
  EXPECT_EQ(rates.AsInt("VoucherNo"), 1);
  EXPECT_DOUBLE_EQ(rates.AsFloat("ExchangedSum"), 1000.0);
  // The corrected rate is now the panel's rate, so copying again asks nothing.
  EXPECT_EQ(Field<QLabel>("lblNewRate")->text(), "");
}

// Answering No to the question copies 1000 into the amount at once and stores no rate record.
TEST_P(ExchangePanelTest, NoToTheQuestionCopiesAtOnceAndAnOnlyCurrencyHidesThePanel) {
  Type("1503");
  Press(Qt::Key_Tab);
  Press(Qt::Key_Tab);
  Press(Qt::Key_Tab);
  Type("Sale abroad");
  Press(Qt::Key_Tab);
  Type("1920");
  Press(Qt::Key_B, Qt::AltModifier);
  Type("800");
  Retype("edForeign", "110");
  Retype("edNative", "1000");
  const long long rates_before = fx_->table("tblCurrency").RecordCount();
  fx_->messages().answers = {false};
  fx_->messages().next_answer = 0;
  QTest::mouseClick(Field<QPushButton>("btnCopyAmount"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(editor_->model().current().fields.amount, 1000.0);
  EXPECT_EQ(fx_->table("tblCurrency").RecordCount(), rates_before);

  // Currency code 2 stands for the case with EUR as the only currency.
  editor_->model().SetCurrencyCode(2);  // only EUR
  Field<QLineEdit>("edText")->setFocus();
  // Moving focus away and back into the amount field makes the editor decide on the panel again,
  // and for this currency it stays hidden.
  Field<QLineEdit>("edSum")->setFocus();
  EXPECT_FALSE(Field<ExchangePanelWidget>("panExchange")->isVisible());
}

QV_ON_EVERY_BACKEND(ExchangePanelTest);

}  // namespace
}  // namespace qv::desktop::test
