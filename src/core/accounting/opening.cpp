/*
 * Switches the module to an accounting and back out of it. The gate calls CheckAccountingTables,
 * which saves the old state and sets the prefix, then OfferToCreateTables, then OpenAccounting,
 * which opens tables, reads tblSave into acc.state and seeds empty registers. acc.state is the
 * working copy and acc.stored_state is what was last read or written. SaveAccountingState compares
 * the two so that it writes only what changed on this workstation. CloseAccounting saves once more
 * and closes every table.
 */
#include "accounting/opening.h"

#include <algorithm>

#include "accounting/codes.h"
#include "accounting/period_lock.h"
#include "accounting/upgrade.h"
#include "base/text.h"
#include "catalogue/catalogue.h"
#include "fmt/format.h"

namespace qv::accounting {
namespace {

// The date key of every seeded opening rate, searched together with the currency index on
// idxCurr_Date.
constexpr int kFirstOfJanuary = 1 * 256 + 1;

// Records stamped before anybody logged in carry the first administrator's number.
int StampUser(const Accounting& acc) { return std::max(0, acc.login.user_no); }

std::string DisplayName(const std::string& table_name) {
  // The catalogue entry is found by the table name's last character. An unknown letter shows the
  // raw name.
  const auto* entry = catalogue::ByLetter(table_name.back());
  return entry ? entry->display_name : table_name;
}

void PrepareUsers(Accounting& acc) {
  auto& users = acc.table("tblUser");
  // A table that was closed is opened only for this work and closed again, so the caller's open
  // state is kept.
  bool was_open = users.active();
  if (!was_open) users.Open();
  EnsureFirstAdministrator(users, acc.first_admin_password);
  acc.user_list = ReadUserList(users);
  users.SetIndex("idxUser");
  if (!was_open) users.Close();
}

// The first edit of a single-record table creates its record.
void EditSingleRecord(db::Table& table) {
  table.First();
  // The table is left in Insert or Edit state, so the caller must Set and Post.
  if (table.IsEmpty()) table.Append();
  else table.Edit();
}

// Rebuilds acc.state for the current prefix. It first writes the year and default margin and paper
// into tblOption, then reads the colours, and then reads tblSave if it has a record.
void ReadSavedState(Accounting& acc) {
  auto& st = acc.state;
  // Nothing of an accounting opened earlier in the run may survive into this
  // one, least of all when its tblSave is still empty.
  st = SavedState{};
  st.year = YearFromPrefix(acc.prefix());

  auto& option = acc.table("tblOption");
  EditSingleRecord(option);
  option.Set("Year", std::int64_t{st.year});
  // A stored value below 1 is replaced: margin 10 and paper 2.
  if (option.AsInt("BottomMargin") < 1) option.Set("BottomMargin", std::int64_t{10});
  if (option.AsInt("ReportPaper") < 1) option.Set("ReportPaper", std::int64_t{2});
  option.Post();
  const char* colour_fields[] = {"RepStripeCol", "GridStripeCol", "GridBalanceCol", "GridDisabledCol"};
  for (int i = 0; i < 4; ++i) {
    long long c = option.AsInt(colour_fields[i]);
    // A colour of 0 counts as unset and takes the default of its slot.
    st.colours[i] = c != 0 ? c : SavedState::kDefaultColours[i];
  }

  auto& save = acc.table("tblSave");
  save.First();
  if (save.IsEmpty()) {
    // A new accounting shows the names in the language of the program's
    // texts when it is one of its two languages, so that names, headings and
    // captions agree; else the foreign names.
    const auto& profile = acc.profile();
    // Native names (0) are used only when the program language is the native one and differs from
    // the foreign one; every other case, including both languages being the same, takes 1.
    st.acc_lang = profile.native_language == st.prog_lang && profile.foreign_language != st.prog_lang ? 0 : 1;
    // With nothing read, the next SaveAccountingState treats the record as fresh and writes every
    // field.
    acc.stored_state.reset();
    return;
  }
  if (save.IsNull("LastModified")) st.last_modified.reset();
  else st.last_modified = std::get<db::DateTime>(save.Get("LastModified"));
  st.locked_until = static_cast<int>(save.AsInt("LockedUntil"));
  st.last_month = static_cast<int>(save.AsInt("LastMonth"));
  st.this_month = static_cast<int>(save.AsInt("ThisMonth"));
  st.updated_currency = static_cast<int>(save.AsInt("UpdatedCurrency"));
  st.acc_lang = static_cast<int>(save.AsInt("AccLang"));
  st.rep_lang = static_cast<int>(save.AsInt("RepLang"));
  st.prog_lang = static_cast<int>(save.AsInt("ProgLang"));
  st.backed_up = save.AsBool("BackedUp");
  st.current_budget = static_cast<int>(save.AsInt("CurrentBudget"));
  // The snapshot is taken before the budget defaults to 1. A stored 0 therefore differs from the
  // working 1, and the next save writes 1.
  acc.stored_state = st;
  if (st.current_budget == 0) st.current_budget = 1;
}

void SetWorkingIndexes(Accounting& acc) {
  static const std::pair<const char*, const char*> kIndexes[] = {
      {"tblTrans", "idxVNo"},     {"tblVoucher", "idxNo"},      {"tblQuickM", "idxNo"},
      {"tblQuickD", "idxNo"},     {"tblCostM", "idxNo"},        {"tblCostD", "idxNo"},
      {"tblAccount", "idxNo"},    {"tblAccGrp", "idxNo"},       {"tblBudgetD", "idxNo"},
      {"tblDebCrd", "idxNo"},     {"tblDebCrdGrp", "idxNo"},    {"tblDept", "idxNo"},
      {"tblDim1", "idxNo"},       {"tblDim2", "idxNo"},         {"tblDim3", "idxNo"},
      {"tblTransTxt", "idxText"}, {"tblBudgetM", "idxAllDims"}, {"tblCurrency", "idxCurr_Date"},
      {"tblUser", "idxUser"},     {"tblFavText", "idxSortNo"},
  };
  for (const auto& [component, index] : kIndexes) {
    auto& t = acc.table(component);
    // Only tables that take part in this accounting and are open get an index.
    if (acc.TakesPart(t) && t.active()) t.SetIndex(index);
  }
}

void SetGroupsOK(Accounting& acc) {
  auto& save = acc.table("tblSave");
  save.First();
  // A stored record that already has GroupsOK set is left untouched.
  if (!save.IsEmpty() && save.AsBool("GroupsOK")) return;
  EditSingleRecord(save);
  save.Set("GroupsOK", true);
  save.Post();
}

// Seeds a rate of 1.0 for each of the profile's first 21 currencies that has none on the opening
// date. It stops at the first blank code and answers one warning per seeded currency after index
// 0.
std::vector<std::string> SeedCurrencies(Accounting& acc) {
  std::vector<std::string> warnings;
  auto& rates = acc.table("tblCurrency");
  if (!rates.active()) return warnings;
  auto& services = acc.services();
  const auto& currencies = acc.profile().currencies;
  // Two workstations opening a new accounting at once seed it only once.
  db::Transaction tx(acc.database());
  // The numbers lock is taken inside the transaction, before any vacant number is read.
  acc.LockNumbers("rates");
  for (size_t i = 0; i < currencies.size() && i < 21; ++i) {
    if (text::Trim(currencies[i].code).empty()) break;
    const auto idx = static_cast<std::int64_t>(i);
    // A currency that already has an opening rate is skipped, so opening again adds nothing.
    if (services.FFKeyExist(rates, "idxCurr_Date", {idx, std::int64_t{kFirstOfJanuary}})) continue;
    const long long no = services.FFLastVacantNo(rates, "idxNo", 0, "No");
    rates.Append();
    rates.Set("No", std::int64_t{no});
    rates.Set("Idx", idx);
    rates.Set("Rate", 1.0);
    rates.Set("Date", std::int64_t{kFirstOfJanuary});
    services.StampRecord(rates, StampUser(acc), true);
    rates.Post();
    // Index 0 gets a rate without a warning; every later index that is seeded gets one.
    if (i > 0)
      warnings.push_back("The currency rate for " + currencies[i].code + " is now set to 1.0 by the program.\n\n" +
                         "Please enter the correct opening currency exchange rate\n" +
                         "before you start using the program.");
  }
  tx.Commit();
  return warnings;
}

void SeedDepartments(Accounting& acc) {
  auto& dept = acc.table("tblDept");
  const auto& seeds = acc.profile().departments;
  // Runs only on an empty, open, participating department table, and only when the profile has
  // seeds.
  if (!acc.TakesPart(dept) || !dept.active() || !dept.IsEmpty() || seeds.empty()) return;
  const bool alphanumeric = acc.profile().IsAlphanumeric(2);
  for (const auto& seed : seeds) {
    std::int32_t key = 0;
    if (alphanumeric) {
      // On a code level the key is the packed code and Code holds its unpacked text. On a numeric
      // level a key that does not parse is skipped.
      key = PackCode(seed.key);
    } else {
      auto n = text::ParseInt(seed.key);
      if (!n) continue;
      key = static_cast<std::int32_t>(*n);
    }
    // A seed whose key is already present, such as a repeated key in the profile, is not appended
    // twice.
    if (acc.services().FFKeyExist(dept, "idxNo", {std::int64_t{key}})) continue;
    dept.Append();
    dept.Set("No", std::int64_t{key});
    dept.Set("Code", alphanumeric ? UnpackCode(key) : std::to_string(key));
    dept.Set("NativeName", seed.native_name);
    dept.Set("ForeignName", seed.foreign_name);
    acc.services().StampRecord(dept, StampUser(acc), true);
    dept.Post();
  }
}

// The names are references into the profile's seed strings, so a GroupSeed must not outlive the
// profile data it was built from.
struct GroupSeed {
  int group_no;
  const std::string& native_name;
  const std::string& foreign_name;
  bool balance;
};

// Updates the group with the seed's number or appends it.
void SeedGroups(Accounting& acc, const char* component, const std::vector<GroupSeed>& seeds) {
  auto& groups = acc.table(component);
  // Seeding happens only on an open, empty table. FindKey therefore finds a record only when a
  // group number repeats in the seeds, and then the later seed overwrites the earlier one.
  if (!groups.active() || !groups.IsEmpty()) return;
  groups.SetIndex("idxNo");
  for (const auto& seed : seeds) {
    const bool existing = groups.FindKey({std::int64_t{seed.group_no}});
    if (existing) groups.Edit();
    else groups.Append();
    groups.Set("No", std::int64_t{seed.group_no});
    groups.Set("ParentNo", std::int64_t{-1});
    groups.Set("NativeName", seed.native_name);
    groups.Set("ForeignName", seed.foreign_name);
    groups.Set("Balance", seed.balance);
    // The last argument tells StampRecord whether the record is new.
    acc.services().StampRecord(groups, StampUser(acc), !existing);
    groups.Post();
  }
  // GroupsOK is set only when this call has seeded the table.
  SetGroupsOK(acc);
}

void SeedAllGroups(Accounting& acc) {
  std::vector<GroupSeed> account_groups, debcred_groups;
  for (const auto& g : acc.profile().account_groups)
    account_groups.push_back({g.group_no, g.native_name, g.foreign_name, g.balance});
  for (const auto& g : acc.profile().debcred_groups)
    debcred_groups.push_back({g.group_no, g.native_name, g.foreign_name, true});
  SeedGroups(acc, "tblAccGrp", account_groups);
  SeedGroups(acc, "tblDebCrdGrp", debcred_groups);
}

}  // namespace

TableCheck CheckAccountingTables(Accounting& acc, const std::string& prefix) {
  TableCheck check;
  // A refused prefix returns with checked false and changes nothing, not even the saved state.
  if (!IsValidPrefix(prefix)) return check;
  // The accounting open until now keeps its state before its tables close.
  SaveAccountingState(acc);
  acc.SetPrefix(prefix, acc.profile().dim_level_count);
  check.checked = true;
  check.in_use = catalogue::AccountingTableNames(prefix, acc.profile().dim_level_count);
  acc.last_checked_prefix = prefix;
  auto& db = acc.database();
  for (const auto& name : check.in_use) {
    try {
      db.ReadStructure(name);
    } catch (const EngineError& e) {
      if (e.code() == engine_code::kFileInUse) {
        acc.messages().Error("The data file " + name + " is in use by another application.\n" +
                             "Please close the other application and restart the accounting.");
        throw ProgramEnd("table file in use: " + name);
      }
      // Any engine error other than file-in-use counts the table as missing.
      check.missing.push_back(name);
    }
  }
  return check;
}

void CreateMissingTables(Accounting& acc, const std::vector<std::string>& names) {
  catalogue::CreateAccountingTables(acc.database(), acc.prefix(), names, false);
  // An empty list creates every table in use of the prefix instead.
  if (names.empty())
    catalogue::CreateAccountingTables(acc.database(), acc.prefix(),
                                      catalogue::AccountingTableNames(acc.prefix(), acc.dim_level_count()), false);
  // The users table is prepared after creation, so the first administrator exists before anybody
  // logs in.
  PrepareUsers(acc);
}

bool OfferToCreateTables(Accounting& acc, const TableCheck& check, const AccountingChoice& choice) {
  if (!check.checked) return false;
  // No missing table means true without any dialogue.
  if (check.missing.empty()) return true;
  auto& messages = acc.messages();
  std::string failed;
  for (const auto& name : check.missing) failed += DisplayName(name) + "\n";
  messages.Warning(
      "Did you select the proper organisation, office and year?\n\n"
      "If you are creating a NEW accounting\nyou SHOULD get this warning.\nContinue by clicking OK and then\n"
      "create the new tables.\n\nAnyhow, FYI: The following table(s),\ncould not be opened: \n\n" +
      failed);
  // Tables live inside the alias database, not in files of their own.
  const std::string folder = acc.database().Location();
  std::string question;
  // When every table is missing the question names the organisation, office and year. Otherwise it
  // lists the missing table names.
  if (check.AllMissing()) {
    question = fmt::format(
        "{}\nOffice: {}\nYear: {}\n\nNo database files exist for this accounting.\n\n"
        "File path (server related): {}, tables {}?\n\nSelect Yes to create tables, No to abort this operation.",
        choice.organisation_name, choice.office_name, choice.year, folder, acc.prefix());
  } else {
    std::string list;
    for (const auto& name : check.missing) list += name + "\n";
    question = fmt::format(
        "The following {} table(s) do(es) not exist:\n\n{}(Path: {})\n\n\n\n"
        "Select Yes to create the missing table(s)\nor No to quit program to investigate.",
        check.missing.size(), list, folder);
  }
  // Answering No returns false and creates nothing.
  if (!messages.Confirm(question)) return false;
  CreateMissingTables(acc, check.missing);
  return true;
}

OpenResult OpenAccounting(Accounting& acc) {
  OpenResult result;
  acc.services().OpenAllTables(acc.taking_part());

  auto& debcrd_groups = acc.table("tblDebCrdGrp");
  // A debtor/creditor group table without idxSorted is closed, upgraded and reopened before any
  // other step reads it.
  if (debcrd_groups.active() && !debcrd_groups.HasIndex("idxSorted")) {
    debcrd_groups.Close();
    UpgradeTable(acc, debcrd_groups, upgrade_reason::kIndexes);
    debcrd_groups.Open();
  }

  // The users are prepared before the saved state is read, and the working indexes are set after
  // that, so seeding runs on indexed tables.
  PrepareUsers(acc);
  ReadSavedState(acc);
  SetWorkingIndexes(acc);

  result.warnings = SeedCurrencies(acc);
  // Departments and groups are not seeded while the next year is being created; currency rates
  // always are.
  if (!acc.creating_next_year) {
    SeedDepartments(acc);
    SeedAllGroups(acc);
  }
  return result;
}

void SaveAccountingState(Accounting& acc) {
  auto& save = acc.table("tblSave");
  if (!save.active()) return;
  auto& st = acc.state;
  const auto& read = acc.stored_state;
  // Nothing read means defaults to compare with, but then fresh is true, so every field is written
  // anyway.
  const SavedState was = read.value_or(SavedState{});
  db::Transaction tx(acc.database());
  // A month lock taken meanwhile on another workstation is stored before
  // this write reads the record, and no lock is taken while it writes.
  LockPeriods(acc);
  save.Refresh();
  save.First();
  // A new record takes the whole state; a stored one only what changed here.
  const bool fresh = save.IsEmpty() || !read;
  EditSingleRecord(save);
  const auto put = [&](const char* field, int now, int before) {
    if (fresh || now != before) save.Set(field, std::int64_t{now});
  };
  // Another workstation may have stored a later change since this one read it.
  if (st.last_modified &&
      (save.IsNull("LastModified") || std::get<db::DateTime>(save.Get("LastModified")) < *st.last_modified)) {
    save.Set("LastModified", *st.last_modified);
    // The cleared flag differs from the one read, so it is written further down.
    st.backed_up = false;  // changed since the last backup
  }
  // The lock only grows: a lower value than the stored one is never written.
  if ((fresh || st.locked_until != was.locked_until) &&
      (save.IsNull("LockedUntil") || st.locked_until > save.AsInt("LockedUntil")))
    save.Set("LockedUntil", std::int64_t{st.locked_until});
  put("LastMonth", st.last_month, was.last_month);
  put("ThisMonth", st.this_month, was.this_month);
  put("UpdatedCurrency", st.updated_currency, was.updated_currency);
  put("AccLang", st.acc_lang, was.acc_lang);
  put("RepLang", st.rep_lang, was.rep_lang);
  put("ProgLang", st.prog_lang, was.prog_lang);
  // After a log-off the last use stays the logged-off user's.
  if (acc.login.LoggedIn()) {
    save.Set("LastUser", acc.login.user_id);
    save.Set("LastUsed", db::Now());
  }
  // The backed-up flag is written only on a fresh record or when it has changed since it was read.
  if (fresh || st.backed_up != was.backed_up) save.Set("BackedUp", st.backed_up);
  put("CurrentBudget", st.current_budget, was.current_budget);
  save.Post();
  tx.Commit();
  // The lock in force is the stored one, which may be later than this state's.
  st.locked_until = static_cast<int>(save.AsInt("LockedUntil"));
  // The snapshot now matches what was written, so the next save writes only later changes.
  acc.stored_state = st;
}

void MarkBackedUp(Accounting& acc) {
  // The first save writes pending changes, which may clear the flag through LastModified. The
  // second then writes true, and no newer change remains to clear it.
  SaveAccountingState(acc);
  acc.state.backed_up = true;
  SaveAccountingState(acc);
}

void CloseAccounting(Accounting& acc) {
  auto& users = acc.table("tblUser");
  if (users.active() && !acc.login.user_id.empty()) StampLastLoggedIn(users, acc.login.user_id);
  // The program language is zeroed before the save, so the stored ProgLang is 0. The snapshot is
  // dropped and the tables are closed only after the save.
  acc.state.prog_lang = 0;
  SaveAccountingState(acc);
  acc.stored_state.reset();
  acc.services().CloseAllTables(acc.taking_part());
}

}  // namespace qv::accounting
