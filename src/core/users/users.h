#pragma once
// Users of an accounting (`tblUser`): rights levels, login, the rights check
// of editors, the first administrator and the rules of the user editor.
// Every function here works on the users table cursor it is given; none of
// them needs a window. Rights are enforced here, not only in windows.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/messages.h"
#include "db/table.h"
#include "users/table_mode.h"

namespace qv::accounting {

// `Expired` value of a disabled user.
inline constexpr int kDisabledMarker = 9253;
// Rights levels of a user, from "No access" to "Administration".
inline constexpr int kNoAccess = 0;
inline constexpr int kBrowseOnly = 1;
inline constexpr int kManageVouchers = 2;
inline constexpr int kManageAccounts = 3;
inline constexpr int kAdministration = 4;
// The first administrator: number 0, id "ADMIN"; its password comes from a
// setting whose default is kDefaultAdminPassword.
inline constexpr int kFirstAdminNo = 0;
inline constexpr std::string_view kFirstAdminId = "ADMIN";
inline constexpr std::string_view kDefaultAdminPassword = "vomek";
inline constexpr int kMaxUserNo = 255;  // `No` is one byte

// The four rights flags of a user (`RightsAdmin`, `RightsAccounts`,
// `RightsVouchers`, `RightsBrowse`).
struct UserRights {
  bool admin = false;
  bool accounts = false;
  bool vouchers = false;
  bool browse = false;
  bool operator==(const UserRights&) const = default;
};

// Level 4..1 for the highest flag set, 0 for none or a disabled user.
int RightsLevel(const UserRights& rights, bool disabled = false);
// Rights level of the users table's current record.
int RightsLevelOf(const db::Record& user);
// "Administration", "Manage accounts and dimensions", "Manage vouchers",
// "Browse only", "No access"; "No access" for a level out of range.
const std::string& RightsLevelText(int level);
// "r" for a set flag in the grid of users, else "".
std::string RightsFlagText(bool set);

enum class LoginCode : int { kValid = 0, kNoUserId = 1, kUnknownUser = 2, kWrongPassword = 3, kDisabled = 4 };

// The error text the login dialog shows for a failed check ("" for kValid).
std::string LoginErrorText(LoginCode code);

struct LoginCheck {
  LoginCode code = LoginCode::kNoUserId;
  int rights_level = 0;  // 0 unless the check is valid
  int user_no = -1;      // the user's `No` when valid, else -1
  std::string user_id;   // upper case: the stored id when found, else the typed one
  // The stored `Password` seen by a valid check; a later RecheckLogin
  // compares against it, so a changed password ends the login.
  std::string credential_stamp;
};

// Checks a user id and typed password against the users table. A closed table
// is opened (at most two tries; failing gives kNoUserId) and closed again
// afterwards. The id is looked up on "idxUser" without regard to case.
// Order of results: empty id 1, unknown id 2, wrong password 3, disabled 4.
LoginCheck CheckLogin(db::Table& users, std::string_view user_id, std::string_view typed_password);

// Who is logged in. Nobody (user_no -1, level 0) at start and after LogOff.
struct LoginState {
  std::string user_id;  // upper case
  int rights_level = 0;
  int user_no = -1;
  std::optional<db::DateTime> login_time;
  std::string credential_stamp;

  bool LoggedIn() const { return user_no >= 0; }
  void LogOff();
};

// Runs CheckLogin; on success fills the state with the login time `now`,
// otherwise logs the state off. Returns the check's code.
LoginCode LogIn(LoginState& state, db::Table& users, std::string_view user_id, std::string_view typed_password,
                db::DateTime now);
// The check of every gate after a login: the user must still exist with the
// same stored password and not be disabled; the rights level is read again.
// Logs the state off and returns the failing code otherwise (kNoUserId when
// nobody is logged in or the table cannot be opened).
LoginCode RecheckLogin(LoginState& state, db::Table& users);

// The warning of EnforceRights (and of every store refused for want of rights).
const std::string& RightsWarningText();

// When `current_level` is below `required_level`: warns with the browse-only
// text and turns `mode` to tmBrowse. True when the rights suffice.
bool EnforceRights(TableMode& mode, int required_level, int current_level, Messages& messages);

// Inserts the first administrator (No 0, "ADMIN", all four rights, the hash
// of `plain_password`) when the users table is empty. Opens a closed table
// and closes it again. True when it was inserted.
bool EnsureFirstAdministrator(db::Table& users, std::string_view plain_password);

// User ids by user number: entry n is the id of the user with `No` n, "" for
// a number no user has. Reads in `No` order; leaves the index on "idxNo".
std::vector<std::string> ReadUserList(db::Table& users);

// Replaces every password still stored as plain text by its hash. Returns
// how many were replaced. The table must be open.
int HashPlainPasswords(db::Table& users);

// Sets `LastLoggedIn` of the user to now. Opens a closed table and closes it
// again. False when the user is not found.
bool StampLastLoggedIn(db::Table& users, std::string_view user_id);
// The user's backup folder (`BackupPath`), DefaultBackupFolder() when the
// user has none or is not found.
std::string BackupFolderOf(db::Table& users, std::string_view user_id);

// --- the user editor's rules ---

enum class Right { kAdmin, kAccounts, kVouchers, kBrowse };
// Ticking a rights box also ticks the lower ones; unticking changes only that box.
UserRights TickRight(UserRights rights, Right right, bool ticked);
// The warning shown when "Expired" is ticked on a user with administrator
// rights; nullopt when no warning is due.
std::optional<std::string> ExpireWarning(const UserRights& rights, bool expired_ticked);

// What the user editor edits. `password` is the typed text; when
// `password_changed` is false the stored hash is kept.
struct UserForm {
  std::string user_id;
  std::string first_name;
  std::string last_name;
  std::string password;
  bool password_changed = false;
  std::string backup_path;
  std::string alt_backup_path;
  std::string filter_def_path;
  std::string remarks;
  UserRights rights;
  bool expired = false;
};

// The form for a new user: no rights, backup path DefaultBackupFolder().
UserForm NewUserForm();
// The form filled from the users table's current record (password untouched).
UserForm FormFromRecord(const db::Record& user);
// Highest `No` + 1 (0 for an empty table); an error when 255 is taken.
Result<int> NextUserNumber(db::Table& users);

// Stores a user from the editor. `editing_no` is the `No` of the edited user,
// nullopt for a new one. Only `current_level` 4 may add or edit users. The id
// is upper-cased and must be unique; an existing user's id cannot change and
// the rights of "ADMIN" stay as stored. An empty backup path becomes DefaultBackupFolder(),
// `Expired` is 9253 when expired else 0, a changed password is stored hashed.
// New users get NextUserNumber. Returns the user's `No`. The table must be open.
// The store runs in one transaction under the users' lock. `as_read` is the
// edited user's record as the editor read it: when another workstation has
// changed (other than by logging in) or deleted that user since, nothing is
// stored and kChangedByAnotherUser is answered.
Result<int> SaveUser(db::Table& users, const UserForm& form, std::optional<int> editing_no, int current_level,
                     const db::Record* as_read = nullptr);

// The refusal of a store whose record another workstation changed or deleted
// after it was read into the editor.
inline constexpr std::string_view kChangedByAnotherUser =
    "The record was changed by another user. Reload it and apply your change again.";

}  // namespace qv::accounting
