#pragma once
// Repairs the references between groups and their members before the
// accounts are read: group trees, group-used bits, collective bits, the
// collective account of every debtor/creditor and surplus option records.
// Each problem adds a line to the error list; the repairs are written in the
// recalculation's transaction, so they are stored with the new balances.
#include "recalc/run_state.h"

namespace qv::recalc {

void ValidateReferences(RunState& run);

}  // namespace qv::recalc
