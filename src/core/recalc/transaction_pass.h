#pragma once
// The transaction pass: year stamps, the currency filter, the checks of each
// line, the sums of every ledger entry per period in native and foreign
// currency, the collective accounts' share of their members' movements, the
// balance-sheet bit of the lines and the highest period met.
//
// The engine does the reading: an embedded engine streams the lines once in
// stored order; a server sums them per record and period itself (one round
// trip for all levels) and sends back only the lines that need a message.
// Either way the error list gets its lines in the order of the transactions'
// period and voucher number, and the sums are those of the lines taken one by one.
#include <cstdint>
#include <vector>

#include "recalc/run_state.h"

namespace qv::recalc {

// How the lines are summed; kAuto picks by the engine (see above).
enum class LineStrategy { kAuto, kStream, kServerSums };

void RunTransactionPass(RunState& run, LineStrategy strategy = LineStrategy::kAuto);

}  // namespace qv::recalc
