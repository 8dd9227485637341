// The tools window and the year-end dialogs on the real widgets.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "desktop/tools/tools_window.h"
#include "desktop/tools/year_end_dialogs.h"
#include "desktop/transfer/transfer_actions.h"
#include "desktop_fixture.h"
#include "tools/next_year.h"
#include "users/users.h"

namespace qv::desktop::test {
namespace {

using Kind = RecordedMessages::Entry::Kind;

// Fixture for the tools window: every test starts on the demo accounting with four offices whose
// flags drive the import and export panels and the list of offices to import from.
class ToolsWindowTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(OpenDemoAccounting());
    // The own office imports; two others export, one of them is this one's neighbour.
    auto profile = shell_->acc().profile();
    profile.offices = {{"01", "Main office", "I"}, {"02", "North", "E"}, {"03", "South", ""}, {"04", "West", "E"}};
    shell_->acc().SetProfile(profile);
    // Clears the messages logged while opening and setting up, so each test only sees what its own
    // clicks produced.
    messages_.log.clear();
  }

  // Sets the rights level and the last locked period on the live accounting before the window is
  // built, because the window reads them when it is constructed. A later change only shows after a
  // call such as FormShow, as the locking test does.
  std::unique_ptr<TfrmTools> Open(int rights, int locked_until) {
    auto& acc = shell_->acc();
    acc.login.rights_level = rights;
    acc.state.locked_until = locked_until;
    return std::make_unique<TfrmTools>(*shell_, nullptr);
  }

  // Looks up a child by object name and records a failure naming the missing widget, so a renamed
  // widget shows up clearly in the test output.
  template <typename T>
  static T* Find(QWidget* w, const char* name) {
    auto* child = w->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
};

TEST_P(ToolsWindowTest, TheLockButtonAndThePanelsFollowLockedUntilAndRights) {
  struct Case {
    int rights, locked_until;
    const char* caption;
    bool lock, export_panel, import_panel, config;
  };
  // Worked cases: locked_until 0 offers January, 12 offers the closing period, and 13 means all
  // thirteen periods are locked. The voucher-rights case leaves the lock button, the import panel,
  // Config and Restore disabled. The export panel stays off in every case because the own office's
  // flags are only "I".
  for (const auto& c :
       std::vector<Case>{{accounting::kManageAccounts, 0, "Lock accounting for January", true, false, true, true},
                         {accounting::kManageAccounts, 12, "Lock accounting for Closing period", true, false, true, true},
                         {accounting::kAdministration, 13, "The whole year is locked!", false, false, true, true},
                         {accounting::kManageVouchers, 2, "Lock accounting for March", false, false, false, false}}) {
    SCOPED_TRACE(c.caption);
    // A fresh window per case, so no state carries over from the previous combination.
    auto w = Open(c.rights, c.locked_until);
    EXPECT_EQ(Find<QTabWidget>(w.get(), "pgTools")->tabText(0), "&Utilities");
    auto* lock = Find<QPushButton>(w.get(), "btnLockMonth");
    EXPECT_EQ(lock->text().toStdString(), c.caption);
    EXPECT_EQ(lock->isEnabled(), c.lock);
    EXPECT_EQ(Find<QWidget>(w.get(), "pnlExport")->isEnabled(), c.export_panel);
    EXPECT_EQ(Find<QWidget>(w.get(), "pnlImport")->isEnabled(), c.import_panel);
    EXPECT_EQ(Find<QPushButton>(w.get(), "btnConfig")->isEnabled(), c.config);
    EXPECT_EQ(Find<QPushButton>(w.get(), "btnRestore")->isEnabled(), c.config);
  }
}

// The audit file needs the accounts right: below it the button says so and
// asks for nothing.
TEST_P(ToolsWindowTest, TheSaftExportIsRefusedWithoutTheAccountsRight) {
  auto w = Open(accounting::kManageVouchers, 2);
  // Tab index 2 is the page with the audit export, which is the one captured in the screenshot.
  Find<QTabWidget>(w.get(), "pgTools")->setCurrentIndex(2);
  SaveShot(w.get(), "tools-maintenance");
  Find<QPushButton>(w.get(), "btnExportSaft")->click();
  EXPECT_TRUE(Shown(Kind::kWarning, "Exporting the ledger needs the right to add and edit accounts."));
}

TEST_P(ToolsWindowTest, OnlyLockedMonthsAreExportedAndOnlyOpenOnesImported) {
  auto profile = shell_->acc().profile();
  // Adding "E" to the own office's flags is what enables the export panel here; compare the "I"
  // alone set in SetUp.
  profile.offices[0].flags = "IE";
  shell_->acc().SetProfile(profile);
  // With locked_until 3, the export month defaults to March, the last locked month, and the import
  // month to April, the first open one.
  auto w = Open(accounting::kManageAccounts, 3);
  auto* exp_month = Find<QComboBox>(w.get(), "cmbExpMonth");
  auto* imp_month = Find<QComboBox>(w.get(), "cmbImpMonth");
  auto* offices = Find<QComboBox>(w.get(), "cmbImpOffice");
  auto* btn_export = Find<QPushButton>(w.get(), "btnExport");
  auto* btn_import = Find<QPushButton>(w.get(), "btnImport");
  EXPECT_TRUE(Find<QWidget>(w.get(), "pnlExport")->isEnabled());
  // Thirteen entries: the twelve months plus the closing period.
  ASSERT_EQ(exp_month->count(), 13);
  EXPECT_EQ(exp_month->currentText(), "March");
  EXPECT_EQ(imp_month->currentText(), "April");
  // Only the other offices flagged "E" are listed. South has no flags and the own office is left
  // out.
  ASSERT_EQ(offices->count(), 2);
  EXPECT_EQ(offices->itemText(0), "North");
  EXPECT_EQ(offices->itemText(1), "West");
  // Index month-1 selects each period in turn. Export is allowed for the locked months 1 to 3, and
  // import for the open months 4 to 13.
  for (int month = 1; month <= 13; ++month) {
    exp_month->setCurrentIndex(month - 1);
    imp_month->setCurrentIndex(month - 1);
    EXPECT_EQ(btn_export->isEnabled(), month <= 3) << month;
    EXPECT_EQ(btn_import->isEnabled(), month > 3) << month;
  }
  // The transfer-from button waits until an entry is chosen in its combo box.
  auto* plans_from = Find<QPushButton>(w.get(), "btnTransferFrom");
  EXPECT_FALSE(plans_from->isEnabled());
  Find<QComboBox>(w.get(), "cmbTransferFrom")->setCurrentIndex(0);
  EXPECT_TRUE(plans_from->isEnabled());

  std::vector<std::string> asked;
  // Records the dialog caption and returns an empty folder, which the export treats as a cancel.
  SetFolderChooser([&asked](QWidget*, const QString& caption, const QString&) {
    asked.push_back(caption.toStdString());
    return QString();
  });
  exp_month->setCurrentIndex(0);
  btn_export->click();  // cancelled in the folder dialog: nothing more happens
  // Replaces the chooser so that no later caller reaches the lambda that refers to this test's
  // local vector.
  SetFolderChooser([](QWidget*, const QString&, const QString&) { return QString(); });
  // The caption names the file the export would write, so the month and office choice can be
  // checked without writing anything.
  EXPECT_EQ(asked,
            std::vector<std::string>{
                "Account movement export to folder - File to export: DEM0126#.X01 - click OK to use the folder shown."});
}

// last_month 12 lets January pass the voucher check, so only the confirmation decides the outcome.
TEST_P(ToolsWindowTest, LockingAsksFirstAndRefusesAMonthWithoutVouchers) {
  auto& acc = shell_->acc();
  acc.state.last_month = 12;
  auto w = Open(accounting::kAdministration, 0);
  // The single recorded answer is No, so the lock is not applied.
  messages_.answers = {false};
  Find<QPushButton>(w.get(), "btnLockMonth")->click();
  EXPECT_NE(messages_.Texts(Kind::kConfirm).back().find("month of\nJANUARY!"), std::string::npos);
  EXPECT_EQ(acc.state.locked_until, 0);
  EXPECT_EQ(Find<QPushButton>(w.get(), "btnLockMonth")->text(), "Lock accounting for January");

  // Locked until February with vouchers calculated only up to month 2: the next month to lock,
  // March, has none and is refused. FormShow makes the window read the changed state.
  acc.state.locked_until = 2;
  acc.state.last_month = 2;
  w->FormShow();
  Find<QPushButton>(w.get(), "btnLockMonth")->click();
  EXPECT_EQ(messages_.Texts(Kind::kError).back(), "There are no vouchers calculated for March");
  EXPECT_EQ(acc.state.locked_until, 2);
}

// Both copy buttons put the text of their label on the system clipboard.
TEST_P(ToolsWindowTest, ThePathsGoToTheClipboard) {
  auto w = Open(accounting::kAdministration, 0);
  auto* data_path = Find<QLabel>(w.get(), "lblDataPath");
  EXPECT_EQ(data_path->text().toStdString(), shell_->acc().database().Location());
  Find<QPushButton>(w.get(), "btnCopyDataPath")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), data_path->text());
  Find<QPushButton>(w.get(), "btnCopyProgPath")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), Find<QLabel>(w.get(), "lblProgPath")->text());
}

TEST_P(ToolsWindowTest, TheYearEndDialogsGatherTheChoice) {
  auto& acc = shell_->acc();
  TfrmNameCopy names(acc);
  EXPECT_EQ(names.windowTitle(), "Transfer data from last year ....");
  // The title shows the accounting's year and the following one.
  EXPECT_EQ(Find<QLabel>(&names, "lblTitle")->text(), "Transferring from 2026 to 2027!");
  EXPECT_EQ(names.Choice().components, tools::DefaultNameCopyChoice(acc).components);
  // One click greys the department: not copied; another ticks it again.
  auto* dept = Find<QCheckBox>(&names, "ckDept");
  // The box has three states. One click turns checked into PartiallyChecked, which leaves the
  // table out of the choice, and the next click puts it back.
  dept->click();
  EXPECT_EQ(dept->checkState(), Qt::PartiallyChecked);
  EXPECT_FALSE(names.Choice().components.count("tblDept"));
  dept->click();
  EXPECT_TRUE(names.Choice().components.count("tblDept"));
  auto* texts = Find<QCheckBox>(&names, "ckTexts");
  auto* times = Find<QLineEdit>(&names, "edtTextsMin");
  // The minimum count for texts defaults to 6. Unticking texts disables that field and drops texts
  // from the choice.
  EXPECT_EQ(times->text(), "6");
  texts->click();
  EXPECT_FALSE(times->isEnabled());
  EXPECT_FALSE(names.Choice().texts);

  // With budget version 3 current, the budget box starts unticked and the choice carries version
  // 0. Ticking it takes the current version, 3.
  acc.state.current_budget = 3;
  TfrmBalCopy balances(acc);
  EXPECT_EQ(balances.windowTitle(), "Transfer balances to next year...");
  auto choice = balances.Choice();
  EXPECT_TRUE(choice.accounts && choice.debcred && choice.rates);
  EXPECT_EQ(choice.budget_version, 0);
  Find<QCheckBox>(&balances, "ckBudget")->click();
  EXPECT_EQ(balances.Choice().budget_version, 3);
}

QV_ON_EVERY_BACKEND(ToolsWindowTest);

}  // namespace
}  // namespace qv::desktop::test
