#include "recalc/run_state.h"

#include "accounting/data_services.h"

namespace qv::recalc {

std::int64_t IntAt(db::Statement& st, int column, bool* present) {
  const db::Value v = st.Column(column, db::FieldType::I32);
  if (present) *present = !db::IsNull(v);
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return 0;
}

double FloatAt(db::Statement& st, int column) {
  const db::Value v = st.Column(column, db::FieldType::F64);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  return 0.0;
}

RunState::RunState(accounting::Accounting& a, CountingErrors& e)
    : acc(a), db(a.database()), errors(e), progress(a.progress()) {
  prog_lang = a.state.prog_lang;
  updated_currency = a.state.updated_currency;
  dim_level_count = a.dim_level_count();
}

std::string RunState::LevelName(int level) { return acc.codes().LevelCaption(prog_lang, level, false); }

}  // namespace qv::recalc
