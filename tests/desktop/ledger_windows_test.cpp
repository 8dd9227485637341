// The auditor's check following the transactions cursor, and the monthly
// balance list with its labels, colours and sizes.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "accounting/amount_format.h"
#include "accounting/gate.h"
#include "accounting/recalc_mark.h"
#include "desktop/ledger/audit_window.h"
#include "desktop/ledger/ledges_window.h"
#include "desktop_fixture.h"
#include "money/period_array.h"
#include "profiles/profile_store.h"

namespace qv::desktop::test {
namespace {

// Opens the demo accounting and adds two ledgers used by every test: account 1900 "Cash" and
// debtor/creditor -1234 "Acme Ltd".
class LedgerWindowsTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(OpenDemoAccounting());
    shell_->acc().state.acc_lang = 0;
    AddLedger("tblAccount", 1900, "NativeName", "Cash");
    // The negative number is the debtor/creditor form that the audit window shows as "*1234".
    AddLedger("tblDebCrd", -1234, "Name", "Acme Ltd");
  }

  db::Table& Table(const char* component) { return shell_->acc().table(component); }

  // Appends one ledger record with its number, name in the given field and opening balance. The
  // period array is written only when `balances` is given, so account 1900 has none, which the
  // empty-list test relies on.
  void AddLedger(const char* component, long long no, const char* name_field, const std::string& name,
                 const money::PeriodArray* balances = nullptr, double open = 0) {
    auto& t = Table(component);
    t.Append();
    t.Set("No", std::int64_t{no});
    t.Set(name_field, name);
    t.Set("OpenBalance", open);
    if (balances) money::WritePeriodArray(t, "baMnthLedge", *balances);
    t.Post();
  }

  // Appends one transaction line of 250.00 in period 2 and currency 0; Options 128 marks a debit
  // and 0 a credit, which the audit window shows as "debited" or "credited".
  void AddLine(long long no, long long voucher, long long account, bool debit) {
    auto& t = Table("tblTrans");
    t.Append();
    t.Set("No", std::int64_t{no});
    t.Set("VoucherNo", std::int64_t{voucher});
    t.Set("AccNo", std::int64_t{account});
    t.Set("Date", std::int64_t{accounting::MakeDayMonth(3, 2)});
    t.Set("Period", std::int64_t{2});
    t.Set("Sum", 250.0);
    t.Set("Options", std::int64_t{debit ? 128 : 0});
    t.Set("CurrCode", std::int64_t{0});
    t.Post();
  }

  // Records a failure and returns an empty string when the label is missing, so the test goes on
  // with its other checks.
  static QString Label(QWidget& w, const char* name) {
    auto* label = w.findChild<QLabel*>(name);
    EXPECT_NE(label, nullptr) << name;
    return label ? label->text() : QString();
  }
  static QColor LabelColour(QWidget& w, const char* name) {
    return w.findChild<QLabel*>(name)->palette().color(QPalette::WindowText);
  }
  // Delivers pending deleteLater events now, so a window freed on close is really gone and a
  // QPointer to it reads null.
  static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Year 2004 and last month 4 give an opening row plus four month-end rows, five in all.
TEST_P(LedgerWindowsTest, MonthlyBalancesListLabelsColoursAndSizes) {
  auto& acc = shell_->acc();
  acc.state.year = 2004;
  acc.state.last_month = 4;
  acc.recalc_mark().ClearNeedRecalc();
  // Balances for January to April; the opening balance of -10 is passed separately.
  const money::PeriodArray balances{100, -50, 0, 20};
  AddLedger("tblAccount", 3000, "NativeName", "Sales", &balances, -10);
  Table("tblAccount").SetIndex("idxNo");
  // The window reads the record under the cursor, so account 3000 must be current when it opens.
  ASSERT_TRUE(Table("tblAccount").FindKey({std::int64_t{3000}}));

  TfrmLedges window(*shell_, "tblAccount");
  window.show();
  EXPECT_EQ(window.windowTitle(), "Monthly balances");
  EXPECT_EQ(Label(window, "lblCurrency"), "(Amounts in NOK)");
  auto* list = window.findChild<QListWidget*>("lbLedges");
  ASSERT_NE(list, nullptr);

  // Negative amounts are red and zero or positive ones blue; February ends on the 29th because
  // 2004 is a leap year, and "'04" comes from that year.
  struct Row {
    QString label, amount;
    QColor colour;
  } rows[] = {
      {"Opening balance '04", "-10.00 ", Qt::red}, {"31. January", "100.00 ", Qt::blue},
      {"29. February", "-50.00 ", Qt::red},        {"31. March", "0.00 ", Qt::blue},
      {"30. April", "20.00 ", Qt::blue},
  };
  ASSERT_EQ(list->count(), 5);
  for (int i = 0; i < 5; ++i) {
    const auto* item = list->item(i);
    // The plain item text joins label and amount with ";", while the two custom roles hold each
    // part on its own.
    EXPECT_EQ(item->text(), rows[i].label + ";" + rows[i].amount) << i;
    EXPECT_EQ(item->data(kLedgerLabelRole).toString(), rows[i].label) << i;
    EXPECT_EQ(item->data(kLedgerAmountRole).toString(), rows[i].amount) << i;
    EXPECT_EQ(item->data(Qt::ForegroundRole).value<QColor>(), rows[i].colour) << i;
  }

  // Every line fits without scrolling.
  const int list_height = window.item_height() * 5 + 6;
  // The list is sized to five rows plus 6, the window to that plus 105, and the close button sits
  // 60 above the window's bottom; with rows of 16 that is 86, 191 and y = 131.
  EXPECT_EQ(list->height(), list_height);
  EXPECT_EQ(window.height(), list_height + 105);
  EXPECT_EQ(window.findChild<QPushButton*>("btnClose")->y(), window.height() - 60);
  EXPECT_FALSE(window.grab().isNull());  // the delegate draws every line

  // Escape hides the window.
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
}

TEST_P(LedgerWindowsTest, MonthlyBalancesWithoutLedgerTableOrArrayStayEmpty) {
  Table("tblAccount").SetIndex("idxNo");
  ASSERT_TRUE(Table("tblAccount").FindKey({std::int64_t{1900}}));  // no array stored
  // An empty component, a table that is not a ledger, and an account with no stored array must
  // each give an empty list.
  for (const char* component : {"", "tblTrans", "tblAccount"}) {
    TfrmLedges window(*shell_, component);
    window.show();
    EXPECT_EQ(window.findChild<QListWidget*>("lbLedges")->count(), 0) << component;
  }
}

TEST_P(LedgerWindowsTest, AuditFollowsTheTransactionsCursor) {
  // Two lines of voucher 5: account 1900 debited and debtor/creditor -1234 credited; the test
  // expects First on idxVNo to land on the debit line.
  AddLine(1, 5, 1900, true);
  AddLine(2, 5, -1234, false);
  auto& trans = Table("tblTrans");
  trans.SetIndex("idxVNo");
  trans.First();

  // `true` makes the window follow the transactions cursor; the second window below passes `false`
  // and shows no data.
  TfrmAudit window(*shell_, true);
  // The window is a stack object, so Qt must not delete it when it closes.
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.show();
  EXPECT_EQ(window.windowTitle(), "Auditor's check....");
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Label(window, "lblVoucher"), "Voucher number 5");
  EXPECT_EQ(Label(window, "lblSum"), "The sum of 250.00 NOK");
  EXPECT_EQ(Label(window, "lbldirection"), "... have been debited from account:");
  EXPECT_EQ(LabelColour(window, "lbldirection"), QColor(Qt::red));
  // The line has no department, so the department label stays empty.
  EXPECT_EQ(Label(window, "lblAccData"), "1900 Cash");
  EXPECT_EQ(Label(window, "lblDeptData"), "");
  // Only the text before the rate is fixed; the rate value itself is not checked.
  EXPECT_TRUE(Label(window, "lblCurrency").startsWith("Current transaction's exchange rate:\nNOK against NOK: "));

  trans.Next();
  // Moving the cursor alone is not relied on; AuditFollow is what refreshes the window from the
  // new line.
  AuditFollow(&window);
  EXPECT_EQ(Label(window, "lbldirection"), "... have been credited to account:");
  EXPECT_EQ(LabelColour(window, "lbldirection"), QColor(Qt::black));
  // The credited ledger is the debtor/creditor, shown with "*" in place of the minus sign.
  EXPECT_EQ(Label(window, "lblAccData"), "*1234 Acme Ltd");

  // Opened from another page it does not follow.
  TfrmAudit other(*shell_, false);
  other.setAttribute(Qt::WA_DeleteOnClose, false);
  other.show();
  EXPECT_EQ(Label(other, "lblSum"), "[no data]");
  EXPECT_EQ(Label(other, "lbldirection"), "[no data]");
}

TEST_P(LedgerWindowsTest, AuditButtonTogglesAndReopensAFreshWindow) {
  AddLine(1, 8, 1900, true);
  Table("tblTrans").First();
  // With no current window the toggle creates one, shows it and returns it.
  QPointer<TfrmAudit> first = ToggleAuditWindow(*shell_, nullptr, nullptr, true);
  ASSERT_FALSE(first.isNull());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(Label(*first, "lblVoucher"), "Voucher number 8");

  // Passing the open window closes it and returns nullptr; it is deleted on close, which
  // FlushDeletes makes take effect.
  EXPECT_EQ(ToggleAuditWindow(*shell_, nullptr, first, true), nullptr);
  FlushDeletes();
  EXPECT_TRUE(first.isNull());  // freed on close

  // The pointer is now null, so the toggle builds a fresh window rather than reusing the freed
  // one.
  QPointer<TfrmAudit> second = ToggleAuditWindow(*shell_, nullptr, first, true);
  ASSERT_FALSE(second.isNull());
  EXPECT_TRUE(second->isVisible());
  CloseAuditWindow(second);
  // A null window is accepted and nothing happens.
  CloseAuditWindow(nullptr);
  FlushDeletes();
  EXPECT_TRUE(second.isNull());
}

// Instantiates the suite once per backend.
QV_ON_EVERY_BACKEND(LedgerWindowsTest);

}  // namespace
}  // namespace qv::desktop::test
