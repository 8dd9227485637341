/*
 * Gates every data operation on an accounting. When the prefix for the office and year differs
 * from the last one checked or the one in use, it checks the tables and offers to create missing
 * ones. It then re-checks or asks for a login until one is valid, opens the accounting once and
 * resets the display currency. LogOff saves state before clearing the login so the next gate opens
 * again.
 */
#include "accounting/gate.h"

#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"

namespace qv::accounting {

GateResult RunGate(Accounting& acc, const std::string& office_code, int year, const AskCredentials& ask) {
  GateResult result;
  const std::string prefix = acc.profile().Prefix(office_code, year);
  // The early return keeps GateResult's default outcome, kBadSelection.
  if (!IsValidPrefix(prefix) || !acc.profile().FindOffice(office_code)) {
    acc.messages().Warning("Please select a proper organisation, office and year.");
    return result;
  }
  // A changed prefix forces the accounting to be reopened below, because `opened` is cleared.
  if (prefix != acc.last_checked_prefix || prefix != acc.prefix()) {
    acc.opened = false;
    acc.tables_created = false;
    const auto check = CheckAccountingTables(acc, prefix);
    if (!check.missing.empty()) {
      const auto* office = acc.profile().FindOffice(office_code);
      if (!OfferToCreateTables(acc, check, {acc.profile().name, office->name, year})) {
        result.outcome = GateOutcome::kNotCreated;
        return result;
      }
      acc.tables_created = true;
    }
  }

  auto& users = acc.table("tblUser");
  // An existing login is only re-checked, while with no login the loop starts with kNoUserId so
  // the person is asked.
  LoginCode code = acc.login.LoggedIn() ? RecheckLogin(acc.login, users) : LoginCode::kNoUserId;
  while (code != LoginCode::kValid) {
    // Without an `ask` callback, or when the person cancels, the loop ends with the last failed
    // code.
    auto credentials = ask ? ask(code) : std::nullopt;
    if (!credentials) break;
    code = LogIn(acc.login, users, credentials->user_id, credentials->password, db::Now());
    if (code == LoginCode::kNoUserId) break;
  }
  if (code != LoginCode::kValid) {
    acc.opened = false;
    result.outcome = GateOutcome::kNotLoggedIn;
    return result;
  }

  // The display currency is reset and the recalculation mark set only on a fresh open, not on
  // every gate.
  if (!acc.opened) {
    result.opened = OpenAccounting(acc);
    result.newly_opened = true;
    acc.opened = true;
    acc.display_currency().Reset();
    acc.codes().SetExportNumbers(false);
    if (acc.recalc_needed_after_open) {
      acc.recalc_mark().MarkNeedRecalc();
      acc.recalc_needed_after_open = false;
    }
  }
  // `tables_created` is reported once and cleared, so a later gate does not report the same
  // creation again.
  result.tables_created = std::exchange(acc.tables_created, false);
  result.outcome = GateOutcome::kOpened;
  return result;
}

void LogOff(Accounting& acc) {
  // The last user and last use are the logging-off user's.
  if (acc.opened) SaveAccountingState(acc);
  acc.login.LogOff();
  acc.opened = false;
}

}  // namespace qv::accounting
