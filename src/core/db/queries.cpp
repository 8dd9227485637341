/*
 * Builds the named queries on stored tables. Each function fills an SqlBuilder with quoted table
 * and column names and passes values such as row ids as parameters, never spliced into the text.
 * The select functions hand back a prepared, bound statement for the caller to step. The update
 * and delete functions run the statement to completion. Row ids live in the kRowIdName column,
 * which also gives the newest-first order.
 */
#include "db/queries.h"

#include "db/key_order.h"
#include "db/sql_builder.h"

namespace qv::db {
namespace {

std::string ColumnList(const std::vector<std::string>& columns) {
  std::string out;
  // Joins the quoted names with ", " and no trailing separator: {"a", "b"} gives quoted a, then ",
  // ", then quoted b. An empty list yields an empty text.
  for (const auto& c : columns) out += (out.empty() ? "" : ", ") + QuoteName(c);
  return out;
}

}  // namespace

long long CountRows(Backend& backend, const std::string& table) {
  SqlBuilder sql(backend);
  sql << "SELECT count(*) FROM " << QuoteName(table);
  auto st = sql.Prepare();
  // The statement normally returns one row. The 0 covers a statement that yields none, and
  // IntColumn reads a null count as 0 as well.
  return st->Step() ? IntColumn(*st, 0) : 0;
}

std::unique_ptr<Statement> SelectAll(Backend& backend, const std::string& table,
                                     const std::vector<std::string>& columns) {
  SqlBuilder sql(backend);
  sql << "SELECT " << ColumnList(columns) << " FROM " << QuoteName(table);
  return sql.Prepare();
}

std::unique_ptr<Statement> SelectInIndexOrder(Backend& backend, const std::string& table, const TableDef& def,
                                              const std::string& index, const std::vector<std::string>& columns) {
  // KeyOrder builds this backend's ORDER BY terms from the index found by name in def.
  const KeyOrder order(backend, def, def.Index(index));
  SqlBuilder sql(backend);
  sql << "SELECT " << ColumnList(columns) << " FROM " << QuoteName(table) << " ORDER BY " << order.OrderBy(false);
  return sql.Prepare();
}

std::unique_ptr<Statement> SelectNewestFirst(Backend& backend, const std::string& table,
                                             const std::vector<std::string>& columns) {
  SqlBuilder sql(backend);
  sql << "SELECT " << ColumnList(columns) << " FROM " << QuoteName(table) << " ORDER BY " << QuoteName(kRowIdName)
      << " DESC";
  return sql.Prepare();
}

void SetColumnOfRow(Backend& backend, const std::string& table, std::int64_t rid, const std::string& column,
                    const Value& value) {
  SqlBuilder sql(backend);
  // The new value and the row id both go in as parameters. A null value sets the column to SQL
  // null.
  sql << "UPDATE " << QuoteName(table) << " SET " << QuoteName(column) << " = " << sql.P(value) << " WHERE "
      << QuoteName(kRowIdName) << " = " << sql.P(rid);
  sql.Exec();
}

void DeleteRow(Backend& backend, const std::string& table, std::int64_t rid) {
  SqlBuilder sql(backend);
  sql << "DELETE FROM " << QuoteName(table) << " WHERE " << QuoteName(kRowIdName) << " = " << sql.P(rid);
  sql.Exec();
}

// No parameters are needed, so the text goes straight to the backend without a builder or prepared
// statement.
void DeleteAllRows(Backend& backend, const std::string& table) { backend.Exec("DELETE FROM " + QuoteName(table)); }

}  // namespace qv::db
