/*
 * Gathers what the three year-end steps share: the year pair taken from the open accounting's
 * prefix, the office's display name, the administrator gate, and cursors on this or next year's
 * tables in the same database. CreateNextYear checks rights, asks its question, then works through
 * a second Accounting object built on the same database, messages and progress, so the current
 * object keeps its cursors, state and login. On that object it creates the missing tables, opens,
 * marks recalculation and closes, in that order. MarkNextYearNeedsRecalc writes the flag directly
 * into next year's save table through OpenYearTable.
 */
#include "tools/next_year.h"

#include <fmt/format.h>

#include "accounting/opening.h"
#include "accounting/recalc_mark.h"
#include "catalogue/catalogue.h"
#include "users/users.h"

namespace qv::tools {

YearPair YearsOf(const accounting::Accounting& acc) {
  YearPair years;
  years.year = accounting::YearFromPrefix(acc.prefix());
  years.next = years.year + 1;
  // The first five characters of the prefix are kept and the year's last two digits are replaced,
  // zero-padded. For example, 2009 gives next 2010 and the suffix "10", while 2099 gives 2100 and
  // the suffix "00".
  years.next_prefix = acc.prefix().substr(0, 5) + fmt::format("{:02d}", years.next % 100);
  return years;
}

std::string OfficeName(const accounting::Accounting& acc) {
  // The office code is characters 3 and 4 of the prefix. A prefix shorter than five characters
  // gives an empty code, and that empty code is returned unless an office with an empty code is
  // listed.
  const std::string code = acc.prefix().size() >= 5 ? acc.prefix().substr(3, 2) : "";
  for (const auto& office : acc.profile().offices)
    if (office.code == code) return office.name;
  return code;
}

std::string MissingNextYearText(int next_year) {
  return fmt::format(
      "Some year {} tables don't seem to be created.\n\n"
      "Please click the button 'Create new accounting' before trying again.",
      next_year);
}

Result<void> CheckYearEndRights(const accounting::Accounting& acc, const std::string& what) {
  if (!acc.opened) return Error{"No accounting is open."};
  if (acc.login.rights_level < accounting::kAdministration) return Error{"Only an administrator can " + what + "."};
  return {};
}

std::unique_ptr<db::Table> OpenYearTable(accounting::Accounting& acc, const std::string& prefix,
                                         const std::string& component, const std::string& index) {
  const auto* entry = catalogue::ByComponent(component);
  // A component missing from the catalogue is thrown rather than returned, so a null result always
  // means only that the table does not exist.
  if (!entry) throw std::logic_error("unknown table component " + component);
  const std::string name = prefix + entry->letter;
  // The table name is the prefix followed by the catalogue letter. Callers decide what a missing
  // table means, for example by showing MissingNextYearText.
  if (!acc.database().TableExists(name)) return nullptr;
  auto table = std::make_unique<db::Table>(acc.database(), name, entry->def);
  table->Open();
  if (!index.empty()) table->SetIndex(index);
  return table;
}

std::string CreateNextYearQuestion(const accounting::Accounting& acc) {
  const auto years = YearsOf(acc);
  return "The Setup application will now check whether\n" + OfficeName(acc) + "'s Accounts tables for the year " +
         std::to_string(years.next) + "\nexist or not.\n\nIf the tables do not already exist, you will be\n" +
         "prompted if you want to create them.\n\nOK to proceed?";
}

Result<bool> CreateNextYear(accounting::Accounting& acc) {
  if (auto allowed = CheckYearEndRights(acc, "create next year's accounting"); !allowed) return Error{allowed.error()};
  const auto years = YearsOf(acc);
  auto& messages = acc.messages();
  if (!messages.Confirm(CreateNextYearQuestion(acc))) return false;

  // A module of its own for next year, so this year's cursors, state and
  // login stay exactly as they are.
  accounting::Accounting next(acc.database(), messages, acc.progress());
  next.SetProfile(acc.profile());
  // The profile and the first administrator password are copied so that the next year's module
  // opens with the same setup as this one.
  next.first_admin_password = acc.first_admin_password;
  const auto check = accounting::CheckAccountingTables(next, years.next_prefix);
  // Only the missing tables are created and existing ones are left untouched, so running this step
  // again changes nothing already there.
  if (!check.missing.empty()) accounting::CreateMissingTables(next, check.missing);
  // The flag is set before OpenAccounting, which keeps the opening from seeding departments or
  // groups into the new year.
  next.creating_next_year = true;
  accounting::OpenAccounting(next);
  // The mark is written while the module is still open; CloseAccounting follows only after it.
  next.recalc_mark().MarkNeedRecalc();
  accounting::CloseAccounting(next);

  messages.Information(
      fmt::format("{}'s {} Accounts tables are now ready\nto be updated with Accounts data from {}.\n\nPlease select "
                  "desired action.",
                  OfficeName(acc), years.next, years.year));
  return true;
}

bool MarkNextYearNeedsRecalc(accounting::Accounting& acc, const YearPair& years) {
  auto save = OpenYearTable(acc, years.next_prefix, "tblSave", "");
  if (!save) return false;
  // An empty table gets its single record appended; otherwise the first record is edited, so
  // repeated calls keep reusing that one record.
  save->First();
  if (save->IsEmpty()) save->Append();
  else save->Edit();
  save->Set("NeedRecalc", true);
  save->Post();
  return true;
}

}  // namespace qv::tools
