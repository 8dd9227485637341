#pragma once
// Filling the demo organisation's new accounting with a year of data, so that
// every window and report shows real figures at once. Everything is written
// through the services a person's work goes through: the master-data editors
// and the group tree, the exchange-rate and favourite stores, the voucher
// model (every line and voucher check runs) and posting, then the
// recalculation and month locking.
#include <string>

#include "accounting/accounting.h"
#include "accounting/gate.h"
#include "base/error.h"

namespace qv::demo {

// The organisation the program ships as its demo ("DEM").
bool IsDemoOrganisation(const accounting::OrganisationProfile& profile);

// True when the accounting holds no account, debtor/creditor or voucher yet.
bool IsEmptyAccounting(accounting::Accounting& acc);

// Whether the front end fills the accounting the gate just opened: the demo
// organisation's tables were created for it and nothing is in them yet.
bool ShouldWriteDemoData(accounting::Accounting& acc, const accounting::GateResult& gate);

// What was written.
struct DemoSummary {
  int accounts = 0;
  int account_subgroups = 0;
  int debcreds = 0;
  int dim_records = 0;  // added to the departments and dimensions
  int rates = 0;        // exchange-rate records written (the opening ones changed included)
  int favourites = 0;
  int vouchers = 0;
  int lines = 0;
  int budgets = 0;
  int budget_items = 0;
  int locked_until = 0;
  double seconds = 0.0;
};

// Writes the demo data into the open accounting (a user with administration
// rights logged in) of the year it was opened for. Refused with an error
// when the accounting already holds accounts, debtors/creditors or vouchers,
// and when a record or voucher is refused by its checks (the error names it;
// what was written before stays). Progress goes to the module's Progress.
// Ends with a successful recalculation and the first months locked.
Result<DemoSummary> WriteDemoData(accounting::Accounting& acc);

}  // namespace qv::demo
