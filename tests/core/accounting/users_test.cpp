/*
 * Tests password hashing and verification, and the pure rules that turn rights flags into a level
 * and tick them. On every backend it then tests the user-table operations: the first
 * administrator, login checks, turning plain passwords into hashes, refusing a save over a
 * concurrent change, rechecking a login state, enforcing a minimum level on a table mode,
 * validating and saving user forms, and listing users. The fixture fills its table through the
 * same SaveUser path it tests, so ADMIN, CLERK, BOOKKEEPER and GONE get numbers 0 to 3 in that
 * order.
 */
#include <gtest/gtest.h>

#include "base/messages.h"
#include "base/settings.h"
#include "catalogue/catalogue.h"
#include "support/test_db.h"
#include "users/passwords.h"
#include "users/users.h"

namespace qv::accounting {
namespace {

TEST(PasswordsTest, HashesAreSaltedExactAndCaseSensitive) {
  // Selects the hash cost used for tests; SetUp sets it again for the table tests.
  SetPasswordHashCostForTests(true);
  std::string hash = HashPassword("Vomek");
  EXPECT_TRUE(IsPasswordHash(hash));
  EXPECT_LT(hash.size(), 128u);
  // The same password hashed twice gives different text, so hashes can only be compared through
  // VerifyPassword.
  EXPECT_NE(HashPassword("Vomek"), hash) << "every hash has its own salt";
  EXPECT_TRUE(VerifyPassword(hash, "Vomek"));
  EXPECT_FALSE(VerifyPassword(hash, "vomek"));
  EXPECT_FALSE(VerifyPassword(hash, "Vomek "));
  EXPECT_FALSE(VerifyPassword(hash, hash)) << "knowing the hash is not knowing the password";
  // Even the empty password hashes and verifies.
  EXPECT_TRUE(VerifyPassword(HashPassword(""), ""));
}

// Stored text that is not a hash is compared exactly with the entered password, so letter case,
// length and the empty string all count.
TEST(PasswordsTest, PlainTextFromOlderTablesIsComparedExactly) {
  EXPECT_FALSE(IsPasswordHash("vomek"));
  EXPECT_FALSE(IsPasswordHash(""));
  EXPECT_TRUE(VerifyPassword("vomek", "vomek"));
  EXPECT_FALSE(VerifyPassword("vomek", "VOMEK"));
  EXPECT_FALSE(VerifyPassword("vomek", "vome"));
  EXPECT_TRUE(VerifyPassword("", ""));
  EXPECT_FALSE(VerifyPassword("", "x"));
}

// The level is that of the highest ticked flag: admin 4, accounts 3, vouchers 2, browse 1. A
// disabled user gets 0 whatever is ticked, and a level with no text of its own, such as 9, reads
// as No access.
TEST(UserRulesTest, RightsLevelFollowsTheHighestFlagAndDisabledMeansNoAccess) {
  struct {
    UserRights rights;
    bool disabled;
    int level;
    const char* text;
  } cases[] = {
      {{true, false, false, false}, false, 4, "Administration"},
      {{false, true, true, true}, false, 3, "Manage accounts and dimensions"},
      {{false, false, true, false}, false, 2, "Manage vouchers"},
      {{false, false, false, true}, false, 1, "Browse only"},
      {{}, false, 0, "No access"},
      {{true, true, true, true}, true, 0, "No access"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RightsLevel(c.rights, c.disabled), c.level);
    EXPECT_EQ(RightsLevelText(c.level), c.text);
  }
  EXPECT_EQ(RightsLevelText(9), "No access");
}

// Ticking a right also ticks every lower one, so accounts brings vouchers and browse with it.
// Unticking clears only the chosen flag.
TEST(UserRulesTest, TickingARightTicksTheLowerOnesUntickingOnlyThatOne) {
  struct {
    UserRights before;
    Right right;
    bool ticked;
    UserRights after;
  } cases[] = {
      {{}, Right::kAdmin, true, {true, true, true, true}},
      {{}, Right::kAccounts, true, {false, true, true, true}},
      {{}, Right::kVouchers, true, {false, false, true, true}},
      {{}, Right::kBrowse, true, {false, false, false, true}},
      {{true, true, true, true}, Right::kAccounts, false, {true, false, true, true}},
      {{true, true, true, true}, Right::kBrowse, false, {true, true, true, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(TickRight(c.before, c.right, c.ticked), c.after);

  // The warning comes only when a user with admin rights is being disabled; otherwise the result
  // is nullopt.
  EXPECT_EQ(ExpireWarning({true, true, true, true}, true),
            "Make sure you do not disable ALL users\nwith administrator's rights.\n\n"
            "Then NOONE will be able to reopen the\nAccounts Setup software!");
  EXPECT_EQ(ExpireWarning({false, true, true, true}, true), std::nullopt);
  EXPECT_EQ(ExpireWarning({true, true, true, true}, false), std::nullopt);
  // A backup folder the program can write to, not a drive letter.
  EXPECT_EQ(NewUserForm().backup_path, DefaultBackupFolder());
  EXPECT_EQ(NewUserForm().backup_path.front(), '/');
  EXPECT_EQ(NewUserForm().rights, UserRights{});
}

// A users table of an accounting on a real database, holding the first
// administrator, a clerk with voucher rights, a bookkeeper with account
// rights and a disabled administrator.
class UsersTest : public testing::TestWithParam<test::BackendKind> {
 protected:
  // The table must exist and be open before EnsureFirstAdministrator puts ADMIN into it as number
  // 0 with the password vomek.
  void SetUp() override {
    SetPasswordHashCostForTests(true);
    db_ = test::NewDatabase(GetParam());
    const auto* entry = catalogue::ByComponent("tblUser");
    ASSERT_NE(entry, nullptr);
    db_->CreateTable(kTable, entry->def);
    users_ = std::make_unique<db::Table>(*db_, kTable, entry->def);
    users_->Open();
    ASSERT_TRUE(EnsureFirstAdministrator(*users_, "vomek"));
    Add("clerk", "Secret1", TickRight({}, Right::kVouchers, true));
    Add("bookkeeper", "ledger", TickRight({}, Right::kAccounts, true));
    UserForm gone = NewUserForm();
    gone.user_id = "gone";
    gone.password = "bye";
    gone.rights = TickRight({}, Right::kAdmin, true);
    // Saved disabled while ADMIN is still active, so GONE keeps admin rights but cannot log in.
    gone.expired = true;
    ASSERT_TRUE(SaveUser(*users_, gone, std::nullopt, kAdministration).ok());
  }

  int Add(const std::string& id, const std::string& password, UserRights rights) {
    UserForm form = NewUserForm();
    form.user_id = id;
    form.password = password;
    form.rights = rights;
    // nullopt as the number marks a new user. The fourth argument is the saving user's level,
    // which must be administration.
    auto saved = SaveUser(*users_, form, std::nullopt, kAdministration);
    EXPECT_TRUE(saved.ok()) << saved.error();
    // -1 marks a failed save, which the EXPECT above has already reported.
    return saved.ok() ? *saved : -1;
  }

  bool Goto(const std::string& id) {
    users_->SetIndex("idxUser");
    // Callers pass upper-case IDs because saving stores IDs upper-cased.
    return users_->FindKey({db::Value(id)});
  }

  static constexpr const char* kTable = "DEM0125U";
  std::unique_ptr<db::Database> db_;
  std::unique_ptr<db::Table> users_;
};

TEST_P(UsersTest, FirstAdministratorIsInsertedOnlyIntoAnEmptyTable) {
  // The table already holds users, so nothing is inserted and the call returns false.
  EXPECT_FALSE(EnsureFirstAdministrator(*users_, "other"));
  ASSERT_TRUE(Goto("ADMIN"));
  EXPECT_EQ(users_->AsInt("No"), 0);
  EXPECT_EQ(users_->AsString("UserID"), "ADMIN");
  EXPECT_TRUE(IsPasswordHash(users_->AsString("Password")));
  EXPECT_EQ(RightsLevelOf(users_->record()), kAdministration);

  // Deleting every user brings the administrator back at the next opening.
  users_->SetIndex("idxNo");
  // Always deletes the first row, since deleting moves the cursor.
  while (!users_->IsEmpty()) {
    users_->First();
    users_->Delete();
  }
  users_->Close();
  // On an emptied, closed table the call opens it, inserts ADMIN with the new password and leaves
  // it closed again.
  EXPECT_TRUE(EnsureFirstAdministrator(*users_, "fresh"));
  EXPECT_FALSE(users_->active()) << "a closed table is closed again";
  EXPECT_EQ(CheckLogin(*users_, "admin", "fresh").code, LoginCode::kValid);
}

// IDs are upper-cased before the lookup and returned that way even when the login fails, while
// passwords are case-sensitive. Only a valid login carries a level and user number; the others
// give 0 and -1. GONE with its right password gets kDisabled but with a wrong one kWrongPassword,
// so the password is checked before the disabled state.
TEST_P(UsersTest, CheckLoginResults) {
  struct {
    const char* id;
    const char* password;
    LoginCode code;
    int level;
    int user_no;
    const char* user_id;
  } cases[] = {
      {"", "vomek", LoginCode::kNoUserId, 0, -1, ""},
      {"nobody", "vomek", LoginCode::kUnknownUser, 0, -1, "NOBODY"},
      {"Admin", "vomek", LoginCode::kValid, 4, 0, "ADMIN"},
      {"ADMIN", "VOMEK", LoginCode::kWrongPassword, 0, -1, "ADMIN"},
      {"clerk", "Secret1", LoginCode::kValid, 2, 1, "CLERK"},
      {"clerk", "secret1", LoginCode::kWrongPassword, 0, -1, "CLERK"},
      {"Bookkeeper", "ledger", LoginCode::kValid, 3, 2, "BOOKKEEPER"},
      {"gone", "bye", LoginCode::kDisabled, 0, -1, "GONE"},
      {"gone", "wrong", LoginCode::kWrongPassword, 0, -1, "GONE"},
  };
  for (const auto& c : cases) {
    auto check = CheckLogin(*users_, c.id, c.password);
    EXPECT_EQ(check.code, c.code) << c.id << "/" << c.password;
    EXPECT_EQ(check.rights_level, c.level) << c.id;
    EXPECT_EQ(check.user_no, c.user_no) << c.id;
    EXPECT_EQ(check.user_id, c.user_id) << c.id;
  }
  EXPECT_EQ(LoginErrorText(LoginCode::kDisabled), "This user ID has been disabled\nby the administrator!");
}

// CheckLogin puts a closed table back to closed, and a table that does not exist gives kNoUserId.
TEST_P(UsersTest, CheckLoginOpensAClosedTableAndClosesItAgain) {
  users_->Close();
  EXPECT_EQ(CheckLogin(*users_, "clerk", "Secret1").code, LoginCode::kValid);
  EXPECT_FALSE(users_->active());

  db::Table missing(*db_, "DEM0126U", users_->def());
  EXPECT_EQ(CheckLogin(missing, "admin", "vomek").code, LoginCode::kNoUserId);
}

// Writes a plain password straight into the record, as an older table would hold it.
// HashPlainPasswords returns how many it converted, 1 and then 0, and the same login still works
// after the hash.
TEST_P(UsersTest, LegacyPlainPasswordsLogInAndCanBeHashed) {
  ASSERT_TRUE(Goto("CLERK"));
  users_->Edit();
  users_->Set("Password", std::string("Plain15"));
  users_->Post();
  EXPECT_EQ(CheckLogin(*users_, "clerk", "Plain15").code, LoginCode::kValid);
  EXPECT_EQ(CheckLogin(*users_, "clerk", "plain15").code, LoginCode::kWrongPassword);

  EXPECT_EQ(HashPlainPasswords(*users_), 1);
  ASSERT_TRUE(Goto("CLERK"));
  EXPECT_TRUE(IsPasswordHash(users_->AsString("Password")));
  EXPECT_EQ(CheckLogin(*users_, "clerk", "Plain15").code, LoginCode::kValid);
  EXPECT_EQ(HashPlainPasswords(*users_), 0);
}

// A save is checked against the record as it was read. A last-login stamp in between does not
// count as a change, but another save does, so the stale save is refused and only the first save's
// remarks remain.
TEST_P(UsersTest, SavingOverAnotherWorkstationsChangeIsRefused) {
  ASSERT_TRUE(Goto("CLERK"));
  const db::Record as_read = users_->record();
  UserForm mine = FormFromRecord(as_read);
  mine.remarks = "mine";

  // Logging in between is no edit of the user.
  ASSERT_TRUE(StampLastLoggedIn(*users_, "CLERK"));
  // 1 is CLERK's user number, so this edits the existing user.
  ASSERT_TRUE(SaveUser(*users_, mine, 1, kAdministration, &as_read).ok());

  ASSERT_TRUE(Goto("CLERK"));
  const db::Record second_read = users_->record();
  UserForm theirs = FormFromRecord(second_read);
  theirs.last_name = "Theirs";
  ASSERT_TRUE(SaveUser(*users_, theirs, 1, kAdministration, &second_read).ok());
  mine.remarks = "mine again";
  auto refused = SaveUser(*users_, mine, 1, kAdministration, &second_read);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), kChangedByAnotherUser);
  ASSERT_TRUE(Goto("CLERK"));
  EXPECT_EQ(users_->AsString("LastName"), "Theirs");
  EXPECT_EQ(users_->AsString("Remarks"), "mine");
}

// RecheckLogin reads the user again: raised rights apply at once, and a changed password logs the
// state out with level 0 and an empty ID.
TEST_P(UsersTest, LoginStateIsRecheckedAtEveryGate) {
  LoginState state;
  const auto now = db::Now();
  ASSERT_EQ(LogIn(state, *users_, "clerk", "Secret1", now), LoginCode::kValid);
  EXPECT_EQ(state.user_id, "CLERK");
  EXPECT_EQ(state.rights_level, kManageVouchers);
  EXPECT_EQ(state.login_time, now);
  EXPECT_EQ(RecheckLogin(state, *users_), LoginCode::kValid);

  // An administrator raises the clerk's rights: the next gate sees them.
  UserForm form;
  ASSERT_TRUE(Goto("CLERK"));
  form = FormFromRecord(users_->record());
  form.rights = TickRight(form.rights, Right::kAccounts, true);
  ASSERT_TRUE(SaveUser(*users_, form, 1, kAdministration).ok());
  EXPECT_EQ(RecheckLogin(state, *users_), LoginCode::kValid);
  EXPECT_EQ(state.rights_level, kManageAccounts);

  // A new password ends the login.
  form.password = "Changed2";
  form.password_changed = true;
  ASSERT_TRUE(SaveUser(*users_, form, 1, kAdministration).ok());
  EXPECT_EQ(RecheckLogin(state, *users_), LoginCode::kWrongPassword);
  EXPECT_FALSE(state.LoggedIn());
  EXPECT_EQ(state.rights_level, 0);
  EXPECT_EQ(state.user_id, "");

  // A disabled user's login leaves the state logged out.
  EXPECT_EQ(LogIn(state, *users_, "gone", "bye", now), LoginCode::kDisabled);
  EXPECT_FALSE(state.LoggedIn());
}

// EnforceRights returns whether the level reaches the one required. Below it the mode drops to
// browse and one warning is recorded, e.g. the clerk's level 2 against kManageAccounts.
TEST_P(UsersTest, EnforceRightsTurnsTheModeToBrowseBelowTheLevel) {
  RecordedMessages messages;
  TableMode mode = TableMode::tmEdit;
  EXPECT_TRUE(EnforceRights(mode, kManageAccounts, CheckLogin(*users_, "bookkeeper", "ledger").rights_level, messages));
  EXPECT_EQ(mode, TableMode::tmEdit);
  EXPECT_TRUE(messages.log.empty());

  EXPECT_FALSE(EnforceRights(mode, kManageAccounts, CheckLogin(*users_, "clerk", "Secret1").rights_level, messages));
  EXPECT_EQ(mode, TableMode::tmBrowse);
  EXPECT_EQ(messages.Texts(RecordedMessages::Entry::kWarning),
            std::vector<std::string>{"You don't have sufficient rights to modify these data\n"
                                     "please consult your system administrator to alter your rights.\n\n"
                                     "Table state changed to browse only."});
}

// Saving trims and upper-cases the ID, so "  Nina " becomes NINA. It also fills an empty backup
// path with the default folder, stores a hash of the password, and gives a new user one above the
// highest number: 4, after 0 to 3.
TEST_P(UsersTest, SavingAUserFollowsTheEditorsRules) {
  UserForm form = NewUserForm();
  form.user_id = "  Nina ";
  form.last_name = "Hansen";
  form.password = "Pw";
  form.backup_path = "";
  form.rights = TickRight({}, Right::kBrowse, true);

  // Refused because the saving user is below administration, even though the form is valid.
  auto refused = SaveUser(*users_, form, std::nullopt, kManageAccounts);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "You must have administrator rights\nto add or edit users.");

  auto saved = SaveUser(*users_, form, std::nullopt, kAdministration);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(*saved, 4) << "one above the highest number";
  ASSERT_TRUE(Goto("NINA"));
  EXPECT_EQ(users_->AsString("UserID"), "NINA");
  EXPECT_EQ(users_->AsString("BackupPath"), DefaultBackupFolder());
  EXPECT_EQ(users_->AsInt("Expired"), 0);
  const std::string hash = users_->AsString("Password");
  EXPECT_TRUE(VerifyPassword(hash, "Pw"));

  // Validation errors follow: a duplicate ID on adding, a new ID for the existing user 3, and a
  // last name of 26 characters.
  form.user_id = "CLERK";
  EXPECT_EQ(SaveUser(*users_, form, std::nullopt, kAdministration).error(),
            "User ID already exists, please select another ID");
  form.user_id = "renamed";
  EXPECT_EQ(SaveUser(*users_, form, 3, kAdministration).error(), "The user ID of an existing user cannot be changed");
  // Lower case is accepted here, since user 4's stored ID is NINA.
  form.user_id = "nina";
  form.last_name = std::string(26, 'x');
  EXPECT_EQ(SaveUser(*users_, form, 4, kAdministration).error(), "Name is longer than 25 characters");

  // Editing without touching the password keeps the stored hash.
  form.last_name = "Berg";
  // An empty password keeps the stored hash, and a disabled user is stored with kDisabledMarker in
  // Expired.
  form.password = "";
  form.expired = true;
  ASSERT_TRUE(SaveUser(*users_, form, 4, kAdministration).ok());
  ASSERT_TRUE(Goto("NINA"));
  EXPECT_EQ(users_->AsString("Password"), hash);
  EXPECT_EQ(users_->AsString("LastName"), "Berg");
  EXPECT_EQ(users_->AsInt("Expired"), kDisabledMarker);
}

// ADMIN keeps administration even when saved with no rights ticked. With GONE disabled, ADMIN is
// the only active administrator and cannot be disabled.
TEST_P(UsersTest, AdministratorRightsAreProtected) {
  ASSERT_TRUE(Goto("ADMIN"));
  UserForm admin = FormFromRecord(users_->record());
  admin.rights = {};
  ASSERT_TRUE(SaveUser(*users_, admin, 0, kAdministration).ok());
  EXPECT_EQ(CheckLogin(*users_, "admin", "vomek").rights_level, kAdministration) << "ADMIN keeps its rights";

  // The only active administrator cannot be disabled.
  admin.expired = true;
  EXPECT_EQ(SaveUser(*users_, admin, 0, kAdministration).error(),
            "At least one active user must keep administrator rights");
  EXPECT_EQ(CheckLogin(*users_, "admin", "vomek").code, LoginCode::kValid);
}

TEST_P(UsersTest, UserListAndLastLogin) {
  ASSERT_TRUE(Goto("BOOKKEEPER"));
  users_->Delete();
  // Deleting BOOKKEEPER leaves an empty entry at its number 2, and the next number is still 4, one
  // past the highest left.
  EXPECT_EQ(ReadUserList(*users_), (std::vector<std::string>{"ADMIN", "CLERK", "", "GONE"}));
  EXPECT_EQ(*NextUserNumber(*users_), 4);

  // The ID matches in any case, and an unknown ID returns false.
  ASSERT_TRUE(StampLastLoggedIn(*users_, "clerk"));
  ASSERT_TRUE(Goto("CLERK"));
  EXPECT_FALSE(users_->IsNull("LastLoggedIn"));
  EXPECT_FALSE(StampLastLoggedIn(*users_, "nobody"));
}

QV_ON_EVERY_BACKEND(UsersTest);

}  // namespace
}  // namespace qv::accounting
