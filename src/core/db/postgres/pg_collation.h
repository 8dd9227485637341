#pragma once
// The collation "qv_name" that orders name fields, and the locale it was made
// for, kept in the backend's own table "qv_pg_settings" of the database.
#include <string>

#include "db/postgres/pg_connection.h"

namespace qv::db::pg {

// Throws EngineError (general code) when the server has no ICU collations.
void CheckIcu(Connection& conn);

// Makes "qv_name" order names by `wanted` (an ICU locale such as "nb-NO"), or
// by the recorded locale when `wanted` is empty ("nb-NO" in a new database).
// When the locale changes, every name column and every index over names is
// rebuilt with the new collation in one transaction, and the new locale is
// recorded for later openers. Runs no DDL when nothing changes, so opening an
// existing database needs no rights to create objects.
// Throws EngineError (general code) for a locale that is not a plain language
// tag (letters, digits, '-', '_').
void SetUpNameCollation(Connection& conn, const std::string& wanted);

}  // namespace qv::db::pg
