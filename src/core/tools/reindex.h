#pragma once
// Rebuilding every index of the open accounting's tables.
#include "accounting/accounting.h"
#include "base/error.h"

namespace qv::tools {

// Drops and recreates the indexes of every table of the accounting set that
// takes part, in catalogue order, showing "Rebuilding indexes - " + display
// name. Refused when the accounting is not open. A table that cannot be
// rebuilt stops the run with "Cannot rebuild " + display name + ".  The table
// must be corrupted."; the tables after it are left alone. Returns the count
// of tables rebuilt.
Result<int> RebuildAllIndexes(accounting::Accounting& acc);

}  // namespace qv::tools
