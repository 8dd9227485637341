#pragma once
// The structure upgrade of a table written by an older version: the table is
// brought to its catalogue definition keeping every record; the fields the
// upgrade renames keep their data, period arrays of another size are emptied.
#include "accounting/accounting.h"
#include "accounting/table_services.h"
#include "db/table.h"

namespace qv::accounting {

// Tells the user what will change, then restructures the (closed) table.
// A record too large for any block size shows its messages and throws ProgramEnd.
void UpgradeTable(Accounting& acc, db::Table& table, int reasons);

// Block size for a record length, or 0 when the record cannot be stored.
int BlockSizeFor(int record_length);

}  // namespace qv::accounting
