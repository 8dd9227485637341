#pragma once
// Turning a chosen accounting into open, current tables: checking that its
// tables exist, creating missing ones, opening and upgrading them, reading the
// saved state, seeding empty registers from the organisation profile, and
// writing the saved state back at the end.
#include <string>
#include <vector>

#include "accounting/accounting.h"

namespace qv::accounting {

struct TableCheck {
  bool checked = false;              // false when the prefix was refused
  std::vector<std::string> in_use;   // names of every table in use
  std::vector<std::string> missing;  // those that could not be read
  bool AllMissing() const { return checked && !in_use.empty() && missing.size() == in_use.size(); }
};

// Reads the stored structure of each table in use of `prefix` (the module's
// prefix is set to it first) and returns the missing ones; asks nothing. A
// table file in use by another application shows its message and throws
// ProgramEnd.
TableCheck CheckAccountingTables(Accounting& acc, const std::string& prefix);

// What the questions about missing tables name.
struct AccountingChoice {
  std::string organisation_name;
  std::string office_name;
  int year = 0;
};

// The dialogue of the gate about a check: warns about unreadable tables, asks
// whether to create them, creates them on Yes and makes sure the users table
// has its first administrator. True when every table in use now exists.
bool OfferToCreateTables(Accounting& acc, const TableCheck& check, const AccountingChoice& choice);

// Creates the listed tables (all in use when `names` is empty) and the first
// administrator, asking nothing.
void CreateMissingTables(Accounting& acc, const std::vector<std::string>& names);

struct OpenResult {
  // The currency warnings of the seeding, one per foreign currency set to 1.0.
  std::vector<std::string> warnings;
};

// Opens every table in use, upgrades old structures, prepares the users
// table, reads the saved state and seeds empty registers. The profile and the
// prefix must be set on the module. Engine errors propagate.
OpenResult OpenAccounting(Accounting& acc);

// Writes the in-memory saved state into `tblSave` when it is open. The stored
// last-modified time is only ever moved forward; the last user and last use
// are written only while somebody is logged in. A change newer than the
// stored last-modified time clears the backed-up flag.
void SaveAccountingState(Accounting& acc);
// Records that the accounting has just been backed up: the state is saved
// and the backed-up flag set until the next change.
void MarkBackedUp(Accounting& acc);
// Stamps the user's last log-off, sets the program language to 0, saves the
// state and closes every table.
void CloseAccounting(Accounting& acc);

}  // namespace qv::accounting
