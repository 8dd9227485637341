#pragma once
// The grouping of existing accounts in the tax authority's list, from a
// delimited text file read like the master-data import's (import_file.h):
// a heading line, then one account per line with column 0 the account
// number, 1 the grouping category and 2 the grouping code. Every line is
// checked first (the account exists, both texts are given and fit); bad lines
// are reported by number and then nothing is changed unless `skip_bad`. The
// accounts named are updated in one transaction, stamped as edited.
#include <string>

#include "accounting/accounting.h"
#include "base/error.h"
#include "setup/master_import.h"

namespace qv::setup {

// Refused below administrator rights and for a file that cannot be read. In
// the report, `imported` counts the accounts changed, `without_key` the lines
// with an empty first column, `existing` the accounts that had that grouping
// already.
Result<ImportReport> ImportGrouping(accounting::Accounting& acc, const std::string& path, bool skip_bad);

}  // namespace qv::setup
