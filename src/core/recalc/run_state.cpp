/*
 * Builds the state that a recalculation's passes share, taking prog_lang, updated_currency and the
 * level count from the accounting once, when the run begins.
 */
#include "recalc/run_state.h"

#include "accounting/key_codes.h"

namespace qv::recalc {

std::int64_t IntAt(db::Statement& st, int column, bool* present) { return st.IntColumn(column, present); }

double FloatAt(db::Statement& st, int column) { return st.FloatColumn(column); }

RunState::RunState(accounting::Accounting& a, CountingErrors& e)
    : acc(a), db(a.database()), errors(e), progress(a.progress()) {
  prog_lang = a.state.prog_lang;
  updated_currency = a.state.updated_currency;
  dim_level_count = a.dim_level_count();
}

// Always uses the prog_lang captured at construction.
std::string RunState::LevelName(int level) { return acc.codes().LevelCaption(prog_lang, level, false); }

}  // namespace qv::recalc
