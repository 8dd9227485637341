// The recalculation dialog behind the main window's "Re&calculate" button,
// and the windows the main window's buttons open.
#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "accounting/recalc_mark.h"
#include "desktop/app/data_windows.h"
#include "desktop/browse/browse_window.h"
#include "desktop/recalc/recalc_window.h"
#include "desktop/transfer/transfer_actions.h"
#include "desktop/widgets/error_list_window.h"
#include "desktop_fixture.h"
#include "money/period_array.h"
#include "recalc/recalculation.h"

namespace qv::desktop::test {
namespace {

using Kind = RecordedMessages::Entry::Kind;

class RecalcWindowTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    StartMainWindow();
    Choose(0, 0, 1);
    ASSERT_TRUE(PressTables(Login("admin", "vomek")));
    AddAccount(1920, true);
    AddAccount(3000, false);
    // The seeded debtor/creditor groups need their collective account.
    AddAccount(1500, true);
    auto& groups = shell_->acc().table("tblDebCrdGrp");
    for (groups.First(); !groups.Eof() && !groups.IsEmpty(); groups.Next()) {
      groups.Edit();
      groups.Set("BalanceAccount", std::int64_t{1500});
      groups.Post();
    }
    messages_.log.clear();
  }

  void AddAccount(long long no, bool balance_sheet) {
    auto& acc = shell_->acc();
    auto& t = acc.table("tblAccount");
    t.Append();
    t.Set("No", std::int64_t{no});
    t.Set("NativeName", "Account " + std::to_string(no));
    t.Set("Balance", balance_sheet);
    t.Set("GroupNo", std::int64_t{1});
    acc.services().StampRecord(t, acc.login.user_no, true);
    t.Post();
  }

  // A native line of voucher `voucher` on 1 February (period 2 unless given).
  void AddLine(long long voucher, long long acc_no, double sum, bool debit, int period = 2) {
    auto& t = shell_->acc().table("tblTrans");
    t.Append();
    t.Set("No", std::int64_t{next_line_++});
    t.Set("VoucherNo", std::int64_t{voucher});
    t.Set("AccNo", std::int64_t{acc_no});
    t.Set("Period", std::int64_t{period});
    t.Set("Date", std::int64_t{2 * 256 + 1});
    t.Set("Sum", sum);
    t.Set("Options", std::int64_t{debit ? 128 : 0});
    t.Set("CurrCode", std::int64_t{0});
    t.Post();
  }

  double Closing(long long acc_no, int period) {
    auto& acc = shell_->acc();
    auto& module_table = acc.table("tblAccount");
    db::Table cursor(acc.database(), module_table.name(), module_table.def());
    cursor.SetIndex("idxNo");
    cursor.Open();
    EXPECT_TRUE(cursor.FindKey({std::int64_t{acc_no}}));
    return money::ClosingBalance(cursor.record(), period, false);
  }

  QColor RecalcCaptionColour() const {
    return window_->findChild<QPushButton*>("btnUpDate")->palette().color(QPalette::ButtonText);
  }

  // A step for the modal dialog named `name`; while another modal dialog is
  // up (the recalculation dialog during its run) it waits its turn.
  void ThenOn(const QString& name, std::function<void(QWidget*)> fn) {
    driver_.Then([this, name, fn](QWidget* dialog) {
      if (dialog->objectName() != name) return ThenOn(name, fn);
      fn(dialog);
    });
  }

  // Presses a button from the event loop rather than inside a driver step,
  // so the driver can still answer the dialogs the press opens.
  static void PressLater(QWidget* dialog, const char* button) {
    QTimer::singleShot(0, dialog->findChild<QPushButton*>(button), &QPushButton::click);
  }

  long long next_line_ = 1;
};

TEST_P(RecalcWindowTest, GoAheadRebuildsTheBalancesClearsTheMarkAndTheRedCaption) {
  AddLine(1, 1920, 100.0, true);
  AddLine(1, 3000, 100.0, false);
  auto& acc = shell_->acc();
  acc.state.updated_currency = 2;
  acc.recalc_mark().MarkNeedRecalc();
  window_->RefreshInfo();
  ASSERT_EQ(RecalcCaptionColour(), QColor(Qt::red));

  QString caption, currency;
  int currencies = 0;
  driver_.Then([&](QWidget* dialog) {
    ASSERT_NE(qobject_cast<TfrmUpdate*>(dialog), nullptr) << "expected the recalculation dialog";
    caption = dialog->windowTitle();
    auto* list = dialog->findChild<QComboBox*>("cmbCurrency");
    currencies = list->count();
    currency = list->currentText();
    EXPECT_EQ(dialog->findChild<QLabel*>("lblCurrencyNote")->text(),
              "Every ledger keeps its foreign figures in this currency.");
    SaveShot(dialog, "recalc_dialog");
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("ckOpenBal")->isChecked());
    PressLater(dialog, "btnUpdate");
  });
  // An error list would be a failure: it is read and closed, not left open.
  QStringList problems;
  ThenOn("frmErrorList", [&problems](QWidget* dialog) {
    problems = static_cast<TfrmErrorList*>(dialog)->Lines();
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  });
  QTest::mouseClick(window_->findChild<QPushButton*>("btnUpDate"), Qt::LeftButton);

  EXPECT_TRUE(problems.isEmpty()) << problems.join("|").toStdString();
  EXPECT_EQ(caption, "Update / recalculate transactions");
  // The native currency is not offered; the remembered foreign one is chosen.
  EXPECT_EQ(currencies, static_cast<int>(acc.profile().currencies.size()) - 1);
  EXPECT_EQ(currency.toStdString(), acc.profile().currencies[2].code);
  EXPECT_EQ(acc.state.updated_currency, 2);
  EXPECT_DOUBLE_EQ(Closing(1920, 1), 0.0);
  EXPECT_DOUBLE_EQ(Closing(1920, 2), 100.0);
  EXPECT_DOUBLE_EQ(Closing(3000, 2), -100.0);
  EXPECT_FALSE(acc.recalc_mark().NeedsRecalc());
  EXPECT_NE(RecalcCaptionColour(), QColor(Qt::red));
  EXPECT_TRUE(messages_.Texts(Kind::kError).empty());
}

// The browse window open during the run shows the run's balance month under
// that month's headings, on its current page and on the next one chosen.
TEST_P(RecalcWindowTest, AnOpenBrowseWindowFollowsTheRecalculation) {
  AddLine(1, 1920, 100.0, true, 5);
  AddLine(1, 3000, 100.0, false, 5);
  auto& acc = shell_->acc();
  acc.state.this_month = 3;
  acc.recalc_mark().MarkNeedRecalc();
  TfrmBrowse browse(*shell_, window_.get());
  browse.setWindowFlag(Qt::Window);
  browse.FormShow();
  browse.SetPage(accounting::BrowsePage::kAccounts);
  auto headings = [&browse] {
    QStringList out;
    for (int c = 0; c < browse.model()->columnCount(); ++c)
      if (browse.model()->columns()[c].field.endsWith("Bal"))
        out << browse.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
  };
  ASSERT_EQ(headings(), QStringList({"Recalculate!", "Recalculate!"}));

  driver_.Then([](QWidget* dialog) { PressLater(dialog, "btnUpdate"); });
  QTest::mouseClick(window_->findChild<QPushButton*>("btnUpDate"), Qt::LeftButton);
  ASSERT_TRUE(driver_.done());
  ASSERT_EQ(acc.state.this_month, 5);
  auto* month = browse.findChild<QComboBox*>("cmbMonth");
  EXPECT_EQ(month->currentIndex(), 4);
  for (auto page : {accounting::BrowsePage::kAccounts, accounting::BrowsePage::kPayables}) {
    if (page != accounting::BrowsePage::kAccounts) browse.SetPage(page);
    const QStringList now = headings();
    ASSERT_EQ(now.size(), 2) << static_cast<int>(page);
    EXPECT_FALSE(now[0].contains("Recalculate!")) << now.join("|").toStdString();
    EXPECT_TRUE(now[1].contains("31.5.")) << now.join("|").toStdString();
  }
  SaveShot(&browse, "browse_after_recalc");
}

TEST_P(RecalcWindowTest, AFailedRunListsEveryProblemAndSaysTheRecalculationFailed) {
  AddLine(7, 1920, 50.0, true, 14);
  AddLine(7, 4444, 50.0, false);
  auto& acc = shell_->acc();
  acc.recalc_mark().MarkNeedRecalc();

  QStringList lines;
  driver_.Then([](QWidget* dialog) {
    ASSERT_NE(qobject_cast<TfrmUpdate*>(dialog), nullptr) << "expected the recalculation dialog";
    dialog->findChild<QCheckBox*>("ckOpenBal")->setChecked(true);
    PressLater(dialog, "btnUpdate");
  });
  ThenOn("frmErrorList", [&](QWidget* dialog) {
    lines = static_cast<TfrmErrorList*>(dialog)->Lines();
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  });
  QTest::mouseClick(window_->findChild<QPushButton*>("btnUpDate"), Qt::LeftButton);

  EXPECT_TRUE(driver_.done());
  EXPECT_TRUE(lines.contains("Error in period!!!  (Voucher no: 7)")) << lines.join("|").toStdString();
  EXPECT_TRUE(lines.contains("Account number 4444 not found!!!  (Voucher no: 7)")) << lines.join("|").toStdString();
  EXPECT_TRUE(Shown(Kind::kError,
                    "Recalculate: Errors encountered.\nThe error list will be displayed.\n"
                    "Please correct and then recalculate."));
  EXPECT_TRUE(Shown(Kind::kError, recalc::kRecalcFailedText));
  EXPECT_TRUE(acc.recalc_mark().NeedsRecalc());
  EXPECT_EQ(RecalcCaptionColour(), QColor(Qt::red));
}

TEST_P(RecalcWindowTest, CancelLeavesTheBalancesAndReportsTheRequiredRecalculation) {
  AddLine(1, 1920, 100.0, true);
  AddLine(1, 3000, 100.0, false);
  auto& acc = shell_->acc();
  acc.recalc_mark().MarkNeedRecalc();
  driver_.Then([](QWidget* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>("btnExit"), Qt::LeftButton); });
  QTest::mouseClick(window_->findChild<QPushButton*>("btnUpDate"), Qt::LeftButton);
  EXPECT_TRUE(driver_.done());
  EXPECT_DOUBLE_EQ(Closing(1920, 2), 0.0);
  EXPECT_TRUE(Shown(Kind::kError, recalc::kRecalcFailedText));

  // Without a pending recalculation, closing says nothing.
  acc.recalc_mark().ClearNeedRecalc();
  messages_.log.clear();
  driver_.Then([](QWidget* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>("btnExit"), Qt::LeftButton); });
  QTest::mouseClick(window_->findChild<QPushButton*>("btnUpDate"), Qt::LeftButton);
  EXPECT_TRUE(driver_.done());
  EXPECT_TRUE(messages_.log.empty());
}

// The C++ class of a window (not every window declares itself to Qt's meta
// objects).
QString ClassOf(QWidget* w) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status);
  const QString out = status == 0 ? QString(name) : QString(typeid(*w).name());
  std::free(name);
  return out;
}

// Every button of the main window opens its window (a modal dialog, or a
// window of its own, or the backup's folder question); none answers that its
// function is not there.
TEST_P(RecalcWindowTest, EveryMainWindowButtonOpensItsWindow) {
  const struct {
    const char* button;
    const char* window;  // the class of what opens
  } buttons[] = {{"btnBrowse", "qv::desktop::TfrmBrowse"},
                 {"btnUpDate", "qv::desktop::TfrmUpdate"},
                 {"btnReports", "qv::desktop::TfrmReports"},
                 {"btnBackUp", "folder question"},
                 {"btnTools", "qv::desktop::TfrmTools"}};
  QString asked;
  SetFolderChooser([&](QWidget*, const QString&, const QString&) {
    asked = "folder question";
    return QString();
  });
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.button);
    asked.clear();
    auto* button = window_->findChild<QPushButton*>(b.button);
    ASSERT_NE(button, nullptr);
    // Windows still open from the set-up (the browse window) are closed, so
    // that what the click shows is what it opened.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != window_.get() && w->isVisible()) w->close();
    // A modal window is closed from inside its own event loop.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window_.get()) {
        asked = ClassOf(modal);
        modal->close();
      }
    });
    closer.start(20);
    QTest::mouseClick(button, Qt::LeftButton);
    closer.stop();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w == window_.get() || !w->isVisible()) continue;
      asked = ClassOf(w);
      w->close();
    }
    EXPECT_EQ(asked.toStdString(), b.window);
  }
  SetFolderChooser([](QWidget*, const QString&, const QString&) { return QString(); });
  EXPECT_TRUE(messages_.Texts(Kind::kInformation).empty());
}

QV_ON_EVERY_BACKEND(RecalcWindowTest);

}  // namespace
}  // namespace qv::desktop::test
