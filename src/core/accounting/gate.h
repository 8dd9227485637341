#pragma once
// The open-accounting gate every data operation passes first: form the
// accounting prefix, check and create the tables when the prefix changed,
// log in (or re-check the login), open the accounting, reset the data
// module's display currency and mark the accounting for recalculation when an
// upgrade emptied period arrays (RecalcMark::MarkNeedRecalc).
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "accounting/accounting.h"
#include "accounting/opening.h"

namespace qv::accounting {

struct Credentials {
  std::string user_id;
  std::string password;
};

// Asks the person for a user id and password (the login dialog). `last` is the
// code of the failed check that made it ask; nullopt when the person cancels.
using AskCredentials = std::function<std::optional<Credentials>(LoginCode last)>;

enum class GateOutcome {
  kOpened,        // the accounting is open and a user logged in
  kBadSelection,  // no proper organisation, office and year (message shown)
  kNotCreated,    // missing tables and the person answered No
  kNotLoggedIn,   // the login failed or was cancelled
};

struct GateResult {
  GateOutcome outcome = GateOutcome::kBadSelection;
  OpenResult opened;  // warnings of the opening, when it ran
  bool newly_opened = false;
  // The tables of this accounting were created by this gate (or by one whose
  // login failed): the accounting is new and may be filled.
  bool tables_created = false;
};

// Runs the gate for an office and year of the module's profile.
GateResult RunGate(Accounting& acc, const std::string& office_code, int year, const AskCredentials& ask);

// Saves the state of the open accounting, clears the login and forgets that
// the tables were opened for it; the next gate logs in and opens the
// accounting again.
void LogOff(Accounting& acc);

}  // namespace qv::accounting
