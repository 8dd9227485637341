/*
 * Turns an SqlBuilder's text and collected parameters into a bound backend statement. Exec steps
 * it to the end and counts the rows it produced.
 */
#include "db/sql_builder.h"

namespace qv::db {

std::string SqlBuilder::Typed(Value value, FieldType type) {
  // A FieldDef with only its type set is all CastExpr is given here.
  FieldDef field;
  field.type = type;
  return backend_.CastExpr(field, P(std::move(value)));
}

std::unique_ptr<Statement> SqlBuilder::Prepare() const {
  auto st = backend_.Prepare(text_);
  params_.BindTo(*st);
  return st;
}

long long SqlBuilder::Exec() const {
  auto st = Prepare();
  long long rows = 0;
  while (st->Step()) ++rows;
  return rows;
}

std::int64_t IntColumn(Statement& st, int column) {
  const Value v = st.Column(column, FieldType::I32);
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  return 0;
}

}  // namespace qv::db
