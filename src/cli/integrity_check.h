#pragma once
// `check --integrity`: the engine's own check of the database and the
// ledger's consistency checks of the chosen accounting.

namespace qv::cli {

class Session;

// Prints each finding on standard output and notes on standard error.
// Returns 0 when nothing was found, 1 on any finding, 2 when the accounting
// cannot be opened.
int CheckIntegrity(Session& session);

}  // namespace qv::cli
