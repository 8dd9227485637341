#pragma once
// Dumping and loading whole tables of the open accounting as JSON lines (one
// record per line, see record_json.h), so that any state can be inspected or
// scripted. Rights are checked here: dumping needs a login (the users table
// needs administrator rights), loading needs administrator rights.
#include <istream>
#include <ostream>
#include <string>

#include "accounting/accounting.h"
#include "base/error.h"

namespace qv::accounting {

// The module's cursor of a table named by letter ("A") or component
// ("tblAccount"), compared without regard to case; an error for an unknown
// table or one that does not take part in the accounting.
Result<db::Table*> ResolveTable(Accounting& acc, const std::string& name);

// The rights DumpTable and LoadTable check, on their own, for a caller that
// tells a refusal for want of rights from bad input: dumping needs a login,
// the users table administrator rights; loading needs administrator rights.
Result<void> MayDump(const Accounting& acc, const db::Table& table);
Result<void> MayLoad(const Accounting& acc);

// Writes every record in stored order. Returns the number of records.
Result<long long> DumpTable(Accounting& acc, const std::string& name, std::ostream& out);

// Reads every line first; any bad line is an error naming its line number and
// nothing is written. Then inserts all records in one transaction, each with
// the insert audit stamp of the current user; passwords loaded into the users
// table in plain text are stored hashed. Returns the number of records.
Result<long long> LoadTable(Accounting& acc, const std::string& name, std::istream& in);

}  // namespace qv::accounting
