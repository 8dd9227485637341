/*
 * Manages the users table behind login, rights and the user editor. All reads and writes go
 * through a db::Table cursor. UsersVisit opens a closed table for a single call and restores it
 * afterwards; functions without a visit expect an open table and leave its index changed. A login
 * keeps the user's stored password hash as a credential stamp, and RecheckLogin compares that
 * stamp to log off a user whose password, record or status changed. SaveUser takes a transaction
 * and an update lock before validating and writing.
 */
#include "users/users.h"

#include <array>
#include <tuple>

#include "base/error.h"
#include "base/settings.h"
#include "base/text.h"
#include "fmt/format.h"
#include "users/passwords.h"

namespace qv::accounting {
namespace {

const char* const kIdField = "UserID";
// Open attempts before giving up; with must_open, the last failure is rethrown.
constexpr int kOpenTries = 2;

// Opens a closed users table for one operation (at most two tries) and puts
// it back as it was: closed again, or open on its former index.
class UsersVisit {
 public:
  // With `must_open`, a table that cannot be opened throws its engine error.
  explicit UsersVisit(db::Table& users, bool must_open = false) : users_(users), was_open_(users.active()) {
    // An open table is left open, and only its index is remembered for the destructor.
    if (was_open_) {
      previous_index_ = users.index_name();
      return;
    }
    for (int i = 0; i < kOpenTries && !users.active(); ++i) {
      try {
        users.Open();
      } catch (const EngineError&) {
        // A second try rides out a table briefly held by another workstation.
        if (must_open && i + 1 == kOpenTries) throw;
      }
    }
  }
  // Closes only a table this visit opened; otherwise it restores the remembered index if a lookup
  // changed it.
  ~UsersVisit() {
    // Putting the cursor back must not turn a finished check into a failure.
    try {
      if (!was_open_) {
        if (users_.active()) users_.Close();
      } else if (users_.active() && users_.index_name() != previous_index_) {
        users_.SetIndex(previous_index_);
      }
    } catch (const EngineError&) {
    }
  }
  bool ok() const { return users_.active(); }
  UsersVisit(const UsersVisit&) = delete;
  UsersVisit& operator=(const UsersVisit&) = delete;

 private:
  db::Table& users_;
  bool was_open_;
  std::string previous_index_;
};

// Leaves the cursor on the first match under idxUser, looking the id up upper-cased.
bool FindUser(db::Table& users, std::string_view user_id) {
  users.SetIndex("idxUser");
  return users.FindKey({db::Value(text::Upper(user_id))});
}

// A user counts as disabled only when Expired equals kDisabledMarker; any other number means
// active.
bool IsDisabled(const db::Record& user) { return user.AsInt("Expired") == kDisabledMarker; }

UserRights RightsOf(const db::Record& user) {
  return {user.AsBool("RightsAdmin"), user.AsBool("RightsAccounts"), user.AsBool("RightsVouchers"),
          user.AsBool("RightsBrowse")};
}

void SetRights(db::Table& users, const UserRights& r) {
  users.Set("RightsAdmin", r.admin);
  users.Set("RightsAccounts", r.accounts);
  users.Set("RightsVouchers", r.vouchers);
  users.Set("RightsBrowse", r.browse);
}

// A hash cut to a narrow field would lock the user out for good.
std::string PasswordHashFor(const db::Table& users, std::string_view plain) {
  // The hash is computed first and then checked against the field width, so a too-narrow field
  // throws before any record is touched.
  std::string hash = HashPassword(plain);
  const auto* field = users.def().Field("Password");
  if (!field || field->size < static_cast<int>(hash.size()))
    throw EngineError(engine_code::kGeneral, "The Password field of " + users.name() + " cannot hold a password hash");
  return hash;
}

// Width is counted in characters through text::Length, not bytes. A field missing from the
// definition skips the width check but not the control-character check, which refuses any byte
// below 0x20, such as a tab or newline.
Result<void> CheckWidth(const db::Table& users, const char* field, const char* label, const std::string& value) {
  const auto* def = users.def().Field(field);
  if (def && text::Length(value) > static_cast<size_t>(def->size))
    return Error{fmt::format("{} is longer than {} characters", label, def->size)};
  for (char c : value)
    if (static_cast<unsigned char>(c) < 0x20) return Error{fmt::format("{} holds a control character", label)};
  return Ok();
}

Result<void> CheckForm(const db::Table& users, const UserForm& form, const std::string& id) {
  // The id arrives trimmed and upper-cased, so a blank id stops here before any width check.
  if (id.empty()) return Error{"Please type a user ID"};
  const std::array<std::tuple<const char*, const char*, const std::string*>, 7> fields{{
      {kIdField, "User ID", &id},
      {"FirstName", "Forename", &form.first_name},
      {"LastName", "Name", &form.last_name},
      {"BackupPath", "Backup path", &form.backup_path},
      {"AltBackupPath", "Alternate backup path", &form.alt_backup_path},
      {"FilterDefPath", "Report filter defs. path", &form.filter_def_path},
      {"Remarks", "Remarks", &form.remarks},
  }};
  for (const auto& [field, label, value] : fields)
    if (auto r = CheckWidth(users, field, label, *value); !r) return r;
  return Ok();
}

// True when another user than `own_no` has the id.
bool IdTaken(db::Table& users, const std::string& id, std::optional<int> own_no) {
  if (!FindUser(users, id)) return false;
  // Walks every record with the same id, ignoring case. While user 3 is being edited, a match
  // whose No is 3 is skipped, and any other match counts as taken.
  for (; !users.Eof() && text::EqualsNoCase(users.AsString(kIdField), id); users.Next())
    if (!own_no || users.AsInt("No") != *own_no) return true;
  return false;
}

// True when some active user other than `except_no` has administrator rights.
bool OtherActiveAdministrator(db::Table& users, std::optional<int> except_no) {
  users.SetIndex("idxNo");
  // A full scan by number. Disabled administrators do not count, because RightsLevelOf gives them
  // no access.
  for (users.First(); !users.Eof(); users.Next())
    if ((!except_no || users.AsInt("No") != *except_no) && RightsLevelOf(users.record()) == kAdministration)
      return true;
  return false;
}

void WriteForm(db::Table& users, const UserForm& form, const std::string& id, bool keep_rights) {
  users.Set(kIdField, id);
  users.Set("FirstName", form.first_name);
  users.Set("LastName", form.last_name);
  // An empty backup path is stored as the default folder.
  users.Set("BackupPath", form.backup_path.empty() ? DefaultBackupFolder() : form.backup_path);
  users.Set("AltBackupPath", form.alt_backup_path);
  users.Set("FilterDefPath", form.filter_def_path);
  users.Set("Remarks", form.remarks);
  if (!keep_rights) SetRights(users, form.rights);
  users.Set("Expired", std::int64_t{form.expired ? kDisabledMarker : 0});
  users.Set("LastModified", db::Now());
}

}  // namespace

// The highest ticked right decides and disabling overrides all, so accounts and vouchers ticked
// without admin give kManageAccounts.
int RightsLevel(const UserRights& r, bool disabled) {
  if (disabled) return kNoAccess;
  if (r.admin) return kAdministration;
  if (r.accounts) return kManageAccounts;
  if (r.vouchers) return kManageVouchers;
  if (r.browse) return kBrowseOnly;
  return kNoAccess;
}

int RightsLevelOf(const db::Record& user) { return RightsLevel(RightsOf(user), IsDisabled(user)); }

const std::string& RightsLevelText(int level) {
  static const std::array<std::string, 5> texts{"No access", "Browse only", "Manage vouchers",
                                                "Manage accounts and dimensions", "Administration"};
  // A level out of range reads as the first text.
  if (level < 0 || level >= static_cast<int>(texts.size())) return texts[0];
  return texts[level];
}

std::string RightsFlagText(bool set) { return set ? "r" : ""; }

std::string LoginErrorText(LoginCode code) {
  switch (code) {
    case LoginCode::kValid: return {};
    case LoginCode::kNoUserId: return "An empty UserID is not recommended!";
    case LoginCode::kUnknownUser: return "This user ID doesn't exist!";
    case LoginCode::kWrongPassword: return "Password not recognized!";
    case LoginCode::kDisabled: return "This user ID has been disabled\nby the administrator!";
  }
  return {};
}

// user_id is the upper-cased input until a match replaces it with the stored id. An empty id or a
// table that cannot be opened keeps LoginCheck's default code. The password is checked before the
// disabled flag, so a disabled user with a wrong password gets kWrongPassword.
LoginCheck CheckLogin(db::Table& users, std::string_view user_id, std::string_view typed_password) {
  LoginCheck check;
  check.user_id = text::Upper(user_id);
  if (user_id.empty()) return check;
  UsersVisit visit(users);
  if (!visit.ok()) return check;
  if (!FindUser(users, user_id)) {
    check.code = LoginCode::kUnknownUser;
    return check;
  }
  const auto& user = users.record();
  if (!VerifyPassword(user.AsString("Password"), typed_password)) {
    check.code = LoginCode::kWrongPassword;
    return check;
  }
  if (IsDisabled(user)) {
    check.code = LoginCode::kDisabled;
    return check;
  }
  check.code = LoginCode::kValid;
  check.user_no = static_cast<int>(user.AsInt("No"));
  check.user_id = text::Upper(user.AsString(kIdField));
  check.rights_level = RightsLevelOf(user);
  // The stored hash is kept as a stamp so that RecheckLogin can notice a changed password.
  check.credential_stamp = user.AsString("Password");
  return check;
}

void LoginState::LogOff() { *this = LoginState{}; }

LoginCode LogIn(LoginState& state, db::Table& users, std::string_view user_id, std::string_view typed_password,
                db::DateTime now) {
  auto check = CheckLogin(users, user_id, typed_password);
  // The old login is dropped first, so a failed attempt leaves no one logged in.
  state.LogOff();
  if (check.code != LoginCode::kValid) return check.code;
  state.user_id = check.user_id;
  state.rights_level = check.rights_level;
  state.user_no = check.user_no;
  state.login_time = now;
  state.credential_stamp = check.credential_stamp;
  return check.code;
}

LoginCode RecheckLogin(LoginState& state, db::Table& users) {
  // A state that is not logged in, or a table that will not open, ends as kNoUserId.
  LoginCode code = LoginCode::kNoUserId;
  if (state.LoggedIn()) {
    UsersVisit visit(users);
    if (!visit.ok()) {
      code = LoginCode::kNoUserId;
    } else if (!FindUser(users, state.user_id)) {
      code = LoginCode::kUnknownUser;
    } else if (users.AsString("Password") != state.credential_stamp) {
      code = LoginCode::kWrongPassword;
    } else if (IsDisabled(users.record())) {
      code = LoginCode::kDisabled;
    } else {
      // On success, rights and number are refreshed from the stored record.
      state.rights_level = RightsLevelOf(users.record());
      state.user_no = static_cast<int>(users.AsInt("No"));
      return LoginCode::kValid;
    }
  }
  state.LogOff();
  return code;
}

const std::string& RightsWarningText() {
  static const std::string text =
      "You don't have sufficient rights to modify these data\n"
      "please consult your system administrator to alter your rights.\n\n"
      "Table state changed to browse only.";
  return text;
}

// When the level is too low, it warns through messages and forces the mode to browse.
bool EnforceRights(TableMode& mode, int required_level, int current_level, Messages& messages) {
  if (current_level >= required_level) return true;
  messages.Warning(RightsWarningText());
  mode = TableMode::tmBrowse;
  return false;
}

bool EnsureFirstAdministrator(db::Table& users, std::string_view plain_password) {
  // must_open makes an unopenable table throw instead of returning false. Only an empty table gets
  // the first administrator, so repeated calls add it once.
  UsersVisit visit(users, true);
  if (!users.IsEmpty()) return false;
  // The hash is computed before Append, so a throw leaves no half-filled record.
  const std::string hash = PasswordHashFor(users, plain_password);
  users.Append();
  users.Set("No", std::int64_t{kFirstAdminNo});
  users.Set(kIdField, std::string(kFirstAdminId));
  users.Set("Password", hash);
  SetRights(users, {true, true, true, true});
  users.Set("Expired", std::int64_t{0});
  users.Set("DateAdded", db::Now());
  users.Set("LastModified", db::Now());
  users.Post();
  return true;
}

std::vector<std::string> ReadUserList(db::Table& users) {
  std::vector<std::string> list;
  users.SetIndex("idxNo");
  for (users.First(); !users.Eof(); users.Next()) {
    auto no = users.AsInt("No");
    if (no < 0 || no > kMaxUserNo) continue;
    // The list is indexed by user number. Numbers not in use stay empty strings, and numbers
    // outside 0 to kMaxUserNo are skipped.
    if (list.size() <= static_cast<size_t>(no)) list.resize(no + 1);
    list[no] = text::Upper(users.AsString(kIdField));
  }
  return list;
}

int HashPlainPasswords(db::Table& users) {
  int replaced = 0;
  users.SetIndex("idxNo");
  // Needs an open table. Each plain-text password is replaced by a hash of that same text, so
  // users keep logging in with the password they had.
  for (users.First(); !users.Eof(); users.Next()) {
    std::string stored = users.AsString("Password");
    if (IsPasswordHash(stored)) continue;
    const std::string hash = PasswordHashFor(users, stored);
    users.Edit();
    users.Set("Password", hash);
    users.Post();
    ++replaced;
  }
  return replaced;
}

bool StampLastLoggedIn(db::Table& users, std::string_view user_id) {
  UsersVisit visit(users, true);
  // Sets LastLoggedIn, the one field that ChangedSinceRead ignores.
  if (user_id.empty() || !FindUser(users, user_id)) return false;
  users.Edit();
  users.Set("LastLoggedIn", db::Now());
  users.Post();
  return true;
}

std::string BackupFolderOf(db::Table& users, std::string_view user_id) {
  UsersVisit visit(users, false);
  if (visit.ok() && !user_id.empty() && FindUser(users, user_id)) {
    auto folder = users.AsString("BackupPath");
    // A folder made only of spaces counts as unset; otherwise the untrimmed text is returned.
    if (!text::Trim(folder).empty()) return folder;
  }
  return DefaultBackupFolder();
}

// Unticking clears only that right, while ticking also ticks every lower one, so ticking kAccounts
// sets accounts, vouchers and browse.
UserRights TickRight(UserRights r, Right right, bool ticked) {
  if (!ticked) {
    switch (right) {
      case Right::kAdmin: r.admin = false; break;
      case Right::kAccounts: r.accounts = false; break;
      case Right::kVouchers: r.vouchers = false; break;
      case Right::kBrowse: r.browse = false; break;
    }
    return r;
  }
  // Each case falls through to tick the lower rights as well.
  switch (right) {
    case Right::kAdmin: r.admin = true; [[fallthrough]];
    case Right::kAccounts: r.accounts = true; [[fallthrough]];
    case Right::kVouchers: r.vouchers = true; [[fallthrough]];
    case Right::kBrowse: r.browse = true; break;
  }
  return r;
}

std::optional<std::string> ExpireWarning(const UserRights& rights, bool expired_ticked) {
  // Warns only when an administrator is being marked expired.
  if (!expired_ticked || !rights.admin) return std::nullopt;
  return std::string(
      "Make sure you do not disable ALL users\nwith administrator's rights.\n\n"
      "Then NOONE will be able to reopen the\nAccounts Setup software!");
}

UserForm NewUserForm() {
  UserForm form;
  form.backup_path = DefaultBackupFolder();
  return form;
}

UserForm FormFromRecord(const db::Record& user) {
  UserForm form;
  form.user_id = user.AsString(kIdField);
  form.first_name = user.AsString("FirstName");
  form.last_name = user.AsString("LastName");
  form.backup_path = user.AsString("BackupPath");
  form.alt_backup_path = user.AsString("AltBackupPath");
  form.filter_def_path = user.AsString("FilterDefPath");
  form.remarks = user.AsString("Remarks");
  form.rights = RightsOf(user);
  form.expired = IsDisabled(user);
  return form;
}

Result<int> NextUserNumber(db::Table& users) {
  users.SetIndex("idxNo");
  users.Last();
  // Eof and Bof together mean an empty table, which starts numbering at 0. Otherwise the highest
  // number plus one is used, so numbers below the highest are never handed out again.
  if (users.Eof() && users.Bof()) return 0;
  auto next = users.AsInt("No") + 1;
  if (next > kMaxUserNo) return Error{fmt::format("No user number is free: {} is the highest", kMaxUserNo)};
  return static_cast<int>(next);
}

namespace {

// True when the stored user differs from the record the editor read in any
// field but the time of the last login, which logging in writes.
bool ChangedSinceRead(const db::Record& stored, const db::Record& as_read) {
  const auto& fields = stored.def().fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    // This field is skipped so that a login between reading and saving does not block the save.
    if (fields[i].name == "LastLoggedIn") continue;
    if (stored.At(static_cast<int>(i)) != as_read.At(static_cast<int>(i))) return true;
  }
  return false;
}

Result<int> SaveUserLocked(db::Table& users, const UserForm& form, std::optional<int> editing_no,
                           const db::Record* as_read) {
  // Trimmed and upper-cased before any check, so " bob " is stored as "BOB".
  const std::string id = text::Upper(text::Trim(form.user_id));
  if (auto r = CheckForm(users, form, id); !r) return Error{r.error()};
  // An edited user may keep its own id, because IdTaken skips editing_no.
  if (IdTaken(users, id, editing_no)) return Error{"User ID already exists, please select another ID"};

  bool keep_rights = false;
  if (editing_no) {
    users.SetIndex("idxNo");
    // A vanished record is reported as a change by another user when the editor supplied what it
    // read.
    if (!users.FindKey({db::Value(std::int64_t{*editing_no})})) {
      if (as_read) return Error{std::string(kChangedByAnotherUser)};
      return Error{fmt::format("User number {} no longer exists", *editing_no)};
    }
    if (as_read && ChangedSinceRead(users.record(), *as_read)) return Error{std::string(kChangedByAnotherUser)};
    if (!text::EqualsNoCase(users.AsString(kIdField), id))
      return Error{"The user ID of an existing user cannot be changed"};
    // The first administrator's rights stay as stored, whatever the form says.
    keep_rights = text::EqualsNoCase(id, kFirstAdminId);
  }
  const UserRights rights = keep_rights ? RightsOf(users.record()) : form.rights;
  // A save that would leave no active administrator is refused, and the user being edited does not
  // count as the other one.
  if (editing_no && RightsLevel(rights, form.expired) != kAdministration &&
      !OtherActiveAdministrator(users, editing_no))
    return Error{"At least one active user must keep administrator rights"};

  std::optional<std::string> hash;
  // A new user always gets a hash, and an edited one only when the password was changed in the
  // form.
  if (!editing_no || form.password_changed) hash = PasswordHashFor(users, form.password);
  int no = 0;
  if (editing_no) {
    no = *editing_no;
    // IdTaken and OtherActiveAdministrator moved the cursor and index, so the record is found
    // again before Edit.
    users.SetIndex("idxNo");
    users.FindKey({db::Value(std::int64_t{no})});
    users.Edit();
  } else {
    auto next = NextUserNumber(users);
    if (!next) return next;
    no = *next;
    users.Append();
    users.Set("No", std::int64_t{no});
    users.Set("DateAdded", db::Now());
  }
  WriteForm(users, form, id, keep_rights);
  if (hash) users.Set("Password", *hash);
  users.Post();
  return no;
}

}  // namespace

Result<int> SaveUser(db::Table& users, const UserForm& form, std::optional<int> editing_no, int current_level,
                     const db::Record* as_read) {
  // Rights are checked before any transaction or lock is taken.
  if (current_level < kAdministration) return Error{"You must have administrator rights\nto add or edit users."};
  db::Transaction tx(users.database());
  // Every store of a user waits here, so the comparison below and the write
  // see the same stored record and two new users never get one number.
  users.database().LockForUpdate("users");
  auto saved = SaveUserLocked(users, form, editing_no, as_read);
  // Only a successful save is committed; an error returns without Commit.
  if (saved) tx.Commit();
  return saved;
}

}  // namespace qv::accounting
