#pragma once
// Moving the alias database from one engine to another (the embedded SQLite
// file to a PostgreSQL server and back): every table of every accounting
// and the database's key/value store, then a comparison of both copies.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/messages.h"
#include "db/database.h"

namespace qv::transfer {

struct MigratedTable {
  std::string name;
  std::uint64_t records = 0;
  // The target's rows read back equal the source's, value for value and in
  // stored order.
  bool identical = false;
};

struct MigrationReport {
  std::vector<std::string> accountings;  // prefixes, in the order copied
  std::vector<MigratedTable> tables;
  long long meta_keys = 0;  // entries of the key/value store copied
  bool meta_identical = false;
  bool Identical() const;
};

// Copies everything of `source` into `target`. The organisation profiles
// and other entries of the key/value store that belong to no accounting go
// first, in one transaction; then each accounting (the tables of one
// prefix, with the store's entries under "<kind>/<prefix>/") in one
// transaction of its own, so a failure leaves the target without a part of
// an accounting (the accountings copied before it stay). The source is read
// in one read transaction. Afterwards both copies are read back and
// compared. Refused before anything is written when the target already
// holds one of the tables, or a store entry with another value.
// Engine failures propagate.
Result<MigrationReport> MigrateDatabase(db::Database& source, db::Database& target, Progress& progress);

}  // namespace qv::transfer
