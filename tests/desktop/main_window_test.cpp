/*
 * Drives the main window through the organisation, office and year choice, the gate that opens or
 * creates an accounting, and the login dialog, then checks the info labels, stored settings and
 * saved state. Each test starts the main window, picks list indexes with Choose and hands
 * PressTables a step for the login dialog. Steps queued with driver_.Then run on the dialogs
 * first, in order, and driver_.done() confirms all were used. Shown messages are recorded by kind,
 * and messages_.answers supplies the replies to confirmations in order.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include "accounting/gate.h"
#include "accounting/recalc_mark.h"
#include "base/settings.h"
#include "desktop/app/login_dialog.h"
#include "desktop_fixture.h"
#include "profiles/profile_store.h"
#include "users/users.h"

namespace qv::desktop::test {
namespace {

using Kind = RecordedMessages::Entry::Kind;

// The same warning covers both the refused prefix and an incomplete choice.
constexpr char kBadSelection[] = "Please select a proper organisation, office and year.";

class MainWindowTest : public DesktopTest {};

TEST_P(MainWindowTest, CreatesAFreshAccountingThroughTheGateAndLogsInTheFirstAdministrator) {
  StartMainWindow();
  EXPECT_EQ(Text("lblInfo"), "No accounting is currently open");
  EXPECT_EQ(Text("lblDataSource"), "Embedded database");
  Choose(0, 0, 1);  // DEM, office 01, 2026

  // The ID typed in lower case is accepted and shown upper case below.
  ASSERT_TRUE(PressTables(Login("admin", "vomek")));
  EXPECT_TRUE(driver_.done());
  // The question about the missing tables was asked and answered Yes.
  ASSERT_FALSE(messages_.Texts(Kind::kConfirm).empty());
  // Only a sentence of the confirmation text is matched, since the question holds more text around
  // it.
  EXPECT_NE(messages_.Texts(Kind::kConfirm).front().find("No database files exist for this accounting."),
            std::string::npos);
  EXPECT_EQ(Text("lblCurrentUser"), "Current user: \"ADMIN\".   (Rights: Administration)");
  // rfind at position 0 is a starts-with check; the login time after the prefix varies from run to
  // run.
  EXPECT_EQ(Text("lblLoggedInAt").rfind("User logged in at: ", 0), 0u);
  EXPECT_EQ(Text("lblInfo"),
            "Total number of transactions: 0 - No period is yet locked in these accounts\n"
            "The last amendments have not been backed up");
  // The organisation cannot be changed while an accounting is open.
  EXPECT_FALSE(window_->findChild<QComboBox*>("cboOrganisation")->isEnabled());
  // The prefix is the organisation code, the office and the year's last two digits: DEM + 01 + 26
  // = "DEM0126".
  EXPECT_EQ(shell_->acc().prefix(), "DEM0126");
  // The seeding's currency warnings reach the person.
  EXPECT_TRUE(Shown(Kind::kWarning,
                    "The currency rate for EUR is now set to 1.0 by the program.\n\n"
                    "Please enter the correct opening currency exchange rate\n"
                    "before you start using the program."));

  // Stale balances turn the recalculation caption red.
  auto* recalc = window_->findChild<QPushButton*>("btnUpDate");
  // The caption starts in another colour; after MarkNeedRecalc it turns red only once RefreshInfo
  // runs.
  EXPECT_NE(recalc->palette().color(QPalette::ButtonText), QColor(Qt::red));
  shell_->acc().recalc_mark().MarkNeedRecalc();
  window_->RefreshInfo();
  EXPECT_EQ(recalc->palette().color(QPalette::ButtonText), QColor(Qt::red));
}

TEST_P(MainWindowTest, LoginResultsShowTheirMessagesAndRightsTexts) {
  StartMainWindow();
  Choose(0, 0, 1);
  ASSERT_TRUE(PressTables(Login("ADMIN", "vomek")));
  auto& users = shell_->acc().table("tblUser");
  struct NewUser {
    const char* id;
    accounting::UserRights rights;
    bool expired;
  };
  // Each set of four rights flags corresponds to one rights text checked later; GONE has clerk
  // rights but is marked expired.
  for (const NewUser& u :
       {NewUser{"CLERK", {false, false, true, true}, false}, NewUser{"VIEWER", {false, false, false, true}, false},
        NewUser{"KEEPER", {false, true, true, true}, false}, NewUser{"NOBODY", {}, false},
        NewUser{"GONE", {false, false, true, true}, true}}) {
    accounting::UserForm form = accounting::NewUserForm();
    form.user_id = u.id;
    form.password = "Secret1";
    form.rights = u.rights;
    form.expired = u.expired;
    // Saved with the administration level, as the logged-in administrator would.
    ASSERT_TRUE(accounting::SaveUser(users, form, std::nullopt, accounting::kAdministration).ok()) << u.id;
  }
  users.SetIndex("idxUser");
  // Logs the administrator off so the next PressTables shows the login dialog again.
  window_->LogOffUser();

  // Failed logins keep the dialog open; the last step logs in.
  const size_t errors_before = messages_.Texts(Kind::kError).size();
  // The three queued steps fail and keep the dialog open; the step passed to PressTables is used
  // last and logs in. "clerk" with "secret1" fails on the password but "clerk" with "Secret1"
  // succeeds, so the ID ignores case and the password does not.
  driver_.Then(Login("stranger", "x"));
  driver_.Then(Login("clerk", "secret1"));
  driver_.Then(Login("gone", "Secret1"));
  ASSERT_TRUE(PressTables(Login("clerk", "Secret1")));
  const auto errors = messages_.Texts(Kind::kError);
  ASSERT_EQ(errors.size(), errors_before + 3);
  EXPECT_EQ(errors[errors_before], "This user ID doesn't exist!");
  EXPECT_EQ(errors[errors_before + 1], "Password not recognized!");
  EXPECT_EQ(errors[errors_before + 2], "This user ID has been disabled\nby the administrator!");
  // CLERK's rights give "Manage vouchers".
  EXPECT_EQ(Text("lblCurrentUser"), "Current user: \"CLERK\".   (Rights: Manage vouchers)");

  struct Case {
    const char* id;
    const char* rights;
  };
  for (const Case& c :
       {Case{"VIEWER", "Browse only"}, Case{"KEEPER", "Manage accounts and dimensions"}, Case{"NOBODY", "No access"}}) {
    window_->LogOffUser();
    ASSERT_TRUE(PressTables(Login(c.id, "Secret1"))) << c.id;
    EXPECT_EQ(Text("lblCurrentUser"), std::string("Current user: \"") + c.id + "\".   (Rights: " + c.rights + ")");
  }

  // An empty id closes the dialog with its message and nobody is logged in.
  window_->LogOffUser();
  // An empty ID shows its error, closes the dialog and PressTables reports false.
  EXPECT_FALSE(PressTables(Login("", "")));
  EXPECT_EQ(messages_.Texts(Kind::kError).back(), "An empty UserID is not recommended!");
  EXPECT_FALSE(shell_->acc().login.LoggedIn());
  EXPECT_EQ(Text("lblCurrentUser"), "");
  EXPECT_TRUE(driver_.done());
}

TEST_P(MainWindowTest, CancelledLoginLeavesNobodyLoggedInAndLogOffTwiceSaysSo) {
  StartMainWindow();
  Choose(0, 0, 1);
  // A cancelled login leaves nothing open; the second PressTables then logs in normally.
  EXPECT_FALSE(PressTables(CancelLogin()));
  EXPECT_EQ(Text("lblInfo"), "No accounting is currently open");
  ASSERT_TRUE(PressTables(Login("admin", "vomek")));

  auto* log_off = window_->findChild<QPushButton*>("btnLogOff");
  // The single `true` answers the log-off confirmation.
  messages_.answers = {true};
  QTest::mouseClick(log_off, Qt::LeftButton);
  EXPECT_EQ(messages_.Texts(Kind::kConfirm).back(), "Are you sure you want to log off?");
  EXPECT_FALSE(shell_->acc().login.LoggedIn());
  EXPECT_EQ(Text("lblInfo"), "No accounting is currently open");
  EXPECT_TRUE(window_->findChild<QComboBox*>("cboYear")->isEnabled());
  const size_t questions = messages_.Texts(Kind::kConfirm).size();
  // With nobody logged in the button only informs: no further confirmation is asked, as the
  // unchanged count shows.
  QTest::mouseClick(log_off, Qt::LeftButton);
  EXPECT_EQ(messages_.Texts(Kind::kInformation).back(), "Nobody is logged in!");
  EXPECT_EQ(messages_.Texts(Kind::kConfirm).size(), questions);
}

// "XYZ" + "1" + "26" gives a six-character prefix, which the gate refuses before asking about
// missing tables or creating any.
TEST_P(MainWindowTest, GateRefusesASixCharacterPrefix) {
  accounting::OrganisationProfile profile = accounting::DemoProfile();
  profile.code = "XYZ";
  profile.offices = {{"1", "Short-coded office", ""}};
  StartMainWindow().SetOrganisations({{"XYZ", "Short codes", profile, ""}});
  Choose(0, 0, 1);
  EXPECT_FALSE(PressTables(nullptr));
  EXPECT_EQ(messages_.Texts(Kind::kWarning).back(), kBadSelection);
  EXPECT_TRUE(messages_.Texts(Kind::kConfirm).empty());
  EXPECT_TRUE(shell_->db().TableNames("XYZ").empty());

  // An incomplete choice is refused the same way, before any login.
  Choose(0, -1, 1);
  EXPECT_FALSE(PressTables(nullptr));
  EXPECT_EQ(messages_.Texts(Kind::kWarning).back(), kBadSelection);
}

TEST_P(MainWindowTest, RemembersListIndexesForTheNextStart) {
  StartMainWindow();

  Choose(0, 1, 2);
  window_->close();
  Settings stored(settings_path_);
  // The lists' indexes are stored as strings, not the chosen names.
  EXPECT_EQ(stored.Get(setting::kLastOrganisation, ""), "0");
  EXPECT_EQ(stored.Get(setting::kLastOffice, ""), "1");
  EXPECT_EQ(stored.Get(setting::kLastYear, ""), "2");

  StartMainWindow();
  EXPECT_EQ(window_->findChild<QComboBox*>("cboOrganisation")->currentIndex(), 0);
  EXPECT_EQ(window_->findChild<QComboBox*>("cboOffice")->currentIndex(), 1);
  EXPECT_EQ(window_->findChild<QComboBox*>("cboYear")->currentIndex(), 2);
  EXPECT_EQ(shell_->acc().profile().code, "DEM");

  // Indexes, not names: an index beyond the list leaves that list without a
  // choice.
  window_->close();
  // Office 7 is beyond the list, and "2026" is read as an index rather than a year, so both lists
  // end up with no choice.
  shell_->StoreSettings({{setting::kLastOffice, "7"}, {setting::kLastYear, "2026"}});
  StartMainWindow();
  EXPECT_EQ(window_->findChild<QComboBox*>("cboOrganisation")->currentIndex(), 0);
  EXPECT_EQ(window_->findChild<QComboBox*>("cboOffice")->currentIndex(), -1);
  EXPECT_EQ(window_->findChild<QComboBox*>("cboYear")->currentIndex(), -1);
}

// Closing the window stamps the user on the state record and on the user's own row.
TEST_P(MainWindowTest, ClosingStampsTheUserAndSavesTheState) {
  StartMainWindow();
  Choose(0, 0, 0);
  ASSERT_TRUE(PressTables(Login("admin", "vomek")));
  window_->close();
  auto& save = shell_->acc().table("tblSave");
  auto& users = shell_->acc().table("tblUser");
  // The state table is closed after the window closes, so it is reopened to read what was saved.
  EXPECT_FALSE(save.active());
  save.Open();
  save.First();
  EXPECT_EQ(save.AsString("LastUser"), "ADMIN");
  users.Open();
  users.SetIndex("idxUser");
  ASSERT_TRUE(users.FindKey({std::string("ADMIN")}));
  EXPECT_FALSE(users.IsNull("LastLoggedIn"));
}

TEST_P(MainWindowTest, ClosingAfterALogOffStillSavesTheState) {
  StartMainWindow();
  Choose(0, 0, 0);
  ASSERT_TRUE(PressTables(Login("admin", "vomek")));
  window_->LogOffUser();
  // Changed in memory after the log-off stored the state: only the close stores it now.
  shell_->acc().state.backed_up = true;
  shell_->acc().state.current_budget = 3;
  window_->close();
  auto& save = shell_->acc().table("tblSave");
  EXPECT_FALSE(save.active());
  save.Open();
  save.First();
  EXPECT_TRUE(save.AsBool("BackedUp"));
  EXPECT_EQ(save.AsInt("CurrentBudget"), 3);
  EXPECT_EQ(save.AsString("LastUser"), "ADMIN") << "the logged-off user stays the last user";
}

// Instantiates the suite once per backend.
QV_ON_EVERY_BACKEND(MainWindowTest);

}  // namespace
}  // namespace qv::desktop::test
