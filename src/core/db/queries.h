#pragma once
// Named queries on any stored table, for services that read or change many
// rows at once instead of walking a cursor. Tables are named as stored (the
// accounting's prefix included); column lists are stored field names. Every
// engine failure throws EngineError, as the backend does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/backend.h"
#include "db/types.h"

namespace qv::db {

long long CountRows(Backend& backend, const std::string& table);

// The columns of every row, in stored order.
std::unique_ptr<Statement> SelectAll(Backend& backend, const std::string& table,
                                     const std::vector<std::string>& columns);
// The columns of every row in the order of the table's index `index`.
std::unique_ptr<Statement> SelectInIndexOrder(Backend& backend, const std::string& table, const TableDef& def,
                                              const std::string& index, const std::vector<std::string>& columns);
// The columns of every row, the last stored first.
std::unique_ptr<Statement> SelectNewestFirst(Backend& backend, const std::string& table,
                                             const std::vector<std::string>& columns);

// One column of the row with row id `rid` set to `value` (null clears it).
void SetColumnOfRow(Backend& backend, const std::string& table, std::int64_t rid, const std::string& column,
                    const Value& value);
void DeleteRow(Backend& backend, const std::string& table, std::int64_t rid);
void DeleteAllRows(Backend& backend, const std::string& table);

}  // namespace qv::db
