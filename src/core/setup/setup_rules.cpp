/*
 * Implements the setup window's page guard and close check. The guard checks rights only while
 * armed and disarms on the first administrator, clearing empty requirement fields at that moment.
 * RunCloseCheck walks the pending tables in order and stops at the first one that must keep the
 * window open.
 */
#include "setup/setup_rules.h"

#include "accounting/accounting.h"
#include "accounting/gate.h"
#include "setup/preference_form.h"
#include "users/users.h"

namespace qv::setup {

GuardVerdict PageGuard::Check(accounting::Accounting& acc) {
  if (armed_) {
    if (!acc.login.LoggedIn() || acc.login.rights_level != accounting::kAdministration) {
      if (acc.login.LoggedIn()) accounting::LogOff(acc);
      return GuardVerdict::kNotAdministrator;
    }
    // A missing options table refuses without disarming, so the next page change checks rights
    // again.
    if (!acc.table("tblOption").active()) return GuardVerdict::kNoAccounting;
    armed_ = false;
    ClearEmptyRequirements(acc);
  }
  // Checked on every call, armed or not, so page changes are refused once the accounting's table
  // is no longer open.
  return acc.table("tblOption").active() ? GuardVerdict::kAllowed : GuardVerdict::kNoAccounting;
}

std::string GuardText(GuardVerdict verdict) {
  switch (verdict) {
    case GuardVerdict::kNotAdministrator: return std::string(kAdministratorsOnlyText);
    case GuardVerdict::kNoAccounting: return std::string(kChooseAccountingText);
    case GuardVerdict::kAllowed: break;
  }
  return "";
}

std::string UnpostedQuestion(std::string_view table) {
  return "Changes in the " + std::string(table) + " table have not been posted\nDo you want to post the changes??";
}

// Example: pending User then Assignments, answered No then Cancel, cancels User's changes and
// returns the Assignments page. A failed post also returns its page, and later tables are not
// asked about.
int RunCloseCheck(const std::vector<PendingChanges>& pending, const std::function<Answer(const std::string&)>& ask) {
  for (const auto& changes : pending) {
    switch (ask(UnpostedQuestion(changes.table))) {
      case Answer::kYes:
        if (!changes.post()) return changes.page;
        break;
      case Answer::kNo: changes.cancel(); break;
      case Answer::kCancel: return changes.page;
    }
  }
  return -1;
}

}  // namespace qv::setup
