// The setup window on the real widgets: the page guard, the requirement
// boxes by the levels in use, the budget warning, the close check, the
// launchers, the users, the year-end, import and cost distribution pages.
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "accounting/gate.h"
#include "accounting/key_codes.h"
#include "accounting/year_end_marks.h"
#include "base/settings.h"
#include "desktop/setup/launcher_places.h"
#include "desktop/setup/select_cost_sharing.h"
#include "desktop/setup/setup_window.h"
#include "desktop/tools/tools_window.h"
#include "desktop_fixture.h"
#include "profiles/profile_store.h"
#include "setup/preference_form.h"
#include "tools/next_year.h"
#include "users/users.h"

namespace qv::desktop::test {
namespace {

namespace fs = std::filesystem;
using Kind = RecordedMessages::Entry::Kind;
using Page = TfrmAccSetup::Page;

// The fixture owns the setup window and answers the window's questions from `next_answer_`, while
// keeping a record of each question asked.
class SetupWindowTest : public DesktopTest {
 protected:
  void SetUp() override { DesktopTest::SetUp(); }
  // The window is hidden and destroyed before the base teardown, because it was built on
  // `*shell_`, which the base fixture releases.
  void TearDown() override {
    if (window_setup_) window_setup_->hide();
    window_setup_.reset();
    DesktopTest::TearDown();
  }

  // A fresh database whose demo accounting uses `levels` dimension levels
  // (the profile's own count for 0), ADMIN logged in, and the window over it.
  TfrmAccSetup& Open(int levels = 0) {
    // Open rebuilds the base fixture so that each call starts on a fresh database. The old window
    // goes first because it refers to the old shell.
    if (window_setup_) window_setup_->hide();
    window_setup_.reset();
    DesktopTest::TearDown();
    DesktopTest::SetUp();
    auto profile = accounting::DemoProfile();
    // A count of 0 keeps the demo profile's own number of levels.
    if (levels) profile.dim_level_count = levels;
    shell_->acc().SetProfile(profile);
    // The login callback always gives ADMIN, so the gate is expected to open the accounting for
    // year 2026.
    auto gate = accounting::RunGate(shell_->acc(), "01", 2026, [](accounting::LoginCode) {
      return std::optional<accounting::Credentials>({"ADMIN", "vomek"});
    });
    EXPECT_EQ(gate.outcome, accounting::GateOutcome::kOpened);
    // This drops the messages from opening, so the tests see only what the window says.
    messages_.log.clear();
    window_setup_ = std::make_unique<TfrmAccSetup>(*shell_, nullptr);
    window_setup_->SetAsker([this](const std::string& question) {
      asked_.push_back(question);
      return next_answer_;
    });
    window_setup_->show();
    // The window is made active and the test waits for it, so key clicks such as Alt+U reach it.
    QApplication::setActiveWindow(window_setup_.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_setup_.get()));
    return *window_setup_;
  }

  template <typename T>
  T* Find(const char* name) const {
    // A missing child is recorded as a failure and returned as null, so the callers' next use
    // fails the test.
    auto* child = window_setup_->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  QTabWidget* Pages() const { return Find<QTabWidget>("pgSetup"); }
  // Chooses a page as a click on its tab does.
  void Choose(Page page) { Pages()->setCurrentIndex(page); }

  std::unique_ptr<TfrmAccSetup> window_setup_;
  std::vector<std::string> asked_;
  setup::Answer next_answer_ = setup::Answer::kCancel;
};

TEST_P(SetupWindowTest, AnAdministratorIsCheckedOncePerShowingAndOthersAreLoggedOff) {
  auto& w = Open();
  EXPECT_EQ(w.windowTitle(), "Quorvant Accounts Setup");
  EXPECT_EQ(Pages()->currentIndex(), Page::kWelcome);
  // The first page change after showing checks the user's rights. ADMIN passes, so the Users page
  // opens.
  QTest::keyClick(&w, Qt::Key_U, Qt::AltModifier);
  EXPECT_EQ(Pages()->currentIndex(), Page::kUsers);
  // Later changes ask nothing, even of a user who is no administrator by now.
  shell_->acc().login.rights_level = accounting::kManageAccounts;
  Choose(Page::kOptions);
  EXPECT_EQ(Pages()->currentIndex(), Page::kOptions);
  EXPECT_TRUE(messages_.log.empty());

  // Shown again: the first change checks again, and this user is logged off.
  w.FormShow();
  EXPECT_EQ(Pages()->currentIndex(), Page::kWelcome);
  Choose(Page::kNextYear);
  EXPECT_EQ(Pages()->currentIndex(), Page::kWelcome);
  EXPECT_EQ(messages_.Texts(Kind::kWarning),
            std::vector<std::string>{"You must have administrator rights\nto enter this page"});
  EXPECT_FALSE(shell_->acc().login.LoggedIn());
  // The user is now logged off, so Alt+A is refused as well and a second warning is added.
  QTest::keyClick(&w, Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(Pages()->currentIndex(), Page::kWelcome);
  EXPECT_EQ(messages_.Texts(Kind::kWarning).size(), 2u);
}

TEST_P(SetupWindowTest, RequirementBoxesAndDimensionImportsFollowTheLevelsInUse) {
  struct Case {
    int levels;
    std::array<bool, 4> required;
  };
  // With 3 levels only the department box is shown; with 6 levels all four are shown.
  for (const auto& c : {Case{3, {true, false, false, false}}, Case{6, {true, true, true, true}}}) {
    SCOPED_TRACE(c.levels);
    Open(c.levels);
    Choose(Page::kAssignments);
    ASSERT_EQ(Pages()->currentIndex(), Page::kAssignments);
    const char* boxes[] = {"ckReqDept", "ckReqDim1", "ckReqDim2", "ckReqDim3"};
    const char* imports[] = {"btnImpDim1", "btnImpDim2", "btnImpDim3"};
    for (int i = 0; i < 4; ++i) {
      auto* box = Find<QCheckBox>(boxes[i]);
      EXPECT_EQ(!box->isHidden(), c.required[i]) << boxes[i];
      if (c.required[i]) {
        // The caption uses level 2 + i, so the department box takes level 2 and the dimension
        // boxes take levels 3 to 5.
        const std::string level = shell_->acc().codes().LevelCaption(shell_->acc().state.prog_lang, 2 + i, false);
        EXPECT_EQ(box->text().toStdString(), level + " field is required for result accounts.");
      }
      // Import button i - 1 belongs to dimension box i and is shown or hidden with it. Its text
      // begins with "Import " even when it is hidden.
      if (i > 0) {
        auto* import = Find<QPushButton>(imports[i - 1]);
        EXPECT_EQ(!import->isHidden(), c.required[i]) << imports[i - 1];
        EXPECT_TRUE(import->text().startsWith("Import ")) << import->text().toStdString();
      }
    }
  }
}

TEST_P(SetupWindowTest, TheBudgetCheckListEnablesTheWarningText) {
  Open();
  Choose(Page::kAssignments);
  auto* list = Find<QComboBox>("cmbCheckBudget");
  auto* warning = Find<QLineEdit>("edBudgetWarning");
  // Index 0 keeps the warning text off. Both later entries turn it on, and going back to 0 turns
  // it off again.
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_FALSE(warning->isEnabled());
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentText(), "Warn if transaction has no budget");
  EXPECT_TRUE(warning->isEnabled());
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_TRUE(warning->isEnabled());
  list->setCurrentIndex(0);
  EXPECT_FALSE(warning->isEnabled());
}

TEST_P(SetupWindowTest, TheCloseCheckAsksAndCancelReturnsToTheAssignmentsPage) {
  auto& w = Open();
  Choose(Page::kOptions);
  // The margin is changed on Options, but closing asks the Assignments question and goes back to
  // the Assignments page.
  Find<QSpinBox>("edMargin")->setValue(22);
  Choose(Page::kNetworking);

  next_answer_ = setup::Answer::kCancel;
  w.close();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(Pages()->currentIndex(), Page::kAssignments);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "Changes in the Assignments table have not been posted\nDo you want to post the changes??");
  // Cancel keeps the window open and stores nothing, so the stored margin is still 10.
  EXPECT_EQ(setup::ReadPreferenceForm(shell_->acc()).bottom_margin, 10);

  // No drops the change; nothing is asked a second time.
  next_answer_ = setup::Answer::kNo;
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(setup::ReadPreferenceForm(shell_->acc()).bottom_margin, 10);
  // No also puts the field back to the stored value.
  EXPECT_EQ(Find<QSpinBox>("edMargin")->value(), 10);

  // Yes posts, and Esc closes through the same check.
  w.show();
  w.FormShow();
  Choose(Page::kAssignments);
  // Clicking the box flips the department requirement, which Yes then stores through the Escape
  // close. That is the third question overall.
  Find<QCheckBox>("ckReqDept")->click();
  next_answer_ = setup::Answer::kYes;
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(setup::ReadPreferenceForm(shell_->acc()).required[0]);
  EXPECT_EQ(asked_.size(), 3u);
}

TEST_P(SetupWindowTest, AChangedColourShowsAtOnceAndIsStoredWithTheRecord) {
  auto& w = Open();
  Choose(Page::kOptions);
  w.SetColourChooser([](const QColor&) { return std::optional<QColor>(QColor(255, 0, 0)); });
  Find<QPushButton>("btnColBalance")->click();
  // The chosen red is stored as 0x0000FF, with the red byte lowest.
  EXPECT_EQ(shell_->acc().state.colours[setup::kGridBalance], 0x0000FF);
  auto* samples = Find<QListWidget>("lstColours");
  // One sample per "Change..." button, in the buttons' order.
  ASSERT_EQ(samples->count(), 4);
  EXPECT_EQ(samples->item(0)->text(), "Color balance account lines");
  EXPECT_EQ(samples->item(0)->foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(samples->item(3)->text(), "Color every 2nd report line");
  // A cancelled dialog changes nothing.
  w.SetColourChooser([](const QColor&) { return std::nullopt; });
  Find<QPushButton>("btnColRepStripe")->click();
  // The cancelled choice leaves the stripe colour at 0 in the shown form.
  EXPECT_EQ(w.ShownPreferences().colours[setup::kRepStripe], 0);
  // Yes on close stores the shown colours, so the balance colour reaches the record.
  next_answer_ = setup::Answer::kYes;
  w.close();
  EXPECT_EQ(setup::ReadPreferenceForm(shell_->acc()).colours[setup::kGridBalance], 0x0000FF);
}

TEST_P(SetupWindowTest, TheModeButtonsRewriteTheLaunchersOrSayWhichOneIsMissing) {
  auto& w = Open();
  const std::string root = qv::test::TempDir();
  fs::create_directories(root + "/Desktop");
  // The launchers go under the temporary root, so the test writes nothing to the user's own
  // desktop.
  const auto places = setup::LauncherPlaces(root + "/Desktop", root + "/applications");
  w.SetLauncherPlaces(places);
  EXPECT_EQ(InstallLaunchersOnFirstStart(settings_path_, "/usr/bin/quorvant-accounts", places).size(), 2u);
  Choose(Page::kNetworking);
  Find<QPushButton>("btnServer")->click();
  EXPECT_EQ(messages_.Texts(Kind::kInformation).back(),
            "Please RESTART the Accounting\nfor the change to be effective.");
  // The server button rewrites every launcher's mode argument to TCP-IP.
  for (const auto& place : places) EXPECT_EQ(*setup::ModeArgumentOf(qv::test::ReadWholeFile(place.path)), "TCP-IP");

  fs::remove(places[0].path);
  // With the first launcher gone, the client button names it in a message, and the other launcher
  // still reads TCP-IP.
  Find<QPushButton>("btnClient")->click();
  EXPECT_EQ(messages_.Texts(Kind::kInformation).back(),
            "The desktop shortcut \"Quorvant LAN Accounts\" does not exist.\n\nUnable to modify its properties.");
  EXPECT_EQ(*setup::ModeArgumentOf(qv::test::ReadWholeFile(places[1].path)), "TCP-IP");
  // Only the first start installs them: a launcher removed later stays removed.
  EXPECT_TRUE(InstallLaunchersOnFirstStart(settings_path_, "/usr/bin/quorvant-accounts", places).empty());
  EXPECT_FALSE(fs::exists(places[0].path));
}

TEST_P(SetupWindowTest, UsersAreListedAddedAndEditedThroughTheUserDialog) {
  Open();
  Choose(Page::kUsers);
  auto* grid = Find<QTableWidget>("grdUsers");
  ASSERT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->item(0, 0)->text(), "ADMIN");
  EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), "Last logged in");
  // ADMIN is logged in: never a blank there.
  EXPECT_EQ(grid->item(0, 3)->text().toStdString(), "Logged in now");
  EXPECT_TRUE(grid->item(0, 3)->toolTip().startsWith("Logged in since 2")) << grid->item(0, 3)->toolTip().toStdString();
  for (int c = 4; c < 8; ++c) EXPECT_FALSE(grid->item(0, c)->text().isEmpty()) << c;

  // The driver runs this step on the next modal dialog that opens, which here is the user dialog
  // opened by btnAddUser.
  driver_.Then([](QWidget* dialog) {
    ASSERT_EQ(dialog->objectName(), "frmEditUser");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("edtUserID"), "kari");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("edtPassword"), "secret12");
    dialog->findChild<QCheckBox*>("chkVouchers")->click();
    dialog->findChild<QPushButton*>("btnOK")->click();
  });
  Find<QPushButton>("btnAddUser")->click();
  EXPECT_TRUE(driver_.done());
  ASSERT_EQ(grid->rowCount(), 2);
  // The ID typed as "kari" is listed in capitals. The new row becomes current, so btnEditUser
  // below edits it.
  EXPECT_EQ(grid->item(1, 0)->text(), "KARI");
  EXPECT_TRUE(grid->item(1, 4)->text().isEmpty());
  EXPECT_FALSE(grid->item(1, 6)->text().isEmpty());
  EXPECT_EQ(grid->currentRow(), 1);

  driver_.Then([](QWidget* dialog) {
    auto* id = dialog->findChild<QLineEdit*>("edtUserID");
    EXPECT_EQ(id->text(), "KARI");
    // When editing, the ID can no longer be changed; only the other fields are typed into.
    EXPECT_TRUE(id->isReadOnly());
    QTest::keyClicks(dialog->findChild<QLineEdit*>("edtLastName"), "Nordmann");
    dialog->findChild<QPushButton*>("btnOK")->click();
  });
  Find<QPushButton>("btnEditUser")->click();
  EXPECT_TRUE(driver_.done());
  EXPECT_EQ(grid->item(1, 1)->text(), "Nordmann");
  EXPECT_EQ(shell_->acc().user_list.at(1), "KARI");
}

TEST_P(SetupWindowTest, TheNextYearButtonsRunTheSteps) {
  Open();
  Choose(Page::kNextYear);
  auto* create = Find<QPushButton>("btnCreateYear");
  EXPECT_EQ(create->text(), "Create Year 2027's Accounts files");
  // Every confirmation that creating the year asks for is answered yes.
  messages_.default_answer = true;
  create->click();
  const std::string next = tools::YearsOf(shell_->acc()).next_prefix;
  // The next year's tables use the prefix from YearsOf; their "A" table must now exist.
  EXPECT_TRUE(shell_->acc().database().TableExists(next + "A"));

  // Without a result account the dialog asks for one while the accounts' balances are ticked.
  driver_.Then([](QWidget* dialog) {
    ASSERT_EQ(dialog->objectName(), "frmBalCopy");
    // With QV_SHOT_DIR set, the dialog is also saved as a picture.
    if (const char* dir = std::getenv("QV_SHOT_DIR")) dialog->grab().save(QString("%1/balcopy.png").arg(dir));
    auto* go = dialog->findChild<QPushButton*>("btnContinue");
    auto* account = dialog->findChild<QLineEdit*>("edResultAccount");
    ASSERT_NE(account, nullptr);
    // Continue stays off until a result account is typed. After the field is cleared, clicking
    // ckAccounts turns it on again, so the copy goes ahead without a result account.
    EXPECT_FALSE(go->isEnabled());
    QTest::keyClicks(account, "2050");
    EXPECT_TRUE(go->isEnabled());
    account->clear();
    dialog->findChild<QCheckBox*>("ckAccounts")->click();
    EXPECT_TRUE(go->isEnabled());
    go->click();
  });
  Find<QPushButton>("btnTransferBal")->click();
  EXPECT_TRUE(driver_.done());
  EXPECT_TRUE(Shown(Kind::kInformation,
                    "All SELECTED table's balances have now been copied from\nyear 2026 to "
                    "2027.\n\nPlease select Recalculate for next year's accounts to update "
                    "parameters.\n\nOpening balance check: the opening balances of 2027 balance."));
  EXPECT_FALSE(Find<QLabel>("lblOpeningsOutdated")->isVisible());

  // Once a voucher was saved after the transfer, the page says the transfer is due again.
  accounting::SetCarriedBalances(shell_->acc(), accounting::CarriedBalances::kOutdated);
  Choose(Page::kUsers);
  Choose(Page::kNextYear);
  driver_.Then([](QWidget* dialog) { dialog->findChild<QPushButton*>("btnCancel")->click(); });
  Find<QPushButton>("btnTransferBal")->click();
  EXPECT_TRUE(driver_.done());
  EXPECT_TRUE(Find<QLabel>("lblOpeningsOutdated")->isVisible());
  EXPECT_EQ(Find<QLabel>("lblOpeningsOutdated")->text().toStdString(),
            accounting::OutdatedOpeningsText(shell_->acc()));

  driver_.Then([](QWidget* dialog) {
    ASSERT_EQ(dialog->objectName(), "frmNameCopy");
    dialog->findChild<QPushButton*>("btnContinue")->click();
  });
  Find<QPushButton>("btnCopyYear")->click();
  EXPECT_TRUE(driver_.done());
  // After the name copy, the next year's account group table has records.
  auto groups = tools::OpenYearTable(shell_->acc(), next, "tblAccGrp", "idxNo");
  ASSERT_TRUE(groups);
  EXPECT_GT(groups->RecordCount(), 0);
}

TEST_P(SetupWindowTest, TheImportPageImportsAFileAndCleansUpExportGroups) {
  auto& w = Open();
  Choose(Page::kImport);
  // The "&" marks the button's Alt key letter.
  EXPECT_EQ(Find<QPushButton>("btnImpAcc")->text(), " Import &Accounts Table");
  const std::string file = qv::test::TempDir() + "/plan.CSV";
  // The file has a header line and two rows, so two records are imported. Its upper-case ".CSV"
  // ending is accepted.
  std::ofstream(file) << "No;Name;Foreign\n9101;Kasse;Cash\n9102;Bank;Bank\n";
  w.SetFileChooser([&file] { return QString::fromStdString(file); });
  messages_.answers = {false};  // do not erase
  Find<QPushButton>("btnImpAcc")->click();
  EXPECT_EQ(messages_.Texts(Kind::kConfirm),
            std::vector<std::string>{"Do you want to erase all existing records before importing these new ones...?"});
  EXPECT_TRUE(Shown(Kind::kInformation, "Successfully imported 2 records."));
  auto& accounts = shell_->acc().table("tblAccount");
  accounts.SetIndex("idxNo");
  ASSERT_TRUE(accounts.FindKey({std::int64_t{9102}}));
  // The file's Name column ends up in the NativeName field.
  EXPECT_EQ(accounts.AsString("NativeName"), "Bank");

  // A cancelled file dialog does nothing.
  w.SetFileChooser([] { return QString(); });
  messages_.log.clear();
  Find<QPushButton>("btnImpAcc")->click();
  EXPECT_TRUE(messages_.log.empty());

  Find<QPushButton>("btnCleanExpGrp")->click();
  ASSERT_EQ(messages_.Texts(Kind::kInformation).size(), 1u);
  // An rfind at position 0 tests that the text starts with this prefix.
  EXPECT_EQ(messages_.Texts(Kind::kInformation)[0].rfind("Export group table purged!", 0), 0u);
}

TEST_P(SetupWindowTest, CostDistributionItemsAreCreatedAndReachedFromTheSelectionWindow) {
  Open();
  Choose(Page::kCostDistribution);
  // Edit is off while the list of cost items is empty.
  EXPECT_FALSE(Find<QPushButton>("btnEditCost")->isEnabled());
  driver_.Then([](QWidget* dialog) {
    ASSERT_EQ(dialog->objectName(), "frmEditCostSharing");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("edName"), "Rent by floor");
    dialog->findChild<QPushButton*>("btnSaveClose")->click();
  });
  Find<QPushButton>("btnNewCost")->click();
  EXPECT_TRUE(driver_.done());
  auto* items = Find<QListWidget>("lstCostItems");
  ASSERT_EQ(items->count(), 1);
  // The list shows each item's number, two spaces and its name.
  EXPECT_EQ(items->item(0)->text(), "1  Rent by floor");
  EXPECT_TRUE(Find<QPushButton>("btnEditCost")->isEnabled());

  Choose(Page::kAssignments);
  driver_.Then([](QWidget* dialog) {
    ASSERT_EQ(dialog->objectName(), "frmSelectCostSharing");
    EXPECT_EQ(dialog->windowTitle(), "Select Cost Sharing Item");
    auto* list = dialog->findChild<QListWidget*>("lstItems");
    ASSERT_EQ(list->count(), 1);
    // The editor opens after this step, where the driver can reach it.
    auto* select = static_cast<TfrmSelectCostSharing*>(dialog);
    // The zero timer fires only after this step returns, so the editor opens as the next modal
    // dialog for the driver.
    QTimer::singleShot(0, select, [select] { select->lstItemsDblClick(); });
  });
  driver_.Then([](QWidget* dialog) {
    ASSERT_EQ(dialog->objectName(), "frmEditCostSharing");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("edName")->text(), "Rent by floor");
    dialog->findChild<QPushButton*>("btnCancel")->click();
  });
  driver_.Then([](QWidget* dialog) {
    ASSERT_EQ(dialog->objectName(), "frmSelectCostSharing");
    dialog->findChild<QPushButton*>("btnClose")->click();
  });
  Find<QPushButton>("btnShareCost")->click();
  EXPECT_TRUE(driver_.done());
}

TEST_P(SetupWindowTest, TheToolsWindowOpensTheSetupWindowInItsPlace) {
  ASSERT_TRUE(OpenDemoAccounting());
  TfrmTools tools(*shell_, nullptr);
  tools.show();
  driver_.Then([&tools](QWidget* dialog) {
    ASSERT_EQ(dialog->objectName(), "frmAccSetup");
    // The tools window hides while the setup window is open and shows again once it closes.
    EXPECT_FALSE(tools.isVisible());
    dialog->close();
  });
  tools.findChild<QPushButton*>("btnConfig")->click();
  EXPECT_TRUE(driver_.done());
  EXPECT_TRUE(tools.isVisible());
}

TEST_P(SetupWindowTest, TheAssignmentsPageKeepsTheAccountForTheYearsResult) {
  auto& w = Open();
  accounting::SetResultAccount(shell_->acc(), 2050);
  Choose(Page::kAssignments);
  // FormShow and a second choice of the page reload the form, so the stored account shows in the
  // field.
  w.FormShow();
  Choose(Page::kAssignments);
  auto* account = Find<QLineEdit>("edResultAccount");
  EXPECT_EQ(account->text(), "2050");
  if (const char* dir = std::getenv("QV_SHOT_DIR")) w.grab().save(QString("%1/assignments.png").arg(dir));
  // A result account is refused by the preferences' check: the stored one stays.
  auto p = setup::ReadPreferenceForm(shell_->acc());
  p.result_account = 4711;
  // 4711 is refused, so StorePreferenceForm fails and 2050 stays stored.
  EXPECT_FALSE(setup::StorePreferenceForm(shell_->acc(), p));
  EXPECT_EQ(accounting::ResultAccount(shell_->acc()), 2050);
}

TEST_P(SetupWindowTest, EveryPageShowsItsControlsWhole) {
  auto& w = Open(6);
  // Six levels and a small window show the most controls in the least room.
  w.resize(720, 520);
  const char* dir = std::getenv("QV_SHOT_DIR");
  for (int page = Page::kWelcome; page <= Page::kNetworking; ++page) {
    Choose(static_cast<Page>(page));
    ASSERT_EQ(Pages()->currentIndex(), page);
    // Processing events lets the layout settle before the buttons are measured.
    QApplication::processEvents();
    for (auto* button : Pages()->currentWidget()->findChildren<QPushButton*>()) {
      if (!button->isVisibleTo(&w)) continue;
      // Every visible button on each page, from Welcome to Networking, must be at least as wide as
      // its size hint.
      EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
    }
    if (dir) w.grab().save(QString("%1/setup-%2.png").arg(dir).arg(page));
  }
  auto* grid = Find<QTableWidget>("grdUsers");
  Choose(Page::kUsers);
  int used = 0;
  for (int c = 0; c < grid->columnCount(); ++c) used += grid->columnWidth(c);
  // The users grid's columns must fit the viewport, with one pixel to spare.
  EXPECT_LE(used, grid->viewport()->width() + 1);
}

QV_ON_EVERY_BACKEND(SetupWindowTest);

}  // namespace
}  // namespace qv::desktop::test
