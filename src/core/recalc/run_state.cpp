#include "recalc/run_state.h"

#include "accounting/data_services.h"
#include "db/database.h"
#include "db/key_order.h"

namespace qv::recalc {

std::string Sql::P(db::Value value) {
  params_.push_back(std::move(value));
  return backend_.Param(static_cast<int>(params_.size()));
}

std::string Sql::Typed(db::Value value, db::FieldType type) {
  db::FieldDef field;
  field.type = type;
  return backend_.CastExpr(field, P(std::move(value)));
}

std::unique_ptr<db::Statement> Sql::Prepare() const {
  auto st = backend_.Prepare(text_);
  for (size_t i = 0; i < params_.size(); ++i) st->Bind(static_cast<int>(i), params_[i]);
  return st;
}

long long Sql::Exec() const {
  auto st = Prepare();
  long long rows = 0;
  while (st->Step()) ++rows;
  return rows;
}

std::string Q(const std::string& name) { return db::Database::Quote(name); }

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

std::string RunState::T(const std::string& component) { return Q(acc.table(component).name()); }

std::string RunState::OrderOf(const std::string& component, const std::string& index) {
  const db::TableDef& def = acc.table(component).def();
  const db::KeyOrder order(db.backend(), def, def.Index(index));
  return order.OrderBy(false);
}

std::string RunState::LevelName(int level) { return acc.codes().LevelCaption(prog_lang, level, false); }

}  // namespace qv::recalc
